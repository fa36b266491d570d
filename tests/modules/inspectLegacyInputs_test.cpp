// inspectLegacyInputs and the older parameter record: call checks, reading
// order, grids, report, and agreement with the current record where the two
// models coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/tauchen3_mex.h"
#include "model/legacy/liquidity_mex_defs.h"
#include "model/legacy/tauchen_mex.h"
#include "tests/support/read_parms.h"
#include "tests/support/parameter_fuzz.h"
#include "testmex_support.h"

namespace {

using fixtures::set_scalar;

// The NaN stands in for a bad number in the reader and Tauchen cases below. The infinity is used
// for both grid bounds at once, which makes the grid itself NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The baseline in the older form, on a small grid: the keys both forms share,
// with their baseline values, and those of the older form only. The log-TFP
// bounds are the current model's +-3 unconditional standard deviations,
// computed as it does.
testmex::Array legacy_struct()
{
    // The baseline is a local that is destroyed on return, so each value is copied into the new
    // structure. Walking the key table of LegacyParms, and not the fields of the baseline, leaves
    // out the fields that only the current form knows; a key the baseline lacks is skipped here
    // and set below.
    const testmex::Array baseline = fixtures::baseline_struct();
    testmex::Array s = testmex::make_struct();
    for (const char* key : KeyNames(ParameterTable<LegacyParms>()))
        if (const mxArray* v = mxGetField(baseline.get(), 0, key)) testmex::set_field(s.get(), key, testmex::copy(v));
    // The unconditional standard deviation of an AR(1) process is sigma / sqrt(1 - rho^2):
    // 0.027092 / 0.316768 is about 0.085526, and three times that gives the 0.256579 seen in the
    // report test. The comparison with the current record is exact, so even a change in how this
    // is rounded can break it.
    const double sd_z = 0.027092 / std::sqrt(1 - 0.948503 * 0.948503);
    // The three debt terms are zero, so output in default does not vary with debt unless a test
    // sets one of them. The grid sizes are keys of the current form too, so these values must be
    // set after the copy loop to replace the baseline's.
    const std::vector<std::pair<const char*, double>> added = {
        {"rH", 0.01},       {"rL", 0.012},   {"tfp_lb", -3 * sd_z}, {"tfp_ub", 3 * sd_z}, {"conv_chk_tfp_lb", -0.2},
        {"conv_chk_tfp_ub", 0.2}, {"d_b", 0}, {"d_bb", 0},          {"d_yb", 0},          {"gridsize_tfp", 5},
        {"gridsize_b", 4},
    };
    for (const auto& [key, value] : added) set_scalar(s, key, value);
    return s;
}

struct Read {
    int32_t status;
    std::string console;
};

// The view is made before the console is cleared, so the returned text is what ReadLegacyParms
// itself printed. The record p is filled in place, and some tests read into the same one several
// times.
Read read_legacy(LegacyParms& p, const testmex::Array& s)
{
    const ParmView view = ViewOfStruct(s.get());
    testmex::clear_console();
    const int32_t status = ReadLegacyParms(p, view);
    return {status, testmex::console()};
}

TEST(InspectLegacyInputs, RefusesWrongCallsWithoutLeaking)
{
    const testmex::Array s = legacy_struct();
    const testmex::Array text = testmex::make_string("p");
    struct Case {
        std::vector<const mxArray*> inputs;
        const char* id;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{}, "legacyProbe:nrhs", "Should have exactly 1 input"},
        {{s.get(), s.get()}, "legacyProbe:nrhs", "Should have exactly 1 input"},
        {{text.get()}, "legacyProbe:InputNotStruc", "Input must be a structure."},
    };
    for (const Case& c : cases) {
        // The count is taken once the inputs exist, so they are part of it and any difference
        // after the call comes from the call.
        const long live = testmex::live_arrays();
        testmex::Call r = testmex::call(mexFunction, 0, c.inputs);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.error_id, c.id);
        EXPECT_EQ(r.error_text, c.message);
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(testmex::live_arrays(), live);
    }
}

