// Bounds over blocks of eight debt choices of one row, from which the scans
// of the Bellman step rule out a whole block of choices with one test
// (msd_topdown.cpp).
#pragma once

#include <cmath>

#include "platform/hostdev.h"
#include "solver/model_constants.h"

constexpr int kChoiceBlock = 8;

// Over the choices j of one block: the least and the largest price qH_ND[j],
// the largest continuation CVND[j] and debt grid point GRID_B[j]. q_lo is
// NaN when a price or continuation of the block is NaN: such a block is
// never ruled out.
struct ChoiceBlock {
    double q_lo, q_hi, cv_hi, b_hi;
};

// The whole blocks of a row of nb choices (a shorter last one has none).
LIQ_HD inline int choice_blocks_per_row(int nb) { return nb / kChoiceBlock; }

// At least the cash qH_j (GRID_B_j - b_rem) + income, as rounded, of every
// choice j of the block: GRID_B_j - b_rem <= d = b_hi - b_rem, for qH_j >= 0
// the product grows with the difference and, by the sign of d, with or
// against qH_j, and every rounding is monotone. NaN when a price or
// continuation of the block is NaN or a price is negative.
LIQ_HD inline double block_cash_bound(const ChoiceBlock& cb, double b_rem, double income)
{
    if (!(cb.q_lo >= 0.0)) return NAN;
    const double d = cb.b_hi - b_rem;
    return (d >= 0.0 ? cb.q_hi : cb.q_lo) * d + income;
}

// Writes blocks[u], block u % per_row of row u / per_row of the grid, with
// per_row = choice_blocks_per_row(GRIDSIZE_B); nothing on a grid without
// blocks.
LIQ_DEVICE void choice_block_bounds(ModelConstantsRef mc, int u, const double* qH_ND, const double* CVND,
                                    ChoiceBlock* blocks);
