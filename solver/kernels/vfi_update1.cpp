#include "solver/kernels/vfi_update1.h"

#include <cmath>

#include "solver/device_constants.h"
#include "solver/kernels/state_index.h"

namespace {

// A high-valuation holder's bond in default: becomes low-valuation with
// probability PROB_HL.
LIQ_DEVICE inline double high_default_value(double qH_D, double qL_D)
{
    return ::fma(1.0 - PROB_HL, qH_D, PROB_HL * qL_D);
}

// A low-valuation holder's bond in default: reaches the high valuation with
// weight PROB_LH_D and pays the holding cost; never worth less than nothing.
LIQ_DEVICE inline double low_default_value(double qH_D, double qL_D)
{
    return max0(::fma(1.0 - PROB_LH_D, qL_D, PROB_LH_D * qH_D) - HOLDING_COST);
}

}  // namespace

// All seven expectations are over (iy', impr') at the state's debt index, so
// they are accumulated in one pass over the next states. Each keeps its own
// sums in the fixed order (inner over impr' from 0.0, one fma per term; outer
// over iy' from 0.0, one fma per iy'), so both backends agree to the last bit;
// zero-probability states are still visited so non-finite entries propagate.
LIQ_FMA_CLONES LIQ_DEVICE void vfi_update1(int t, const double* P_y, const double* P_mpr, const double* Q_y_mpr_ynext,
                                           double* EVD, double* CVND_new, double* qH_ND_new, double* qL_ND_new,
                                           double* EqH_D, double* EqL_D, double* defprob_new, const double* VD,
                                           const double* VND, const double* payH_ND, const double* payL_ND,
                                           const double* defprob_now, const double* qH_D, const double* qL_D)
{
    const StateIndex st = decompose_state(t);
    const int ny = GRIDSIZE_Y;
    const int nmpr = GRIDSIZE_MPR;
    const int nb = GRIDSIZE_B;
    const double* p_row = P_y + st.iy * ny;
    const double* q_row = Q_y_mpr_ynext + (st.iy * nmpr + st.impr) * ny;
    const double* mpr_row = P_mpr + st.impr * nmpr;

    // Physical expectations of VD, VND, defprob_now; risk-neutral ones of
    // payH_ND, payL_ND and the two default-state bond values.
    double e_vd = 0.0, e_vnd = 0.0, e_def = 0.0, e_payh = 0.0, e_payl = 0.0, e_hd = 0.0, e_ld = 0.0;
    for (int iy_next = 0; iy_next < ny; ++iy_next) {
        double s_vd = 0.0, s_vnd = 0.0, s_def = 0.0, s_payh = 0.0, s_payl = 0.0, s_hd = 0.0, s_ld = 0.0;
        for (int impr_next = 0; impr_next < nmpr; ++impr_next) {
            const int s = st.ib + nb * (impr_next + nmpr * iy_next);
            const double w = mpr_row[impr_next];
            s_vd = ::fma(w, VD[s], s_vd);
            s_vnd = ::fma(w, VND[s], s_vnd);
            s_def = ::fma(w, defprob_now[s], s_def);
            s_payh = ::fma(w, payH_ND[s], s_payh);
            s_payl = ::fma(w, payL_ND[s], s_payl);
            s_hd = ::fma(w, high_default_value(qH_D[s], qL_D[s]), s_hd);
            s_ld = ::fma(w, low_default_value(qH_D[s], qL_D[s]), s_ld);
        }
        const double p = p_row[iy_next];
        const double q = q_row[iy_next];
        e_vd = ::fma(s_vd, p, e_vd);
        e_vnd = ::fma(s_vnd, p, e_vnd);
        e_def = ::fma(s_def, p, e_def);
        e_payh = ::fma(s_payh, q, e_payh);
        e_payl = ::fma(s_payl, q, e_payl);
        e_hd = ::fma(s_hd, q, e_hd);
        e_ld = ::fma(s_ld, q, e_ld);
    }

    const double discount = R + 1.0;
    EVD[t] = e_vd;
    CVND_new[t] = e_vnd;
    defprob_new[t] = e_def;
    qH_ND_new[t] = e_payh / discount;
    qL_ND_new[t] = e_payl / discount;
    EqH_D[t] = e_hd;
    EqL_D[t] = e_ld;
}