// Fields of the current form that the older one lacks each warn, with the
// nearest key of the older form.
TEST(InspectLegacyInputs, WarnsOfFieldsThatAreNoKeyOfTheOlderForm)
{
    // Every other field is a key of the older form, so exactly two warnings are due. They are
    // expected in the order in which the two fields are added here.
    testmex::Array s = legacy_struct();
    set_scalar(s, "r", 0.01);
    set_scalar(s, "gridsize_mpr", 3);
    testmex::Call r = testmex::call(mexFunction, 0, {s.get()});
    ASSERT_FALSE(r.raised);
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].id, "legacyProbe:UnknownParameter");
    EXPECT_EQ(r.warnings[0].text, "Unknown parameter r is ignored; did you mean rH?");
    EXPECT_EQ(r.warnings[1].text, "Unknown parameter gridsize_mpr is ignored; did you mean gridsize_tfp?");
}

// Seeded malformed structures of the older form: the module never raises for
// them and prints only documented messages or its report; nothing leaks.
TEST(InspectLegacyInputs, MalformedStructuresEndInDocumentedOutcomes)
{
    const testmex::Array base = legacy_struct();
    std::vector<std::string> keys;
    for (const char* k : KeyNames(ParameterTable<LegacyParms>())) keys.emplace_back(k);
    for (const fixtures::FuzzCase& c : fixtures::MalformedStructures(base, keys, 46, 400)) {
        // The count is taken anew for each case. The inner block destroys the call result before
        // the comparison, so arrays that the result still owns are not mistaken for a leak.
        const long live = testmex::live_arrays();
        {
            const testmex::Call r = testmex::call(mexFunction, 0, {c.parameters.get()});
            EXPECT_FALSE(r.raised) << c.description << ": " << r.error_id;
            EXPECT_EQ(fixtures::UndocumentedConsole(r.console), "") << c.description;
            for (const testmex::Warning& w : r.warnings) EXPECT_EQ(w.id, "legacyProbe:UnknownParameter") << c.description;
        }
        EXPECT_EQ(testmex::live_arrays(), live) << c.description;
    }
}

TEST(InspectLegacyInputs, PrintsTheReportAndSetsNoOutputEvenWhenAskedFor)
{
    const testmex::Array s = legacy_struct();
    // The expected text fixes the order and the rounding to six significant digits. It is not the
    // full list of keys: clb, prob_liqshock and recovery_bmax are read but not printed, while
    // msd_mmass is printed although it is computed and not read. Two regimes have one switch
    // iteration, UpdateRegimeIter[0], but a set of three weights each.
    const std::string expected =
        "Parameters:\n"
        "rra: 2\nbeta: 0.954\n"
        "msd_mDval: -0.006\nmsd_mlb: -0.006\nmsd_mub: 0.006\nmsd_mmean: 0\nmsd_mstd: 0.003\nmsd_mmass: 0.9545\n"
        "errtol_bisect: 1e-10\nmaxiters_bisect: 100\n"
        "rH: 0.01\nrL: 0.012\nholding_cost: 0.002\n"
        "prob_meet_mkt_maker_ND: 0.9\nprob_meet_mkt_maker_D: 0.3\nbargain_power_mkt_maker_ND: 0.1\n"
        "bargain_power_mkt_maker_D: 0.5\nreenterprob: 0.0385\n"
        "debt_z: 0.03\ndebt_m: 0.05\ndebt_writedown_reentry: 0.4\nmax_def_prob: 0.75\n"
        "gridsize_tfp: 5\ngridsize_b: 4\nbmax: 1.5\ntfp_lb: -0.256579\ntfp_ub: 0.256579\n"
        "conv_chk_tfp_lb: -0.2\nconv_chk_tfp_ub: 0.2\n"
        "rho_tfp: 0.948503\nsigma_tfp: 0.027092\nd_y: -0.18819\nd_yy: 0.24558\nd_b: 0\nd_bb: 0\nd_yb: 0\n"
        "maxiters: 4000\nerrtolV: 1e-06\nerrtolQ: 1e-06\nNumUpdateRegimes: 2\n"
        "UpdateRegimeIter[0]: 200\n"
        "UpdateWeightOldV[0]: 0.5\nUpdateWeightOldQ[0]: 0.9\nUpdateWeightOldDefProb[0]: 0.9\n"
        "UpdateWeightOldV[1]: 0\nUpdateWeightOldQ[1]: 0.8\nUpdateWeightOldDefProb[1]: 0.8\n";
    // With one output asked for, the call must still succeed and leave that slot empty; the report
    // is the same either way.
    for (int nlhs : {0, 1}) {
        const long live = testmex::live_arrays();
        {
            testmex::Call r = testmex::call(mexFunction, nlhs, {s.get()});
            EXPECT_FALSE(r.raised) << r.error_text;
            EXPECT_EQ(r.console, expected);
            for (const testmex::Array& out : r.outputs) EXPECT_FALSE(out);
        }
        EXPECT_EQ(testmex::live_arrays(), live);
    }
}

