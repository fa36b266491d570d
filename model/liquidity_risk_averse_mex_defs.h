// The parameter record of a run: its table of keys, its reader, grid and
// transition construction, and the plausibility checks and report.
#pragma once

#include <cstdint>
#include <vector>

#include "model/grid_limits.h"
#include "model/parameter_table.h"
#include "model/parameter_view.h"

// The keys of the parameter structure, one line each, in the order the reader
// reads them. A new key is one line here, its value and help entry in
// toolbox/baseline_parameters.m and its row in docs/model.md (the tests hold
// all three to this table).
//   type    see KeyType
//   report  position of its line in the parameter report (0: none; the update
//           schedule is reported after all other lines)
//   range   what the plausibility checks admit: CheckParms tests every range,
//           with the warning of its own tests for the keys they name and
//           "warning: KEY <= 0." and the like for any other key
//   inf     the infinity the model gives a meaning: recovery_bmax = Inf is no
//           cap on the debt carried into re-entry; msd_mlb = -Inf leaves the m
//           shock untruncated below (the consumption floor bounds the sweep)
#define LIQ_PARMS_KEYS(KEY)                                                        \
    /*  key                         type       report  range               inf */  \
    KEY(rra,                        Double,    1,      Above(0),           None)   \
    KEY(beta,                       Double,    2,      ClosedOpen(0, 1),   None)   \
    KEY(clb,                        Double,    3,      Above(0),           None)   \
    KEY(msd_mDval,                  Double,    4,      kAnyValue,          None)   \
    KEY(msd_mlb,                    Double,    5,      kAnyValue,          Minus)  \
    KEY(msd_mub,                    Double,    6,      kAnyValue,          None)   \
    KEY(msd_mmean,                  Double,    7,      kAnyValue,          None)   \
    KEY(msd_mstd,                   Double,    8,      Above(0),           None)   \
    KEY(max_def_prob,               Double,    24,     Closed(0, 1),       None)   \
    KEY(d_y,                        Double,    40,     kAnyValue,          None)   \
    KEY(d_yy,                       Double,    41,     kAnyValue,          None)   \
    KEY(errtol_bisect,              Double,    10,     Above(0),           None)   \
    KEY(maxiters_bisect,            Int32,     11,     Above(0),           None)   \
    KEY(r,                          Double,    12,     AtLeast(0),         None)   \
    KEY(holding_cost,               Double,    13,     AtLeast(0),         None)   \
    KEY(prob_liqshock,              Double,    14,     Closed(0, 1),       None)   \
    KEY(prob_meet_mkt_maker_ND,     Double,    15,     Closed(0, 1),       None)   \
    KEY(prob_meet_mkt_maker_D,      Double,    16,     Closed(0, 1),       None)   \
    KEY(bargain_power_mkt_maker_ND, Double,    17,     Closed(0, 1),       None)   \
    KEY(bargain_power_mkt_maker_D,  Double,    18,     Closed(0, 1),       None)   \
    KEY(reenterprob,                Double,    19,     Closed(0, 1),       None)   \
    KEY(debt_z,                     Double,    20,     AtLeast(0),         None)   \
    KEY(debt_m,                     Double,    21,     Closed(0, 1),       None)   \
    KEY(debt_writedown_reentry,     Double,    22,     Closed(0, 1),       None)   \
    KEY(recovery_bmax,              Double,    23,     AtLeast(0),         Plus)   \
    KEY(width_std_tfp,              Double,    29,     Above(0),           None)   \
    KEY(width_std_mpr,              Double,    30,     AtLeast(0),         None)   \
    KEY(conv_chk_width_std_tfp,     Double,    35,     kAnyValue,          None)   \
    KEY(conv_chk_width_std_mpr,     Double,    36,     kAnyValue,          None)   \
    KEY(conv_chk_b_ub,              Double,    37,     kAnyValue,          None)   \
    KEY(gridsize_tfp,               GridSize,  25,     Closed(2, kMaxGridTfp), None) \
    KEY(gridsize_mpr,               GridSize,  26,     Closed(1, kMaxGridMpr), None) \
    KEY(gridsize_b,                 GridSize,  27,     Closed(2, kMaxGridB),   None) \
    KEY(bmax,                       Double,    28,     Above(0),           None)   \
    KEY(rho_tfp,                    Double,    38,     Open(-1, 1),        None)   \
    KEY(sigma_tfp,                  Double,    39,     Above(0),           None)   \
    KEY(mean_mpr,                   Double,    42,     kAnyValue,          None)   \
    KEY(rho_mpr,                    Double,    43,     Open(-1, 1),        None)   \
    KEY(sigma_mpr,                  Double,    44,     Above(0),           None)   \
    KEY(corr_sdf_tfp_shock,         Double,    45,     Open(-1, 1),        None)   \
    KEY(maxiters,                   Int32,     46,     kAnyValue,          None)   \
    KEY(errtolV,                    Double,    47,     kAnyValue,          None)   \
    KEY(errtolQ,                    Double,    48,     kAnyValue,          None)   \
    KEY(NumUpdateRegimes,           Regimes,   49,     kAnyValue,          None)   \
    KEY(UpdateRegimeIter,           PerSwitch, 0,      kAnyValue,          None)   \
    KEY(UpdateWeightOldV,           PerRegime, 0,      Closed(0, 1),       None)   \
    KEY(UpdateWeightOldQ,           PerRegime, 0,      Closed(0, 1),       None)   \
    KEY(UpdateWeightOldDefProb,     PerRegime, 0,      Closed(0, 1),       None)

// Every model and solver parameter of one run: the keys above, then what the
// reader derives from them. Arrays start empty and are sized once by ReadParms.
struct Parms {
    LIQ_PARMS_KEYS(LIQ_DECLARE_KEY)
    double msd_mmass = 0;               // normal mass of [msd_mlb, msd_mub]
    std::vector<double> grid_mpr;       // [nmpr]
    std::vector<double> grid_y_nd;      // [ny]: output not in default
    std::vector<double> grid_y_d;       // [ny]: output in default
    std::vector<double> grid_u_yd;      // [ny]: utility of output in default
    std::vector<double> grid_b;         // [nb]
    std::vector<double> P_y;            // [ny*ny]
    std::vector<double> P_mpr;          // [nmpr*nmpr]
    std::vector<double> Q_y_mpr_ynext;  // [ny*nmpr*ny]
};

// Which grids a read may build: the solver's limits (kMaxGridTfp and the
// others), or, for the inspection modules, any grids within
// kMaxInspectionBytes.
enum class GridLimits { Solver, Inspection };

// Fills `parms` from the caller's structure and builds the grids. Returns 0,
// or 1 after printing which key failed.
int32_t ReadParms(Parms& parms, const ParmView& view, GridLimits limits);

// Plausibility tests: one warning per failed test (the finiteness of every
// double key, the range of every key in the table, the order of the m-shock
// bounds) and a verdict line (only when a test failed, unless
// `verdict_when_satisfied`: the analyses of a solution run the checks on
// every call and stay silent when they pass).
int32_t CheckParms(const Parms& parms, bool verdict_when_satisfied = true);

// One line per parameter, the grid ends and the update schedule.
void PrintParms(const Parms& parms);

// The iteration's convergence test on the seven largest changes of a pass:
// the four bond prices and the default probability within errtolQ, both value
// functions within errtolV; a NaN fails.
bool MeetsTolerances(const Parms& parms, double err_qH_ND, double err_qL_ND, double err_qH_D, double err_qL_D,
                     double err_defprob, double err_CVD, double err_CVND);
