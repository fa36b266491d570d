// What a reader of the model reports from its prices, shared by the kernels
// that record it.
#pragma once

#include <cmath>

#include "platform/hostdev.h"
#include "solver/device_constants.h"

// Annualised spread in basis points of a bond priced at q: 1e4 ((1 + i)^4 -
// (1 + r)^4) with the per-period yield i = (M + (1 - M) z) / q - M at which a
// default-free bond with the same payments is worth q; +infinity where q is
// not positive (examples/liquiditySolutionArrays.m forms it the same way).
LIQ_DEVICE inline double annual_spread_bp(double q)
{
    if (q <= 0.0) return INFINITY;
    const double payment = DEBT_M + (1.0 - DEBT_M) * DEBT_Z;
    const double yield = payment / q - DEBT_M;
    return 1e4 * (::pow(1.0 + yield, 4.0) - ::pow(1.0 + R, 4.0));
}