TEST(InspectLegacyInputs, PrintsWhyReadingFailed)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each case builds
        // its own structure, so a change made for one cannot reach the next.
        testmex::Array (*structure)();
        std::string console;
    };
    // Reading stops at the first problem, so the message depends on the reading order. The current
    // form also lacks rH, for example, but d_b is read earlier and is the one named.
    const std::vector<Case> cases = {
        {"current form", [] { return fixtures::baseline_struct(); },
         "Unable to read parameter d_b\nError reading parameters.\n"},
        {"tfp_lb = 0",
         [] {
             // Tauchen needs a lower bound below zero, so this fails when the grid is built and
             // not when the key is read. That is why its own message appears and no parameter is
             // named.
             testmex::Array s = legacy_struct();
             set_scalar(s, "tfp_lb", 0);
             return s;
         },
         "Tauchen: check input parameters.\nError reading parameters.\n"},
        {"no rL",
         [] {
             // Both keys are missing, and d_yb is named because it is read before rL, although rL
             // is removed first.
             testmex::Array s = legacy_struct();
             testmex::remove_field(s.get(), "rL");
             testmex::remove_field(s.get(), "d_yb");
             return s;
         },
         "Unable to read parameter d_yb\nError reading parameters.\n"},
        {"gridsize_b = 0",
         [] {
             testmex::Array s = legacy_struct();
             set_scalar(s, "gridsize_b", 0);
             return s;
         },
         "Unable to read parameter gridsize_b: the grid size must be at least 1.\nError reading parameters.\n"},
        {"ny * nb too large",
         [] {
             // The product is 4000 * 600000 = 2,400,000,000, which is above the int32 maximum of
             // 2,147,483,647 although each size fits on its own.
             testmex::Array s = legacy_struct();
             set_scalar(s, "gridsize_tfp", 4000);
             set_scalar(s, "gridsize_b", 600000);
             return s;
         },
         "Unable to read parameter gridsize_b: gridsize_tfp*gridsize_b is larger than 2147483647.\n"
         "Error reading parameters.\n"},
        {"grids beyond the memory bound",
         [] {
             // Here the product, 15,000,000, does fit in an int32, so the memory bound is what
             // refuses it. The two grids over output and debt take about 229 MiB as doubles and
             // the 3000 by 3000 transition matrix about 69 MiB more, together over 256 MiB.
             testmex::Array s = legacy_struct();
             set_scalar(s, "gridsize_tfp", 3000);
             set_scalar(s, "gridsize_b", 5000);
             return s;
         },
         "Unable to read parameter gridsize_b: the grids and transition matrices would take more than 256 MiB.\n"
         "Error reading parameters.\n"},
        {"three regimes, two weights",
         [] {
             // Three regimes need two switch iterations, so a valid pair is supplied to get past
             // that check. The weights keep their two baseline elements and are the first thing
             // found wrong.
             testmex::Array s = legacy_struct();
             set_scalar(s, "NumUpdateRegimes", 3);
             fixtures::set_vector(s, "UpdateRegimeIter", {10, 20});
             return s;
         },
         "Unable to read parameter UpdateWeightOldV: expected 3 elements (one per update regime), got 2.\n"
         "Error reading parameters.\n"},
    };
    for (const Case& c : cases) {
        const testmex::Array s = c.structure();
        const long live = testmex::live_arrays();
        testmex::Call r = testmex::call(mexFunction, 0, {s.get()});
        EXPECT_FALSE(r.raised) << c.name;
        EXPECT_EQ(r.console, c.console) << c.name;
        EXPECT_EQ(testmex::live_arrays(), live) << c.name;
    }
}

