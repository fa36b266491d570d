// The older form of the parameter record: no market price of risk, log-TFP
// grid bounds given directly, and an output cost of default that depends on
// debt as well as on TFP.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mex_host.h"

// Fields as in Parms where the names agree; arrays start empty and are sized
// once by ReadLegacyParms.
struct LegacyParms {
    double rra = 0;
    double beta = 0;
    double clb = 0;
    double msd_mDval = 0;
    double msd_mlb = 0;
    double msd_mub = 0;
    double msd_mmean = 0;
    double msd_mstd = 0;
    double msd_mmass = 0;  // derived
    double errtol_bisect = 0;
    int32_t maxiters_bisect = 0;
    double rH = 0;  // rate of the high-valuation investor (reported only)
    double rL = 0;  // rate of the low-valuation investor (reported only)
    double holding_cost = 0;
    double prob_liqshock = 0;
    double prob_meet_mkt_maker_ND = 0;
    double prob_meet_mkt_maker_D = 0;
    double bargain_power_mkt_maker_ND = 0;
    double bargain_power_mkt_maker_D = 0;
    double reenterprob = 0;
    double debt_z = 0;
    double debt_m = 0;
    double debt_writedown_reentry = 0;
    double recovery_bmax = 0;
    double max_def_prob = 0;
    double tfp_lb = 0;           // lower end of the log-TFP grid
    double tfp_ub = 0;           // upper end of the log-TFP grid
    double conv_chk_tfp_lb = 0;  // reported only
    double conv_chk_tfp_ub = 0;  // reported only
    int32_t gridsize_tfp = 0;    // ny
    int32_t gridsize_b = 0;      // nb
    double bmax = 0;
    double rho_tfp = 0;
    double sigma_tfp = 0;
    double d_y = 0;
    double d_yy = 0;
    double d_b = 0;   // linear debt term of the default cost
    double d_bb = 0;  // quadratic debt term of the default cost
    double d_yb = 0;  // TFP-debt cross term of the default cost
    std::vector<double> grid_y_nd;  // [ny]
    std::vector<double> grid_y_d;   // [ny*nb], element i*nb + j for TFP point i, debt point j
    std::vector<double> grid_b;     // [nb]
    std::vector<double> P_y;        // [ny*ny]
    std::vector<double> grid_u_yd;  // [ny*nb], laid out as grid_y_d
    int32_t maxiters = 0;
    double errtolV = 0;
    double errtolQ = 0;
    int32_t NumUpdateRegimes = 0;
    std::vector<int32_t> UpdateRegimeIter;
    std::vector<double> UpdateWeightOldV;        // [R]
    std::vector<double> UpdateWeightOldQ;        // [R]
    std::vector<double> UpdateWeightOldDefProb;  // [R]
};

// Fills `parms` from element 1 of the structure `s` and builds its grids.
// Returns 0, or 1 after printing the reason.
int32_t ReadLegacyParms(LegacyParms& parms, const mxArray* s);

// One line per parameter and the update schedule.
void PrintLegacyParms(const LegacyParms& parms);
