#include "solver/kernels/vfi_iterate_policy.h"

#include <cmath>

#include "platform/batch_math.h"

#include "solver/kernels/state_index.h"

LIQ_FMA_CLONES LIQ_DEVICE void vfi_iterate_policy(ModelConstantsRef mc, int t, int32_t* idx_bchoice,
                                                  const double* qH_ND, const double* defprob, const double* CVND)
{
    const int nb = mc->GRIDSIZE_B;
    const int nmpr = mc->GRIDSIZE_MPR;
    const StateIndex st = decompose_state(t, nb, nmpr);
    const int row = state_row(st.iy, st.impr, nb, nmpr);
    const double b = mc->GRID_B[st.ib];
    const double cash = mc->GRID_Y_ND[st.iy] - b * ::fma(1.0 - mc->DEBT_M, mc->DEBT_Z, mc->DEBT_M);
    const double keep = (1.0 - mc->DEBT_M) * b;

    // have_best makes the first admissible candidate the best even when its
    // value is -infinity, so the consumption tie-break never reads an unset
    // value; NaN values fail every comparison and are never chosen. The
    // powers of each block of choices are one batch.
    bool have_best = false;
    double best = -INFINITY;
    double best_consumption = 0.0;
    int32_t choice = -1;
    for (int first = 0; first < nb; first += batch::kMaxBatch) {
        const int last = nb - first < batch::kMaxBatch ? nb : first + batch::kMaxBatch;
        double c1[batch::kMaxBatch], c0[batch::kMaxBatch], power[batch::kMaxBatch];
        int32_t which[batch::kMaxBatch];
        int admissible = 0;
        for (int next = first; next < last; ++next) {
            const double b_next = mc->GRID_B[next];
            const double p = defprob[row + next];
            const double c = ::fma(qH_ND[row + next], b_next - keep, cash);
            const double m_top = mc->MSD_MMEAN + c;
            if (!(m_top >= mc->C_LB)) continue;
            // The cap binds only on issuing beyond the non-maturing stock; a
            // NaN probability counts as above the cap.
            if (b_next > keep && !(p <= mc->MAX_DEF_PROB)) continue;
            c1[admissible] = m_top;
            c0[admissible] = c;
            which[admissible] = next;
            ++admissible;
        }
        batch::pow(c1, mc->ONE_MINUS_RRA, power, admissible);
        for (int i = 0; i < admissible; ++i) {
            const double v = ::fma(mc->BETA, CVND[row + which[i]], mc->U_SCALING * power[i]);
            if (v > best || (v == best && (!have_best || c0[i] < best_consumption))) {
                have_best = true;
                best = v;
                best_consumption = c0[i];
                choice = which[i];
            }
        }
    }
    idx_bchoice[t] = choice;
}
