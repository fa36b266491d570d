// What a reader of the model reports from its prices, shared by the kernels
// that record it and by the moments of a solved model.
#pragma once

#include <cmath>

#include "platform/hostdev.h"

// Annualised spread in basis points of a bond priced at q: 1e4 ((1 + i)^4 -
// (1 + r)^4) with the per-period yield i = (M + (1 - M) z) / q - M at which a
// default-free bond with the same payments is worth q; +infinity where q is
// not positive (toolbox/liquiditySolutionArrays.m forms it the same way).
// M = debt_m, z = debt_z and r are the parameters of the same names.
LIQ_HD inline double annual_spread_bp(double q, double debt_m, double debt_z, double r)
{
    if (q <= 0.0) return INFINITY;
    const double payment = debt_m + (1.0 - debt_m) * debt_z;
    const double yield = payment / q - debt_m;
    return 1e4 * (::pow(1.0 + yield, 4.0) - ::pow(1.0 + r, 4.0));
}
