// The payoffs of one bond unit in state t to high- and low-valuation holders
// under a policy held fixed: the repaid intervals of the m shock and the
// default probability the sweep found on a solution, weighted as the sweep
// weights them, at the current prices. The prices of a solved model
// recomputed by other lenders (solver/fixed_policy_prices.h) iterate it in
// place of the Bellman step.
#pragma once

#include <cstdint>

#include "platform/hostdev.h"
#include "solver/kernels/msd_topdown.h"
#include "solver/model_constants.h"

// State t's intervals are intervals[offsets[t] .. offsets[t + 1]), top
// down (a state without any defaults on the whole range); no_choice[t] says
// whether the sweep found no admissible choice at the top (Partition).
LIQ_DEVICE void policy_payoffs(ModelConstantsRef mc, int t, const int64_t* offsets, const RepaidInterval* intervals,
                               const double* def_prob, const uint8_t* no_choice, const double* qH_ND,
                               const double* qL_ND, const double* qH_D, const double* qL_D, double* payH_ND,
                               double* payL_ND);
