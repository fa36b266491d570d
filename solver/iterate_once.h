// One pass of value-function iteration: the four model kernels, the seven
// damped blends and the seven error reductions.
#pragma once

#include "model/liquidity_risk_averse_mex_defs.h"
#include "solver/convergence.h"
#include "solver/model_constants.h"
#include "solver/state_arrays.h"

// Runs one pass of the solve whose constants `mc` refers to, with the weights
// on the old values wV (value functions), wQ (prices) and wDef (default
// probability). Returns 0, or 1 after printing which launch or
// synchronisation failed. A failed reduction throws thrust::system_error.
int IterateOnce(const Parms& parms, ModelConstantsRef mc, double wV, double wQ, double wDef, StateArrays& a,
                PassErrors& err);

// Sets the best choices at the top of the n states' shock ranges from the
// pass before (where the Bellman step's search starts) to none, before the
// first pass of a solve. Returns 0, or 1 after printing what failed.
int ForgetTopChoices(StateArrays& a, int n);

// The device array of each quantity (a Quantity) that the passes iterate, and
// the one that holds its changes after a pass.
double* IteratedArray(const StateArrays& a, int quantity);
const double* ChangesOf(const StateArrays& a, int quantity);
