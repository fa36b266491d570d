// The value of defaulting in a state, shared by the Bellman step and the
// kernels that replay its sweep.
#pragma once

#include <cmath>

#include "platform/hostdev.h"
#include "solver/device_constants.h"

// u(max(C_LB, y_D)) + BETA * CVD of the state, with one rounding.
LIQ_DEVICE inline double default_value(int iy, double cvd) { return ::fma(BETA, cvd, GRID_U_YD[iy]); }
