#include "solver/kernels/vfi_update1.h"

#include <cmath>

#include "solver/device_constants.h"
#include "solver/kernels/state_index.h"

namespace {

// The per-next-state quantity whose expectation is taken, read at flat index s.
struct ArrayEntry {
    const double* values;
    LIQ_DEVICE double operator()(int s) const { return values[s]; }
};

// A high-valuation holder's bond in default: becomes low-valuation with
// probability PROB_HL.
struct HighDefaultValue {
    const double* qH_D;
    const double* qL_D;
    LIQ_DEVICE double operator()(int s) const { return ::fma(1.0 - PROB_HL, qH_D[s], PROB_HL * qL_D[s]); }
};

// A low-valuation holder's bond in default: reaches the high valuation with
// weight PROB_LH_D and pays the holding cost; never worth less than nothing.
struct LowDefaultValue {
    const double* qH_D;
    const double* qL_D;
    LIQ_DEVICE double operator()(int s) const
    {
        return max0(::fma(1.0 - PROB_LH_D, qL_D[s], PROB_LH_D * qH_D[s]) - HOLDING_COST);
    }
};

// Expectation over (iy', impr') at debt index ib, with TFP probabilities
// tfp_row[iy'] and mpr probabilities mpr_row[impr']. The summation order is
// fixed so that both backends agree to the last bit; zero-probability states
// are still visited so non-finite entries propagate.
template <class Entry>
LIQ_DEVICE double expectation(const double* tfp_row, const double* mpr_row, int ib, Entry entry)
{
    const int ny = GRIDSIZE_Y;
    const int nmpr = GRIDSIZE_MPR;
    const int nb = GRIDSIZE_B;
    double total = 0.0;
    for (int iy_next = 0; iy_next < ny; ++iy_next) {
        double inner = 0.0;
        for (int impr_next = 0; impr_next < nmpr; ++impr_next) {
            inner = ::fma(mpr_row[impr_next], entry(ib + nb * (impr_next + nmpr * iy_next)), inner);
        }
        total = ::fma(inner, tfp_row[iy_next], total);
    }
    return total;
}

}  // namespace

LIQ_FMA_CLONES LIQ_DEVICE void vfi_update1(int t, const double* P_y, const double* P_mpr, const double* Q_y_mpr_ynext, double* EVD,
                            double* CVND_new, double* qH_ND_new, double* qL_ND_new, double* EqH_D, double* EqL_D,
                            double* defprob_new, const double* VD, const double* VND, const double* payH_ND,
                            const double* payL_ND, const double* defprob_now, const double* qH_D, const double* qL_D)
{
    const StateIndex st = decompose_state(t);
    if (st.iy >= GRIDSIZE_Y) return;
    const int ny = GRIDSIZE_Y;
    const int nmpr = GRIDSIZE_MPR;
    const double* p_row = P_y + st.iy * ny;
    const double* q_row = Q_y_mpr_ynext + (st.iy * nmpr + st.impr) * ny;
    const double* mpr_row = P_mpr + st.impr * nmpr;
    const double discount = R + 1.0;

    EVD[t] = expectation(p_row, mpr_row, st.ib, ArrayEntry{VD});
    CVND_new[t] = expectation(p_row, mpr_row, st.ib, ArrayEntry{VND});
    defprob_new[t] = expectation(p_row, mpr_row, st.ib, ArrayEntry{defprob_now});
    qH_ND_new[t] = expectation(q_row, mpr_row, st.ib, ArrayEntry{payH_ND}) / discount;
    qL_ND_new[t] = expectation(q_row, mpr_row, st.ib, ArrayEntry{payL_ND}) / discount;
    EqH_D[t] = expectation(q_row, mpr_row, st.ib, HighDefaultValue{qH_D, qL_D});
    EqL_D[t] = expectation(q_row, mpr_row, st.ib, LowDefaultValue{qH_D, qL_D});
}
