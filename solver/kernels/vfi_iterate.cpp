/*
 * Carries out one state's Bellman step: the value of default comes first because the sweep over
 * the m shock takes it as an input, and the results are then stored at entry t.
 */
#include "solver/kernels/vfi_iterate.h"

#include <cmath>

#include "solver/kernels/default_value.h"
#include "solver/kernels/msd_topdown.h"
#include "solver/kernels/state_index.h"

LIQ_DEVICE void vfi_iterate(ModelConstantsRef mc, int t, double* VD, double* VND, double* payH_ND, double* payL_ND,
                            double* defprob_now, double* defthresh, const double* CVD, const double* qH_ND,
                            const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                            const double* defprob, int32_t* top_choice)
{
    // The launch runs exactly the states 0 <= t < n: t is the state's index.
    const StateIndex st = decompose_state(t, mc->GRIDSIZE_B, mc->GRIDSIZE_MPR);

    const double vd = default_value(mc, st.iy, CVD[t]);
    double value;
    double pay_high;
    double pay_low;
    double def_prob;
    double def_thresh;
    // The prices, CVND and defprob go in as whole arrays along with the state's three indices,
    // whereas top_choice is already advanced to entry t.
    msd_topdown(mc, value, pay_high, pay_low, def_prob, def_thresh, st.iy, st.impr, st.ib, vd, qH_ND, qL_ND, qH_D, qL_D,
                CVND, defprob, top_choice + t);

    VND[t] = value;
    payH_ND[t] = pay_high;
    payL_ND[t] = pay_low;
    defprob_now[t] = def_prob;
    VD[t] = vd;
    defthresh[t] = def_thresh;
}
