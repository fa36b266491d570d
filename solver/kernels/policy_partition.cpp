/*
 * Reruns the sweep for one state with a recorder attached and stores what it gathers in slot t of
 * each output array.
 */
#include "solver/kernels/policy_partition.h"

#include "solver/kernels/default_value.h"
#include "solver/kernels/state_index.h"

LIQ_DEVICE void policy_partition(ModelConstantsRef mc, int t, int32_t* counts, RepaidInterval* intervals,
                                 const int64_t* offsets, double* def_prob, double* def_thresh, uint8_t* no_choice,
                                 const double* CVD, const double* qH_ND, const double* qL_ND, const double* qH_D,
                                 const double* qL_D, const double* CVND, const double* defprob)
{
    const StateIndex st = decompose_state(t, mc->GRIDSIZE_B, mc->GRIDSIZE_MPR);
    PartitionRecorder record;
    // Without offsets the capacity stays 0, so intervals are counted but never written.
    if (offsets) {
        record.out = intervals + offsets[t];
        // Offsets 5 and 8 leave room for three intervals; a fourth would be counted but dropped.
        record.capacity = static_cast<int>(offsets[t + 1] - offsets[t]);
    }
    const double vd = default_value(mc, st.iy, CVD[t]);
    msd_topdown_partition(mc, record, def_prob[t], def_thresh[t], st.iy, st.impr, st.ib, vd, qH_ND, qL_ND, qH_D, qL_D,
                          CVND, defprob);
    // Counts every interval found, even those beyond the capacity.
    counts[t] = record.count;
    no_choice[t] = record.no_choice;
}