TEST(ReadLegacyParms, NamesEachMissingKeyInReadingOrder)
{
    // This list is the reading order itself. Moving a read in ReadLegacyParms, or adding a key,
    // means changing it here too.
    const std::vector<std::string> order = {
        "rra", "beta", "clb", "msd_mDval", "msd_mlb", "msd_mub", "msd_mmean", "msd_mstd", "max_def_prob", "d_y",
        "d_yy", "d_b", "d_bb", "d_yb", "errtol_bisect", "maxiters_bisect", "rH", "rL", "holding_cost",
        "prob_liqshock", "prob_meet_mkt_maker_ND", "prob_meet_mkt_maker_D", "bargain_power_mkt_maker_ND",
        "bargain_power_mkt_maker_D", "reenterprob", "debt_z", "debt_m", "debt_writedown_reentry", "recovery_bmax",
        "gridsize_tfp", "gridsize_b", "bmax", "sigma_tfp", "rho_tfp", "tfp_lb", "tfp_ub", "conv_chk_tfp_lb",
        "conv_chk_tfp_ub", "maxiters", "errtolV", "errtolQ", "NumUpdateRegimes", "UpdateRegimeIter",
        "UpdateWeightOldV", "UpdateWeightOldQ", "UpdateWeightOldDefProb"};
    // Removing the keys from the last to the first names each of them in turn.
    testmex::Array s = legacy_struct();
    // When a key is removed, those after it are already gone and those before it are still
    // present. The reader must therefore name this key and not a later one: once UpdateWeightOldQ
    // goes, UpdateWeightOldDefProb is missing as well, yet UpdateWeightOldQ has to be reported.
    for (auto key = order.rbegin(); key != order.rend(); ++key) {
        testmex::remove_field(s.get(), key->c_str());
        LegacyParms p;
        const Read r = read_legacy(p, s);
        EXPECT_EQ(r.status, 1) << *key;
        EXPECT_EQ(r.console, "Unable to read parameter " + *key + "\n");
    }
    // An empty structure at the end shows that the list covers every field legacy_struct() sets.
    EXPECT_TRUE(testmex::field_names(s.get()).empty());
}

TEST(ReadLegacyParms, AppliesTheCurrentReadingRules)
{
    testmex::Array s = legacy_struct();
    // Fractions are cut off and not rounded: 6.7 becomes 6, and 150.5 becomes 150.
    set_scalar(s, "gridsize_tfp", 6.7);
    fixtures::set_vector(s, "UpdateRegimeIter", {150.5});
    LegacyParms p;
    ASSERT_EQ(read_legacy(p, s).status, 0);
    EXPECT_EQ(p.gridsize_tfp, 6);
    EXPECT_EQ(p.UpdateRegimeIter, std::vector<int32_t>{150});
    // The bounds -0.006 and 0.006 lie two standard deviations of 0.003 either side of the mean 0,
    // so the mass is that of a normal distribution within two standard deviations, about 0.9545.
    EXPECT_NEAR(p.msd_mmass, 0.9544997361036416, 1e-15);

    using Make = testmex::Array (*)();
    // Each entry makes a fresh array when called, to be placed in a new structure. The value 1
    // would be fine as a real double, so the complex and int32 cases are refused for their type
    // alone.
    const std::pair<Make, const char*> unusable[] = {
        {[] { return testmex::make_complex(1, 1); }, "expected a real double scalar, got complex double."},
        {[] { return testmex::make_int32(1); }, "expected a real double scalar, got int32."},
        {[] { return testmex::make_empty_double(); }, "expected a scalar, got 0 elements."}};
    for (const auto& [value, why] : unusable) {
        testmex::Array t = legacy_struct();
        testmex::set_field(t.get(), "d_bb", value());
        LegacyParms q;
        EXPECT_EQ(read_legacy(q, t).console, std::string("Unable to read parameter d_bb: ") + why + "\n");
    }
    // C++ leaves the conversion of NaN to an integer undefined, so the reader has to refuse it
    // before converting.
    set_scalar(s, "maxiters", kNaN);
    EXPECT_EQ(read_legacy(p, s).console,
              "Unable to read parameter maxiters: expected a number within the int32 range, got NaN.\n");

    // A scalar key holding a vector is refused, as in the current form.
    testmex::Array v = legacy_struct();
    testmex::set_field(v.get(), "rH", testmex::make_double({0.02, 9}));
    EXPECT_EQ(read_legacy(p, v).console, "Unable to read parameter rH: expected a scalar, got 2 elements.\n");
}

