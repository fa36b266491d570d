// The flat state index s = ib + nb * (impr + nmpr * iy) (debt fastest, TFP
// slowest) and small helpers shared by the kernel bodies.
#pragma once

#include "platform/hostdev.h"
#include "solver/device_constants.h"

struct StateIndex {
    int iy, impr, ib;
};

// Recovers (iy, impr, ib) from a flat index t with the grid sizes of the
// constant block.
LIQ_DEVICE inline StateIndex decompose_state(int t)
{
    StateIndex s;
    s.ib = t % GRIDSIZE_B;
    s.impr = (t / GRIDSIZE_B) % GRIDSIZE_MPR;
    s.iy = (t / GRIDSIZE_B) / GRIDSIZE_MPR;
    return s;
}

// max(0, x), giving 0 when x is NaN.
LIQ_HD inline double max0(double x) { return x > 0.0 ? x : 0.0; }
