// The exact policy of state t in the m shock: the sweep of the Bellman step
// run again on a solution, recording its intervals.
#pragma once

#include <cstdint>

#include "platform/hostdev.h"
#include "solver/model_constants.h"
#include "solver/kernels/msd_topdown.h"

// Writes the number of repaid intervals of state t to counts[t], its default
// probability and threshold, whether it has no admissible choice at the top
// (PartitionRecorder), and, when `offsets` is not null, the intervals
// themselves to intervals[offsets[t] .. offsets[t + 1]), top down. A first
// launch without offsets counts the intervals that size the second.
LIQ_DEVICE void policy_partition(ModelConstantsRef mc, int t, int32_t* counts, RepaidInterval* intervals,
                                 const int64_t* offsets, double* def_prob, double* def_thresh, uint8_t* no_choice,
                                 const double* CVD, const double* qH_ND, const double* qL_ND, const double* qH_D,
                                 const double* qL_D, const double* CVND, const double* defprob);
