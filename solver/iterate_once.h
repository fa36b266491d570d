// One pass of value-function iteration: the four model kernels, the seven
// damped blends and the seven error reductions.
#pragma once

#include "model/liquidity_risk_averse_mex_defs.h"
#include "solver/state_arrays.h"

// The largest absolute change of each iterated quantity in one pass.
struct PassErrors {
    double CVD = 0, CVND = 0, qH_ND = 0, qL_ND = 0, qH_D = 0, qL_D = 0, defprob = 0;
};

// Runs one pass with the weights on the old values wV (value functions), wQ
// (prices) and wDef (default probability). Returns 0, or 1 after printing
// which launch or synchronisation failed. A failed reduction throws
// thrust::system_error.
int IterateOnce(const Parms& parms, double wV, double wQ, double wDef, StateArrays& a, PassErrors& err);