TEST(ReadLegacyParms, WithoutDebtTermsMatchesTheCurrentOutputInDefault)
{
    // The grid sizes must equal those of legacy_struct(), 5 and 4, for the arrays to be comparable
    // element by element.
    testmex::Array current = fixtures::small_struct();
    set_scalar(current, "gridsize_tfp", 5);
    set_scalar(current, "gridsize_b", 4);
    const Parms c = fixtures::read(current);
    LegacyParms p;
    ASSERT_EQ(read_legacy(p, legacy_struct()).status, 0);

    EXPECT_EQ(p.grid_b, c.grid_b);
    EXPECT_EQ(p.grid_y_nd, c.grid_y_nd);
    EXPECT_EQ(p.P_y, c.P_y);
    // The older record stores output in default for each pair of output and debt, with debt
    // varying fastest, so point (i, j) is at i * 4 + j. The current one has a value per output
    // point only. With the debt terms at zero, all four entries of a row must equal that value
    // exactly. The sizes are asserted first because the loops index without checks.
    ASSERT_EQ(p.grid_y_d.size(), 5u * 4u);
    ASSERT_EQ(p.grid_u_yd.size(), 5u * 4u);
    for (size_t i = 0; i < 5; ++i)
        for (size_t j = 0; j < 4; ++j) {
            EXPECT_EQ(p.grid_y_d[i * 4 + j], c.grid_y_d[i]) << i << "," << j;
            EXPECT_EQ(p.grid_u_yd[i * 4 + j], c.grid_u_yd[i]) << i << "," << j;
        }
}

TEST(ReadLegacyParms, DebtTermsLowerOutputInDefaultAsDebtRises)
{
    testmex::Array s = legacy_struct();
    set_scalar(s, "gridsize_b", 30);
    set_scalar(s, "d_yb", 0.3);
    LegacyParms p;
    ASSERT_EQ(read_legacy(p, s).status, 0);
    // Neighbouring debt points may tie, for instance where output has already reached its floor of
    // zero, so only the first and last points of a row must differ strictly.
    for (size_t i = 0; i < 5; ++i) {
        for (size_t j = 1; j < 30; ++j)
            EXPECT_LE(p.grid_y_d[i * 30 + j], p.grid_y_d[i * 30 + j - 1]) << i << "," << j;
        EXPECT_LT(p.grid_y_d[i * 30 + 29], p.grid_y_d[i * 30]) << i;
        EXPECT_GE(p.grid_y_d[i * 30 + 29], 0.0);
    }

    // Alone, the cross term costs d_yb * y * b: at bmax = 1.5 half of 1.5 * y.
    for (const char* key : {"d_y", "d_yy"}) set_scalar(s, key, 0);
    // With the other terms at zero, the last debt point, b = 1.5, leaves y - 0.5 * y * 1.5 = 0.25
    // * y.
    set_scalar(s, "d_yb", 0.5);
    ASSERT_EQ(read_legacy(p, s).status, 0);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(p.grid_y_d[i * 30 + 29], 0.25 * p.grid_y_nd[i], 1e-15) << i;
    // The same structure is used again below, so the two output terms zeroed above are put back
    // before the reference record is read.
    set_scalar(s, "d_y", -0.18819);
    set_scalar(s, "d_yy", 0.24558);

    // A linear debt term costs nothing at zero debt and, large enough, takes
    // all output at the top of the grid.
    set_scalar(s, "d_yb", 0);
    LegacyParms no_debt_cost;
    ASSERT_EQ(read_legacy(no_debt_cost, s).status, 0);
    // At b = 1.5 the linear term alone costs 2 * 1.5 = 3, more than output at any of the five
    // points. The result is cut off at zero, so the comparison can be exact.
    set_scalar(s, "d_b", 2);
    ASSERT_EQ(read_legacy(p, s).status, 0);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.grid_y_d[i * 30], no_debt_cost.grid_y_d[i * 30]) << i;
        EXPECT_EQ(p.grid_y_d[i * 30 + 29], 0.0) << i;
    }
}

