// The older form of the parameter record: no market price of risk, log-TFP
// grid bounds given directly, and an output cost of default that depends on
// debt as well as on TFP.
#pragma once

#include <cstdint>
#include <vector>

#include "model/parameter_table.h"
#include "model/parameter_view.h"

// The keys of the older parameter structure, in reading order, with the
// position of each in its report (0: read but not reported). The older form
// runs no plausibility checks, so no ranges or infinities are given.
#define LIQ_LEGACY_KEYS(KEY)                                              \
    /*  key                         type       report  range      inf */  \
    KEY(rra,                        Double,    1,      kAnyValue, None)   \
    KEY(beta,                       Double,    2,      kAnyValue, None)   \
    KEY(clb,                        Double,    0,      kAnyValue, None)   \
    KEY(msd_mDval,                  Double,    3,      kAnyValue, None)   \
    KEY(msd_mlb,                    Double,    4,      kAnyValue, None)   \
    KEY(msd_mub,                    Double,    5,      kAnyValue, None)   \
    KEY(msd_mmean,                  Double,    6,      kAnyValue, None)   \
    KEY(msd_mstd,                   Double,    7,      kAnyValue, None)   \
    KEY(max_def_prob,               Double,    22,     kAnyValue, None)   \
    KEY(d_y,                        Double,    32,     kAnyValue, None)   \
    KEY(d_yy,                       Double,    33,     kAnyValue, None)   \
    KEY(d_b,                        Double,    34,     kAnyValue, None)   \
    KEY(d_bb,                       Double,    35,     kAnyValue, None)   \
    KEY(d_yb,                       Double,    36,     kAnyValue, None)   \
    KEY(errtol_bisect,              Double,    9,      kAnyValue, None)   \
    KEY(maxiters_bisect,            Int32,     10,     kAnyValue, None)   \
    KEY(rH,                         Double,    11,     kAnyValue, None)   \
    KEY(rL,                         Double,    12,     kAnyValue, None)   \
    KEY(holding_cost,               Double,    13,     kAnyValue, None)   \
    KEY(prob_liqshock,              Double,    0,      kAnyValue, None)   \
    KEY(prob_meet_mkt_maker_ND,     Double,    14,     kAnyValue, None)   \
    KEY(prob_meet_mkt_maker_D,      Double,    15,     kAnyValue, None)   \
    KEY(bargain_power_mkt_maker_ND, Double,    16,     kAnyValue, None)   \
    KEY(bargain_power_mkt_maker_D,  Double,    17,     kAnyValue, None)   \
    KEY(reenterprob,                Double,    18,     kAnyValue, None)   \
    KEY(debt_z,                     Double,    19,     kAnyValue, None)   \
    KEY(debt_m,                     Double,    20,     kAnyValue, None)   \
    KEY(debt_writedown_reentry,     Double,    21,     kAnyValue, None)   \
    KEY(recovery_bmax,              Double,    0,      kAnyValue, None)   \
    KEY(gridsize_tfp,               GridSize,  23,     kAnyValue, None)   \
    KEY(gridsize_b,                 GridSize,  24,     kAnyValue, None)   \
    KEY(bmax,                       Double,    25,     kAnyValue, None)   \
    KEY(sigma_tfp,                  Double,    31,     kAnyValue, None)   \
    KEY(rho_tfp,                    Double,    30,     kAnyValue, None)   \
    KEY(tfp_lb,                     Double,    26,     kAnyValue, None)   \
    KEY(tfp_ub,                     Double,    27,     kAnyValue, None)   \
    KEY(conv_chk_tfp_lb,            Double,    28,     kAnyValue, None)   \
    KEY(conv_chk_tfp_ub,            Double,    29,     kAnyValue, None)   \
    KEY(maxiters,                   Int32,     37,     kAnyValue, None)   \
    KEY(errtolV,                    Double,    38,     kAnyValue, None)   \
    KEY(errtolQ,                    Double,    39,     kAnyValue, None)   \
    KEY(NumUpdateRegimes,           Regimes,   40,     kAnyValue, None)   \
    KEY(UpdateRegimeIter,           PerSwitch, 0,      kAnyValue, None)   \
    KEY(UpdateWeightOldV,           PerRegime, 0,      kAnyValue, None)   \
    KEY(UpdateWeightOldQ,           PerRegime, 0,      kAnyValue, None)   \
    KEY(UpdateWeightOldDefProb,     PerRegime, 0,      kAnyValue, None)

// The keys above (rH and rL, the rates of the high- and low-valuation
// investors, and the conv_chk bounds are reported only), then what the reader
// derives. Arrays start empty and are sized once by ReadLegacyParms.
struct LegacyParms {
    LIQ_LEGACY_KEYS(LIQ_DECLARE_KEY)
    double msd_mmass = 0;           // normal mass of [msd_mlb, msd_mub]
    std::vector<double> grid_y_nd;  // [ny]
    std::vector<double> grid_y_d;   // [ny*nb], element i*nb + j for TFP point i, debt point j
    std::vector<double> grid_b;     // [nb]
    std::vector<double> P_y;        // [ny*ny]
    std::vector<double> grid_u_yd;  // [ny*nb], laid out as grid_y_d
};

// Fills `parms` from the caller's structure and builds its grids, within the
// inspection modules' memory bound. Returns 0, or 1 after printing the reason.
int32_t ReadLegacyParms(LegacyParms& parms, const ParmView& view);

// One line per parameter and the update schedule.
void PrintLegacyParms(const LegacyParms& parms);
