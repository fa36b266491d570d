// The device constant block: scalar parameters, derived coefficients, grid
// sizes and per-grid-point tables that every kernel reads by name.
#pragma once

#include <cstdint>

#include "model/grid_limits.h"
#include "platform/hostdev.h"

// The per-grid-point tables hold the largest grids the reader and the checks
// admit (model/grid_limits.h).

extern LIQ_CONSTANT double BETA;
extern LIQ_CONSTANT double ONE_MINUS_RRA;
extern LIQ_CONSTANT double U_SCALING;
extern LIQ_CONSTANT double C_LB;
extern LIQ_CONSTANT double MSD_MLB;
extern LIQ_CONSTANT double MSD_MUB;
extern LIQ_CONSTANT double MSD_MMEAN;
extern LIQ_CONSTANT double MSD_MSTD;
extern LIQ_CONSTANT double MSD_MMASS;
extern LIQ_CONSTANT double ERRTOL_BISECT;
extern LIQ_CONSTANT int32_t MAXITERS_BISECT;
extern LIQ_CONSTANT double R;
extern LIQ_CONSTANT double HOLDING_COST;
extern LIQ_CONSTANT double PROB_HL;
extern LIQ_CONSTANT double PROB_LH_ND;
extern LIQ_CONSTANT double PROB_LH_D;
extern LIQ_CONSTANT double REENTERPROB;
extern LIQ_CONSTANT double DEBT_Z;
extern LIQ_CONSTANT double DEBT_M;
extern LIQ_CONSTANT double MAX_DEF_PROB;
extern LIQ_CONSTANT int32_t GRIDSIZE_Y;
extern LIQ_CONSTANT int32_t GRIDSIZE_MPR;
extern LIQ_CONSTANT int32_t GRIDSIZE_B;
extern LIQ_CONSTANT double GRID_Y_ND[kMaxGridTfp];
extern LIQ_CONSTANT double GRID_U_YD[kMaxGridTfp];
extern LIQ_CONSTANT double GRID_B[kMaxGridB];
extern LIQ_CONSTANT int32_t GRID_B_REENTER_IDX[kMaxGridB];
extern LIQ_CONSTANT double GRID_RECOVERY_FRAC[kMaxGridB];

