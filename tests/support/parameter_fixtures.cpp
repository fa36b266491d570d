/*
 * Builds the test parameter structures and the key list from one static table, so the two cannot
 * disagree. Each request for a structure makes a fresh one that a test may change freely, while
 * the table itself is never modified. The small structure starts as the baseline and overwrites
 * three grid sizes; the setters replace one field at a time.
 */
#include "parameter_fixtures.h"

namespace fixtures {
namespace {

struct Entry {
    const char* key;
    std::vector<double> value;
};

const std::vector<Entry>& baseline_entries()
{
    // Row order matters, since parameter_keys copies it: a new parameter belongs at its place in
    // the reader's order. The update weights hold one value per regime and UpdateRegimeIter one
    // per change of regime, so with NumUpdateRegimes at 2 they have two values and one.
    static const std::vector<Entry> entries = {
        {"rra", {2}},
        {"beta", {0.954}},
        {"clb", {1e-6}},
        {"msd_mDval", {-0.006}},
        {"msd_mlb", {-0.006}},
        {"msd_mub", {0.006}},
        {"msd_mmean", {0}},
        {"msd_mstd", {0.003}},
        {"max_def_prob", {0.75}},
        {"d_y", {-0.18819}},
        {"d_yy", {0.24558}},
        {"errtol_bisect", {1e-10}},
        {"maxiters_bisect", {100}},
        {"r", {0.01}},
        {"holding_cost", {0.002}},
        {"prob_liqshock", {0.05}},
        {"prob_meet_mkt_maker_ND", {0.9}},
        {"prob_meet_mkt_maker_D", {0.3}},
        {"bargain_power_mkt_maker_ND", {0.1}},
        {"bargain_power_mkt_maker_D", {0.5}},
        {"reenterprob", {0.0385}},
        {"debt_z", {0.03}},
        {"debt_m", {0.05}},
        {"debt_writedown_reentry", {0.4}},
        {"recovery_bmax", {10}},
        {"width_std_tfp", {3}},
        {"width_std_mpr", {2}},
        {"conv_chk_width_std_tfp", {2}},
        {"conv_chk_width_std_mpr", {2}},
        {"conv_chk_b_ub", {1.5}},
        {"gridsize_tfp", {21}},
        {"gridsize_mpr", {3}},
        {"gridsize_b", {100}},
        {"bmax", {1.5}},
        {"rho_tfp", {0.948503}},
        {"sigma_tfp", {0.027092}},
        {"mean_mpr", {3}},
        {"rho_mpr", {0.9}},
        {"sigma_mpr", {1}},
        {"corr_sdf_tfp_shock", {0.5}},
        {"maxiters", {4000}},
        {"errtolV", {1e-6}},
        {"errtolQ", {1e-6}},
        {"NumUpdateRegimes", {2}},
        {"UpdateRegimeIter", {200}},
        {"UpdateWeightOldV", {0.5, 0}},
        {"UpdateWeightOldQ", {0.9, 0.8}},
        {"UpdateWeightOldDefProb", {0.9, 0.8}},
    };
    return entries;
}

}  // namespace

const std::vector<std::string>& parameter_keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const Entry& e : baseline_entries()) k.emplace_back(e.key);
        return k;
    }();
    return keys;
}

testmex::Array baseline_struct()
{
    testmex::Array s = testmex::make_struct();
    for (const Entry& e : baseline_entries()) set_vector(s, e.key, e.value);
    return s;
}

testmex::Array small_struct()
{
    testmex::Array s = baseline_struct();
    set_scalar(s, "gridsize_tfp", 5);
    set_scalar(s, "gridsize_mpr", 2);
    set_scalar(s, "gridsize_b", 12);
    return s;
}

void set_scalar(testmex::Array& s, const char* key, double value)
{
    testmex::set_field(s.get(), key, testmex::make_double(value));
}

void set_vector(testmex::Array& s, const char* key, const std::vector<double>& values)
{
    // Stores a column: three values give 3x1, and one value gives 1x1 like a scalar. An empty list
    // gives 0x0, not 0x1.
    testmex::set_field(s.get(), key, testmex::make_double(values, values.size(), values.empty() ? 0 : 1));
}
}  // namespace fixtures
