/*
 * Records map values and residuals, sums their dot products by chunk, and mixes the next iterate.
 * Recording comes first, because the other two read the history it updates.
 */
#include "solver/kernels/anderson_step.h"

#include "solver/convergence.h"

LIQ_HD void anderson_record(int i, int n, IteratedArrays it, AndersonColumns h, int slot)
{
    const double g = it.q[i / n][i % n];
    const double f = g - h.x[i];
    // The differences need the previous g and f, so they precede the overwrites below.
    if (slot >= 0) {
        h.dG[slot][i] = g - h.g[i];
        h.dF[slot][i] = f - h.f[i];
    }
    h.g[i] = g;
    h.f[i] = f;
}

LIQ_HD void anderson_dots(int c, int chunk, int N, AndersonColumns h, int columns, int slot, double* out)
{
    const int begin = c * chunk;
    // With N = 10 and chunk = 4, chunk 2 covers items 8 and 9.
    const int end = N - begin < chunk ? N : begin + chunk;
    double* o = out + static_cast<long>(c) * (2 * columns + 1);
    for (int k = 0; k < 2 * columns + 1; ++k) o[k] = 0;
    const double* fresh = columns > 0 ? h.dF[slot] : nullptr;
    for (int i = begin; i < end; ++i) {
        for (int j = 0; j < columns; ++j) {
            o[j] += h.dF[j][i] * fresh[i];
            o[columns + j] += h.dF[j][i] * h.f[i];
        }
        o[2 * columns] += h.f[i] * h.f[i];
    }
}

LIQ_HD void anderson_mix(int i, int n, IteratedArrays it, AndersonColumns h, int columns, AndersonGamma gamma)
{
    double x = h.g[i];
    for (int j = 0; j < columns; ++j) x -= gamma.v[j] * h.dG[j][i];
    // Both comparisons are false for NaN, which therefore passes through unclamped.
    if (i / n == kDefprob) x = x < 0 ? 0 : (x > 1 ? 1 : x);
    h.x[i] = x;
    it.q[i / n][i % n] = x;
}
