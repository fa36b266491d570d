// The parameter record of a run, its reader from a MATLAB structure, grid and
// transition construction, and the plausibility checks and report.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mex_host.h"

// Every model and solver parameter of one run. Fields marked "key" come from
// the MATLAB structure field of the same name; the rest are derived by the
// reader. Arrays start empty and are sized once by ReadParms.
struct Parms {
    double rra = 0;        // key: relative risk aversion
    double beta = 0;       // key: discount factor
    double clb = 0;        // key: consumption floor
    double msd_mDval = 0;  // key: an m-shock value inside the support (checked only)
    double msd_mlb = 0;    // key: lower bound of the m-shock support
    double msd_mub = 0;    // key: upper bound of the m-shock support
    double msd_mmean = 0;  // key: mean of the m-shock normal
    double msd_mstd = 0;   // key: standard deviation of the m-shock normal
    double msd_mmass = 0;  // derived: normal mass of [msd_mlb, msd_mub]
    double errtol_bisect = 0;             // key
    int32_t maxiters_bisect = 0;          // key
    double r = 0;                         // key: risk-free rate
    double holding_cost = 0;              // key
    double prob_liqshock = 0;             // key: high- to low-valuation probability
    double prob_meet_mkt_maker_ND = 0;    // key
    double prob_meet_mkt_maker_D = 0;     // key
    double bargain_power_mkt_maker_ND = 0;  // key
    double bargain_power_mkt_maker_D = 0;   // key
    double reenterprob = 0;               // key
    double debt_z = 0;                    // key: coupon
    double debt_m = 0;                    // key: maturing fraction
    double debt_writedown_reentry = 0;    // key
    double recovery_bmax = 0;             // key
    double max_def_prob = 0;              // key
    double width_std_tfp = 0;             // key
    double width_std_mpr = 0;             // key
    double conv_chk_width_std_tfp = 0;    // key (reported only)
    double conv_chk_width_std_mpr = 0;    // key (reported only)
    double conv_chk_b_ub = 0;             // key (reported only)
    int32_t gridsize_tfp = 0;             // key: ny
    int32_t gridsize_mpr = 0;             // key: nmpr
    int32_t gridsize_b = 0;               // key: nb
    double bmax = 0;                      // key
    double rho_tfp = 0;                   // key
    double sigma_tfp = 0;                 // key
    double d_y = 0;                       // key: linear output cost of default
    double d_yy = 0;                      // key: quadratic output cost of default
    double mean_mpr = 0;                  // key
    double rho_mpr = 0;                   // key
    double sigma_mpr = 0;                 // key
    double corr_sdf_tfp_shock = 0;        // key
    std::vector<double> grid_mpr;         // derived [nmpr]
    std::vector<double> grid_y_nd;        // derived [ny]: output not in default
    std::vector<double> grid_y_d;         // derived [ny]: output in default
    std::vector<double> grid_u_yd;        // derived [ny]: utility of output in default
    std::vector<double> grid_b;           // derived [nb]
    std::vector<double> P_y;              // derived [ny*ny]
    std::vector<double> P_mpr;            // derived [nmpr*nmpr]
    std::vector<double> Q_y_mpr_ynext;    // derived [ny*nmpr*ny]
    int32_t maxiters = 0;                 // key
    double errtolV = 0;                   // key
    double errtolQ = 0;                   // key
    int32_t NumUpdateRegimes = 0;         // key: R
    std::vector<int32_t> UpdateRegimeIter;        // key
    std::vector<double> UpdateWeightOldV;         // key [R]
    std::vector<double> UpdateWeightOldQ;         // key [R]
    std::vector<double> UpdateWeightOldDefProb;   // key [R]
};

// Fills `parms` from element 1 of the structure `s` and builds the grids.
// Returns 0, or 1 after printing which key failed.
int32_t ReadParms(Parms& parms, const mxArray* s);

// Copies the `count` elements of array key `key` into `dest`. Returns 1,
// printing nothing, when the key is absent, unset, or has another count.
int32_t ReadParmArray(double* dest, const mxArray* s, int32_t count, const char* key);

// Plausibility tests: one warning per failed test and a verdict line.
int32_t CheckParms(const Parms& parms);

// One line per parameter, the grid ends and the update schedule.
void PrintParms(const Parms& parms);
