// The value of defaulting in a state, shared by the Bellman step and the
// kernels that replay its sweep.
#pragma once

#include <cmath>

#include "platform/hostdev.h"
#include "solver/model_constants.h"

// u(max(C_LB, y_D)) + BETA * CVD of the state, with one rounding.
LIQ_DEVICE inline double default_value(ModelConstantsRef mc, int iy, double cvd)
{
    return ::fma(mc->BETA, cvd, mc->GRID_U_YD[iy]);
}
