// Normal distribution functions of a deviation from the mean and a standard
// deviation, with the evaluation order fixed so that host and device agree.
#pragma once

#include "platform/hostdev.h"

// P(X <= d) for X ~ N(0, s^2); s > 0 is not checked.
LIQ_HD double normcdf(double d, double s);

// Density of N(0, s^2) at d; s > 0 is not checked.
LIQ_HD double normpdf(double d, double s);

// The d with normcdf(d, s) = p, for 0 < p <= 0.5 to a few units in the last
// place of d (0 gives -infinity). Above 0.5 it loses the accuracy that 1 - p
// has lost already: invert 1 - p from its own tail and negate instead.
LIQ_HD double norminv(double p, double s);

// The two halves of normpdf around its exponential, for callers that take
// the exponentials of many points at once:
// normpdf(d, s) = normpdf_from_exp(exp(normpdf_exponent(d, s)), s).
LIQ_HD inline double normpdf_exponent(double d, double s) { return (-0.5 * d) * d / (s * s); }

// 1.1283791670955126 is 2/sqrt(pi); dividing by 2s*sqrt(2) then gives
// 1/(s*sqrt(2*pi)) with the rounding the device code reproduces.
LIQ_HD inline double normpdf_from_exp(double e, double s)
{
    return (e * 1.1283791670955126) / ((s + s) * 1.4142135623730951);
}
