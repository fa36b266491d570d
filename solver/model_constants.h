// The model constants of a solve: scalar parameters, derived coefficients,
// grid sizes and per-grid-point tables that the kernels read by name, and how
// the kernels of one solve, policy or simulation reach them.
#pragma once

#include <cstdint>
#include <mutex>

#include "model/grid_limits.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/normaldist_mex.h"
#include "platform/constant_block.h"

// A new constant is a member here and its line in FillModelConstants. The
// per-grid-point tables hold the largest grids the reader and the checks
// admit (model/grid_limits.h); their entries past a solve's grid are 0.
struct ModelConstants {
    double BETA;
    double ONE_MINUS_RRA;  // 1 - rra
    double U_SCALING;      // 1 / (1 - rra)
    double C_LB;
    double MSD_MLB;
    double MSD_MUB;
    double MSD_MMEAN;
    double MSD_MSTD;
    double MSD_MMASS;
    // The untruncated normal masses below MSD_MLB and MSD_MUB, which every
    // sweep needs: formed once by UploadConstants, on the device, so that they
    // are the values the kernels' own erf gives.
    double MSD_PHI_MLB;
    double MSD_PHI_MUB;
    double ERRTOL_BISECT;
    int32_t MAXITERS_BISECT;
    double R;
    double HOLDING_COST;
    double PROB_HL;     // prob_liqshock
    double PROB_LH_ND;  // a low-valuation holder's sale to a market maker, in good standing
    double PROB_LH_D;   // and in default
    double REENTERPROB;
    double DEBT_Z;
    double DEBT_M;
    double MAX_DEF_PROB;
    int32_t GRIDSIZE_Y;
    int32_t GRIDSIZE_MPR;
    int32_t GRIDSIZE_B;
    double GRID_Y_ND[kMaxGridTfp];
    double GRID_U_YD[kMaxGridTfp];
    double GRID_B[kMaxGridB];
    int32_t GRID_B_REENTER_IDX[kMaxGridB];  // model/reentry_tables.h
    double GRID_RECOVERY_FRAC[kMaxGridB];
};

// Untruncated normal mass of the m shock (mean, stdev) below x.
LIQ_HD inline double shock_mass_below(double x, double mean, double stdev) { return normcdf(x - mean, stdev); }

// Every member from a checked record but the masses below the support's ends.
void FillModelConstants(const Parms& parms, ModelConstants& mc);

// What a kernel reads the constants of its solve through: mc->BETA.
LIQ_CONSTANT_BLOCK(ModelConstants, ModelConstantsRef);

// The constants of one solve, policy or simulation on one device, from their
// upload until its last kernel has run; in between they neither move nor
// change, since the kernels of the CPU backend read `values` itself.
struct SolveConstants {
    ModelConstants values;
    std::unique_lock<std::mutex> device_lock;  // platform/constant_block.h

    ModelConstantsRef ref() const { return ModelConstantsRef(values); }
};

// Fills `constants` from a checked record, the masses below the support's
// ends by a kernel on device `ordinal`, and makes them the block that the
// kernels on device `ordinal`, the current device, read. Returns 0, or 1
// after printing what failed.
int UploadConstants(const Parms& parms, int ordinal, SolveConstants& constants);

// What a call that runs kernels on a checked record does first: refuses a
// device that does not exist, selects it and uploads the constants. Returns
// 0, or 1 after printing what failed.
int OpenDevice(const Parms& parms, int useDevice, SolveConstants& constants);
