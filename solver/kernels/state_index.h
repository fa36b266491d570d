// The flat state index s = ib + nb * (impr + nmpr * iy) (debt fastest, TFP
// slowest) on a grid of nb debt and nmpr mpr points, for the kernels, the
// drivers and the analysis of a solution, and small helpers shared by the
// kernel bodies.
#pragma once

#include "platform/hostdev.h"

struct StateIndex {
    int iy, impr, ib;
};

// The first state of the row of (iy, impr): its debt choices are the states
// state_row(iy, impr, ...) + j, one per debt grid point j.
LIQ_HD inline int state_row(int iy, int impr, int nb, int nmpr) { return nb * (impr + nmpr * iy); }

// The flat index of (iy, impr, ib).
LIQ_HD inline int flat_state(int iy, int impr, int ib, int nb, int nmpr) { return ib + state_row(iy, impr, nb, nmpr); }

// (iy, impr, ib) of the flat index t.
LIQ_HD inline StateIndex decompose_state(int t, int nb, int nmpr)
{
    StateIndex s;
    s.ib = t % nb;
    s.impr = (t / nb) % nmpr;
    s.iy = (t / nb) / nmpr;
    return s;
}

// max(0, x), giving 0 when x is NaN.
LIQ_HD inline double max0(double x) { return x > 0.0 ? x : 0.0; }
