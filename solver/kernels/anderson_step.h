// The per-item arithmetic of an Anderson-accelerated step over the seven
// iterated arrays, taken as one vector of N = 7 n items (item i is state
// i % n of quantity i / n, in Quantity order). The strategy that drives it
// is solver/strategies/anderson.h.
#pragma once

#include "platform/hostdev.h"

constexpr int kAndersonMaxMemory = 8;

// The seven iterated device arrays, indexed by Quantity.
struct IteratedArrays {
    double* q[7];
};

// The history of the step: the last mixed point x, the last map value g and
// residual f = g - x, and up to kAndersonMaxMemory columns of differences of
// successive map values (dG) and residuals (dF), each N items.
struct AndersonColumns {
    double* x;
    double* g;
    double* f;
    double* dG[kAndersonMaxMemory];
    double* dF[kAndersonMaxMemory];
};

// Records the map value at item i from the iterated arrays: with `slot` >= 0
// the differences to the previous map value and residual go to column slot.
LIQ_HD void anderson_record(int i, int n, IteratedArrays it, AndersonColumns h, int slot);

// The mixing coefficients of one step.
struct AndersonGamma {
    double v[kAndersonMaxMemory];
};

// Chunk c of the dot products (chunks of `chunk` items, the last one
// shorter): for each of the `columns` columns j, dF_j . dF_slot and
// dF_j . f, and f . f, added in item order into out[c * (2 columns + 1) ...].
LIQ_HD void anderson_dots(int c, int chunk, int N, AndersonColumns h, int columns, int slot, double* out);

// The mixed point x = g - sum_j gamma_j dG_j at item i, written to x and to
// the iterated arrays; a default probability is kept within [0, 1].
LIQ_HD void anderson_mix(int i, int n, IteratedArrays it, AndersonColumns h, int columns, AndersonGamma gamma);
