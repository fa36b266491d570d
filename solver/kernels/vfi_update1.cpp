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
// propagate. The next mpr point is the outer loop, so each next row is read
// `count` states at a time.
LIQ_VECTOR_CLONES LIQ_DEVICE void vfi_update1_mpr_sums(ModelConstantsRef mc, int t, int count, const double* P_mpr,
                                                       MprSums sums, const double* VD, const double* VND,
                                                       const double* payH_ND, const double* payL_ND,
                                                       const double* defprob_now, const double* qH_D,
                                                       const double* qL_D)
{
    const int nmpr = mc->GRIDSIZE_MPR;
    const int nb = mc->GRIDSIZE_B;
    const StateIndex st = decompose_state(t, nb, nmpr);
    const double* mpr_row = P_mpr + st.impr * nmpr;
    double s_vd[kRowRun], s_vnd[kRowRun], s_def[kRowRun], s_payh[kRowRun], s_payl[kRowRun],
        s_hd[kRowRun], s_ld[kRowRun];
    for (int i = 0; i < count; ++i) s_vd[i] = s_vnd[i] = s_def[i] = s_payh[i] = s_payl[i] = s_hd[i] = s_ld[i] = 0.0;
    for (int impr_next = 0; impr_next < nmpr; ++impr_next) {
        const int s = flat_state(st.iy, impr_next, st.ib, nb, nmpr);
        const double w = mpr_row[impr_next];
        for (int i = 0; i < count; ++i) {
            s_vd[i] = ::fma(w, VD[s + i], s_vd[i]);
            s_vnd[i] = ::fma(w, VND[s + i], s_vnd[i]);
            s_def[i] = ::fma(w, defprob_now[s + i], s_def[i]);
            s_payh[i] = ::fma(w, payH_ND[s + i], s_payh[i]);
            s_payl[i] = ::fma(w, payL_ND[s + i], s_payl[i]);
            s_hd[i] = ::fma(w, high_default_value(mc, qH_D[s + i], qL_D[s + i]), s_hd[i]);
            s_ld[i] = ::fma(w, low_default_value(mc, qH_D[s + i], qL_D[s + i]), s_ld[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        sums.VD[t + i] = s_vd[i];
        sums.VND[t + i] = s_vnd[i];
        sums.defprob_now[t + i] = s_def[i];
        sums.payH_ND[t + i] = s_payh[i];
        sums.payL_ND[t + i] = s_payl[i];
        sums.high_default[t + i] = s_hd[i];
        sums.low_default[t + i] = s_ld[i];
    }
}

// Each expectation starts from 0.0 and takes one fma per next TFP point in
// increasing order, the next TFP point the outer loop (as above).
LIQ_VECTOR_CLONES LIQ_DEVICE void vfi_update1(ModelConstantsRef mc, int t, int count, const double* P_y,
                                              const double* Q_y_mpr_ynext, double* EVD, double* CVND_new,
                                              double* qH_ND_new, double* qL_ND_new, double* EqH_D, double* EqL_D,
                                              double* defprob_new, MprSums sums)
{
    const int ny = mc->GRIDSIZE_Y;
    const int nmpr = mc->GRIDSIZE_MPR;
    const int nb = mc->GRIDSIZE_B;
    const StateIndex st = decompose_state(t, nb, nmpr);
    const double* p_row = P_y + st.iy * ny;
    const double* q_row = Q_y_mpr_ynext + (st.iy * nmpr + st.impr) * ny;

    double e_vd[kRowRun], e_vnd[kRowRun], e_def[kRowRun], e_payh[kRowRun], e_payl[kRowRun],
        e_hd[kRowRun], e_ld[kRowRun];
    for (int i = 0; i < count; ++i) e_vd[i] = e_vnd[i] = e_def[i] = e_payh[i] = e_payl[i] = e_hd[i] = e_ld[i] = 0.0;
    for (int iy_next = 0; iy_next < ny; ++iy_next) {
        const int s = flat_state(iy_next, st.impr, st.ib, nb, nmpr);
        const double p = p_row[iy_next];
        const double q = q_row[iy_next];
        for (int i = 0; i < count; ++i) {
            e_vd[i] = ::fma(sums.VD[s + i], p, e_vd[i]);
            e_vnd[i] = ::fma(sums.VND[s + i], p, e_vnd[i]);
            e_def[i] = ::fma(sums.defprob_now[s + i], p, e_def[i]);
            e_payh[i] = ::fma(sums.payH_ND[s + i], q, e_payh[i]);
            e_payl[i] = ::fma(sums.payL_ND[s + i], q, e_payl[i]);
            e_hd[i] = ::fma(sums.high_default[s + i], q, e_hd[i]);
            e_ld[i] = ::fma(sums.low_default[s + i], q, e_ld[i]);
        }
    }

    const double discount = mc->R + 1.0;
    for (int i = 0; i < count; ++i) {
        EVD[t + i] = e_vd[i];
        CVND_new[t + i] = e_vnd[i];
        defprob_new[t + i] = e_def[i];
        qH_ND_new[t + i] = e_payh[i] / discount;
        qL_ND_new[t + i] = e_payl[i] / discount;
        EqH_D[t + i] = e_hd[i];
        EqL_D[t + i] = e_ld[i];
    }
}
