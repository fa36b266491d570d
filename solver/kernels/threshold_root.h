// Indifference between two debt choices as a function of the m shock, and the
// bisection that finds the shock where it changes sign.
#pragma once

#include "platform/hostdev.h"

// f(m) = (m + a)^e - (m + b)^e + k with e = ONE_MINUS_RRA.
LIQ_DEVICE double m_root_fun(double m, double a, double b, double k);

// Approximate zero of m_root_fun(., a, b, k) in [lo, hi]: bisection on the
// sign bit, stopped by the bracket width ERRTOL_BISECT or MAXITERS_BISECT
// halvings; returns the midpoint of the last bracket.
LIQ_DEVICE double bisect_zero(double lo, double hi, double a, double b, double k);