TEST(LegacyTauchen, HasTheRowsOfTauchen1dWithoutIntercept)
{
    struct Case {
        double rho, sigma;
        int32_t n;
        double lower, upper;
    };
    // The cases cover positive, negative and zero persistence, bounds that are not symmetric
    // around zero, and the smallest grid of two points; a single point is refused in the next
    // test.
    for (const Case& c : {Case{0.9, 0.01, 3, -0.07, 0.07}, Case{0.948503, 0.027092, 21, -0.3, 0.2},
                          Case{-0.4, 0.5, 2, -1, 1}, Case{0, 1, 9, -2, 3}}) {
        std::vector<double> g(c.n), P(c.n * c.n), g1(c.n), P1(c.n * c.n);
        testmex::clear_console();
        ASSERT_EQ(Tauchen(g.data(), P.data(), c.rho, c.sigma, c.n, c.lower, c.upper), 0);
        // The extra third argument of tauchen1d is the intercept, set to 0 here. The console was
        // cleared before both calls, so the one check below covers the two of them.
        ASSERT_EQ(tauchen1d(g1.data(), P1.data(), 0, c.rho, c.sigma, c.n, c.lower, c.upper), 0);
        EXPECT_EQ(testmex::console(), "");
        EXPECT_EQ(g, g1);
        EXPECT_EQ(P, P1);
    }
}

TEST(LegacyTauchen, RefusesInputsAndInvalidRowsWithItsOwnMessages)
{
    struct Case {
        double rho, sigma;
        int32_t n;
        double lower, upper;
        const char* message;
    };
    const char* check = "Tauchen: check input parameters.\n";
    const char* rows = "Tauchen: did not produce valid transition probabilities.\n";
    // In the first of the last two cases the grid is -0.3, 0.1, 0.5, with cell boundaries at -0.1
    // and 0.3. The conditional mean from the top point is 0.6 * 0.5 = 0.3, right on the upper
    // boundary.
    const std::vector<Case> cases = {
        {1, 0.1, 5, -1, 1, check},    {0.5, 0, 5, -1, 1, check},     {0.5, 0.1, 1, -1, 1, check},
        {0.5, 0.1, 5, 0, 1, check},   {0.5, 0.1, 5, -1, 0, check},   {kNaN, 0.1, 5, -1, 1, check},
        {0.5, 0.1, 5, -1, kNaN, check},
        // A conditional mean on a cell boundary with a tiny sigma (see tauchen1d), and a NaN grid.
        {0.6, 1e-9, 3, -0.3, 0.5, rows}, {0.6, 0.1, 3, -kInf, kInf, rows},
    };
    for (const Case& c : cases) {
        // The buffers fit the largest n used, 5, and start at 7 so that a write to them can be
        // seen.
        std::vector<double> g(5, 7.0), P(25, 7.0);
        testmex::clear_console();
        EXPECT_EQ(Tauchen(g.data(), P.data(), c.rho, c.sigma, c.n, c.lower, c.upper), 1);
        EXPECT_EQ(testmex::console(), c.message);
        // This compares pointers, which works because the table stores the very pointer named
        // check. Only refused inputs must leave the grid untouched; when the rows turn out
        // invalid, the grid may already have been written.
        if (c.message == check) EXPECT_EQ(g, std::vector<double>(5, 7.0));
    }
}

}  // namespace
