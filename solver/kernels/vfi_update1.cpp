#include "solver/kernels/vfi_update1.h"

#include <cmath>

#include "solver/kernels/state_index.h"

namespace {

// A high-valuation holder's bond in default: becomes low-valuation with
// probability PROB_HL.
LIQ_DEVICE inline double high_default_value(ModelConstantsRef mc, double qH_D, double qL_D)
{
    return ::fma(1.0 - mc->PROB_HL, qH_D, mc->PROB_HL * qL_D);
}

// A low-valuation holder's bond in default: reaches the high valuation with
// weight PROB_LH_D and pays the holding cost; never worth less than nothing.
LIQ_DEVICE inline double low_default_value(ModelConstantsRef mc, double qH_D, double qL_D)
{
    return max0(::fma(1.0 - mc->PROB_LH_D, qL_D, mc->PROB_LH_D * qH_D) - mc->HOLDING_COST);
}

}  // namespace

// Each sum starts from 0.0 and takes one fma per next mpr point in increasing
// order; zero-probability points are still visited so non-finite entries
// propagate.
LIQ_FMA_CLONES LIQ_DEVICE void vfi_update1_mpr_sums(ModelConstantsRef mc, int t, const double* P_mpr, MprSums sums,
                                                    const double* VD, const double* VND, const double* payH_ND,
                                                    const double* payL_ND, const double* defprob_now,
                                                    const double* qH_D, const double* qL_D)
{
    const int nmpr = mc->GRIDSIZE_MPR;
    const int nb = mc->GRIDSIZE_B;
    const StateIndex st = decompose_state(t, nb, nmpr);
    const double* mpr_row = P_mpr + st.impr * nmpr;
    double s_vd = 0.0, s_vnd = 0.0, s_def = 0.0, s_payh = 0.0, s_payl = 0.0, s_hd = 0.0, s_ld = 0.0;
    for (int impr_next = 0; impr_next < nmpr; ++impr_next) {
        const int s = flat_state(st.iy, impr_next, st.ib, nb, nmpr);
        const double w = mpr_row[impr_next];
        s_vd = ::fma(w, VD[s], s_vd);
        s_vnd = ::fma(w, VND[s], s_vnd);
        s_def = ::fma(w, defprob_now[s], s_def);
        s_payh = ::fma(w, payH_ND[s], s_payh);
        s_payl = ::fma(w, payL_ND[s], s_payl);
        s_hd = ::fma(w, high_default_value(mc, qH_D[s], qL_D[s]), s_hd);
        s_ld = ::fma(w, low_default_value(mc, qH_D[s], qL_D[s]), s_ld);
    }
    sums.VD[t] = s_vd;
    sums.VND[t] = s_vnd;
    sums.defprob_now[t] = s_def;
    sums.payH_ND[t] = s_payh;
    sums.payL_ND[t] = s_payl;
    sums.high_default[t] = s_hd;
    sums.low_default[t] = s_ld;
}

// Each expectation starts from 0.0 and takes one fma per next TFP point in
// increasing order.
LIQ_FMA_CLONES LIQ_DEVICE void vfi_update1(ModelConstantsRef mc, int t, const double* P_y, const double* Q_y_mpr_ynext,
                                           double* EVD, double* CVND_new, double* qH_ND_new, double* qL_ND_new,
                                           double* EqH_D, double* EqL_D, double* defprob_new, MprSums sums)
{
    const int ny = mc->GRIDSIZE_Y;
    const int nmpr = mc->GRIDSIZE_MPR;
    const int nb = mc->GRIDSIZE_B;
    const StateIndex st = decompose_state(t, nb, nmpr);
    const double* p_row = P_y + st.iy * ny;
    const double* q_row = Q_y_mpr_ynext + (st.iy * nmpr + st.impr) * ny;

    double e_vd = 0.0, e_vnd = 0.0, e_def = 0.0, e_payh = 0.0, e_payl = 0.0, e_hd = 0.0, e_ld = 0.0;
    for (int iy_next = 0; iy_next < ny; ++iy_next) {
        const int s = flat_state(iy_next, st.impr, st.ib, nb, nmpr);
        const double p = p_row[iy_next];
        const double q = q_row[iy_next];
        e_vd = ::fma(sums.VD[s], p, e_vd);
        e_vnd = ::fma(sums.VND[s], p, e_vnd);
        e_def = ::fma(sums.defprob_now[s], p, e_def);
        e_payh = ::fma(sums.payH_ND[s], q, e_payh);
        e_payl = ::fma(sums.payL_ND[s], q, e_payl);
        e_hd = ::fma(sums.high_default[s], q, e_hd);
        e_ld = ::fma(sums.low_default[s], q, e_ld);
    }

    const double discount = mc->R + 1.0;
    EVD[t] = e_vd;
    CVND_new[t] = e_vnd;
    defprob_new[t] = e_def;
    qH_ND_new[t] = e_payh / discount;
    qL_ND_new[t] = e_payl / discount;
    EqH_D[t] = e_hd;
    EqL_D[t] = e_ld;
}
