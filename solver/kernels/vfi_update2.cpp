/*
 * Blends each default quantity of state t from a re-entry part and a stay-in-default part,
 * weighted by the re-entry probability. The re-entry inputs are read at t itself, so the move to
 * written-down debt must already be in them; the debt index only looks up the recovery fraction.
 */
#include "solver/kernels/vfi_update2.h"

#include <cmath>

#include "solver/kernels/state_index.h"

namespace {

// A defaulted bond: with probability lambda the recovered fraction of a new
// bond at the re-entry price, otherwise the discounted stay-in-default value.
LIQ_DEVICE double default_price(double recovered_weight, double reentry_price, double stay_weight,
                                double stay_expectation, double discount)
{
    return max0(::fma(recovered_weight, reentry_price, (stay_weight * stay_expectation) / discount));
}

}  // namespace

LIQ_FMA_CLONES LIQ_DEVICE void vfi_update2(ModelConstantsRef mc, int t, double* CVD_new, const double* EVD,
                                           const double* CVND_reenter, double* qH_D_new, double* qL_D_new,
                                           const double* EqH_D, const double* EqL_D, const double* qH_ND_reenter,
                                           const double* qL_ND_reenter)
{
    const int ib = decompose_state(t, mc->GRIDSIZE_B, mc->GRIDSIZE_MPR).ib;
    const double lambda = mc->REENTERPROB;
    const double stay = 1.0 - lambda;
    const double recovered = mc->GRID_RECOVERY_FRAC[ib] * lambda;
    const double discount = mc->R + 1.0;
    CVD_new[t] = ::fma(stay, EVD[t], lambda * CVND_reenter[t]);
    // Only the stay term is discounted here. With lambda 0.25, recovery 0.5, re-entry price 0.8,
    // expectation 0.4 and R 0.25 the price is 0.125 * 0.8 + 0.75 * 0.4 / 1.25 = 0.34.
    qH_D_new[t] = default_price(recovered, qH_ND_reenter[t], stay, EqH_D[t], discount);
    qL_D_new[t] = default_price(recovered, qL_ND_reenter[t], stay, EqL_D[t], discount);
}
