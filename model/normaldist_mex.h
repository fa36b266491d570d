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
