// Normal distribution functions of a deviation from the mean and a standard
// deviation, with the evaluation order fixed so that host and device agree.
#pragma once

#include "platform/hostdev.h"

// P(X <= d) for X ~ N(0, s^2); s > 0 is not checked.
LIQ_HD double normcdf(double d, double s);

// Density of N(0, s^2) at d; s > 0 is not checked.
LIQ_HD double normpdf(double d, double s);
