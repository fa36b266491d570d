// Bounds over blocks of eight debt choices of one row, from which the scans
// of the Bellman step rule out a whole block of choices with one test
// (msd_topdown.cpp).
#pragma once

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

// Writes blocks[u], block u % per_row of row u / per_row of the grid, with
// per_row = choice_blocks_per_row(GRIDSIZE_B); nothing on a grid without
// blocks.
LIQ_DEVICE void choice_block_bounds(ModelConstantsRef mc, int u, const double* qH_ND, const double* CVND,
                                    ChoiceBlock* blocks);
