/*
 * Condenses each whole block of a row's choices into the extremes that block_cash_bound and the
 * scans test.
 */
#include "solver/kernels/choice_blocks.h"

#include <cmath>

LIQ_DEVICE void choice_block_bounds(ModelConstantsRef mc, int u, const double* qH_ND, const double* CVND,
                                    ChoiceBlock* blocks)
{
    const int nb = mc->GRIDSIZE_B;
    const int per_row = choice_blocks_per_row(nb);
    if (per_row == 0) return;  // the one item of a launch on a grid without blocks
    // With nb = 20 there are 2 blocks per row, so u = 3 gives j0 = 8 and first = 28.
    const int j0 = (u % per_row) * kChoiceBlock;
    const int first = (u / per_row) * nb + j0;
    ChoiceBlock b{qH_ND[first], qH_ND[first], CVND[first], mc->GRID_B[j0]};
    bool nan = false;
    for (int i = 0; i < kChoiceBlock; ++i) {
        const double q = qH_ND[first + i];
        const double cv = CVND[first + i];
        // The comparisons below can pass over a NaN, so it is remembered separately.
        nan |= std::isnan(q) | std::isnan(cv);
        b.q_lo = q < b.q_lo ? q : b.q_lo;
        b.q_hi = q > b.q_hi ? q : b.q_hi;
        b.cv_hi = cv > b.cv_hi ? cv : b.cv_hi;
        b.b_hi = mc->GRID_B[j0 + i] > b.b_hi ? mc->GRID_B[j0 + i] : b.b_hi;
    }
    if (nan) b.q_lo = NAN;
    blocks[u] = b;
}
