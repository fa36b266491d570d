#include "solver/strategies/anchor.h"

const std::vector<std::pair<const char*, double>> kAnchorValues = {
    {"rra", 2},
    {"beta", 0.954},
    {"msd_mDval", -0.006},
    {"msd_mlb", -0.006},
    {"msd_mub", 0.006},
    {"msd_mmean", 0},
    {"msd_mstd", 0.003},
    {"max_def_prob", 0.75},
    {"d_y", -0.18819},
    {"d_yy", 0.24558},
    {"r", 0.01},
    {"holding_cost", 0.002},
    {"prob_liqshock", 0.05},
    {"prob_meet_mkt_maker_ND", 0.9},
    {"prob_meet_mkt_maker_D", 0.3},
    {"bargain_power_mkt_maker_ND", 0.1},
    {"bargain_power_mkt_maker_D", 0.5},
    {"reenterprob", 0.0385},
    {"debt_z", 0.03},
    {"debt_m", 0.05},
    {"debt_writedown_reentry", 0.4},
    {"recovery_bmax", 10},
    {"rho_tfp", 0.948503},
    {"sigma_tfp", 0.027092},
    {"mean_mpr", 3},
    {"rho_mpr", 0.9},
    {"sigma_mpr", 1},
    {"corr_sdf_tfp_shock", 0.5},
};

ParameterSet AnchorOf(const ParameterSet& p)
{
    ParameterSet anchor = p;
    for (const auto& [key, value] : kAnchorValues) SetScalar(anchor, key, value);
    return anchor;
}
