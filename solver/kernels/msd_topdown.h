// The borrower's problem in one state with the m shock integrated out, by a
// top-down sweep over the shock range.
#pragma once

#include <cstdint>

#include "platform/hostdev.h"
#include "solver/model_constants.h"

// Writes the value of a borrower in good standing, the payoffs of one bond
// unit to high- and low-valuation holders, the default probability and the
// default threshold of state (iy, impr, ib), given the value of defaulting VD.
// When top_choice is not null, the search for the best choice at the top of
// the shock range starts from *top_choice (a debt index, or anything else
// for none: the state's best choice of the previous pass) and writes the one
// it finds there (-1 when there is none); the results do not depend on where
// it starts.
LIQ_DEVICE void msd_topdown(ModelConstantsRef mc, double& value, double& payH, double& payL, double& def_prob,
                            double& def_thresh, int iy, int impr, int ib, const double& VD, const double* qH_ND,
                            const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                            const double* defprob, int32_t* top_choice);

// One interval [lo, hi] of the m shock on which the borrower repays and holds
// debt choice `choice` (0-based), with the untruncated normal mass of the
// interval and the cash of the choice (consumption is m + cash), all as the
// sweep computed them.
struct RepaidInterval {
    double lo, hi, mass, cash;
    int32_t choice;
};

// The interval of intervals[begin .. end) (one state's, top down) that holds
// shock m: the first whose lower end m reaches. -1 when there is none, that
// is when m lies below the default threshold.
LIQ_HD inline int64_t held_interval(const RepaidInterval* intervals, int64_t begin, int64_t end, double m)
{
    for (int64_t i = begin; i < end; ++i)
        if (m >= intervals[i].lo) return i;
    return -1;
}

// Collects the intervals of one sweep, from the top of the shock range down:
// all of them are counted, the first `capacity` are written to `out`.
// `no_choice` tells the two kinds of state without an interval apart: no
// admissible choice at the top (the sweep then values the bond as in
// default without the shock's masses), or a choice whose value at the top
// is already below default.
struct PartitionRecorder {
    RepaidInterval* out = nullptr;
    int capacity = 0;
    int count = 0;
    bool no_choice = false;

    LIQ_DEVICE void repaid(int k, double lo, double hi, double mass, double cash)
    {
        if (count < capacity) out[count] = RepaidInterval{lo, hi, mass, cash, k};
        ++count;
    }
    LIQ_DEVICE void none_admissible() { no_choice = true; }
};

// The same sweep as msd_topdown, which tells `record` of its intervals, and
// its default probability and threshold. Below the threshold the borrower
// defaults; the intervals tile the rest of the shock range.
LIQ_DEVICE void msd_topdown_partition(ModelConstantsRef mc, PartitionRecorder& record, double& def_prob,
                                      double& def_thresh, int iy, int impr, int ib, const double& VD,
                                      const double* qH_ND, const double* qL_ND, const double* qH_D, const double* qL_D,
                                      const double* CVND, const double* defprob);

// msd_topdown with the sweep stopped after max_passes passes: a sweep that
// needs more writes NaN to all five results. msd_topdown allows
// 2 * GRIDSIZE_B + 2 passes.
LIQ_DEVICE void msd_topdown_limited(ModelConstantsRef mc, double& value, double& payH, double& payL, double& def_prob,
                                    double& def_thresh, int iy, int impr, int ib, const double& VD, const double* qH_ND,
                                    const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                                    const double* defprob, int32_t* top_choice, int max_passes);
