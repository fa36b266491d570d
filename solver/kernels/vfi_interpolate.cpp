/*
 * Looks up one state's value and two prices as they stand after re-entry, copying grid entries
 * without interpolating.
 */
#include "solver/kernels/vfi_interpolate.h"

#include "solver/kernels/state_index.h"

LIQ_DEVICE void vfi_interpolate(ModelConstantsRef mc, int t, double* CVND_reenter, double* qH_ND_reenter,
                                double* qL_ND_reenter, const double* CVND_new, const double* qH_ND_new,
                                const double* qL_ND_new)
{
    const int nb = mc->GRIDSIZE_B;
    const int nmpr = mc->GRIDSIZE_MPR;
    const StateIndex st = decompose_state(t, nb, nmpr);
    // Re-entry keeps the exogenous state and only writes the debt down.
    const int from = state_row(st.iy, st.impr, nb, nmpr) + mc->GRID_B_REENTER_IDX[st.ib];
    // Entry from must already be fresh: with nb 10, t = 27 and re-entry index 3, it is 23.
    CVND_reenter[t] = CVND_new[from];
    qH_ND_reenter[t] = qH_ND_new[from];
    qL_ND_reenter[t] = qL_ND_new[from];
}
