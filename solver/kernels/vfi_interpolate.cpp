#include "solver/kernels/vfi_interpolate.h"

#include "solver/device_constants.h"
#include "solver/kernels/state_index.h"

LIQ_DEVICE void vfi_interpolate(int t, double* CVND_reenter, double* qH_ND_reenter, double* qL_ND_reenter,
                                const double* CVND_new, const double* qH_ND_new, const double* qL_ND_new)
{
    const StateIndex st = decompose_state(t);
    // Re-entry keeps the exogenous state and only writes the debt down.
    const int row = GRIDSIZE_B * (GRIDSIZE_MPR * st.iy + st.impr);
    const int from = row + GRID_B_REENTER_IDX[st.ib];
    CVND_reenter[t] = CVND_new[from];
    qH_ND_reenter[t] = qH_ND_new[from];
    qL_ND_reenter[t] = qL_ND_new[from];
}
