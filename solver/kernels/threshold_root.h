// Indifference between two debt choices as a function of the m shock, and the
// bisection that finds the shock where it changes sign.
#pragma once

#include "platform/hostdev.h"
#include "solver/model_constants.h"

// f(m) = (m + a)^e - (m + b)^e + k with e = ONE_MINUS_RRA.
LIQ_DEVICE double m_root_fun(ModelConstantsRef mc, double m, double a, double b, double k);

// Approximate zero of m_root_fun(., a, b, k) in [lo, hi]: bisection on the
// sign bit, stopped by the bracket width ERRTOL_BISECT or MAXITERS_BISECT
// halvings; returns the midpoint of the last bracket.
LIQ_DEVICE double bisect_zero(ModelConstantsRef mc, double lo, double hi, double a, double b, double k);

// The end of a bisection: its result, the midpoint of the last bracket, and
// the lower end of that bracket.
struct BisectionEnd {
    double root;
    double last_lo;
};

// bisect_zero for a caller that has the two powers of m_root_fun at lo,
// pa_lo = pow(lo + a, ONE_MINUS_RRA) and pb_lo = pow(lo + b, ONE_MINUS_RRA);
// the same halvings and the same result.
LIQ_DEVICE BisectionEnd bisect_zero_from(ModelConstantsRef mc, double lo, double hi, double a, double b, double k,
                                         double pa_lo, double pb_lo);

// True when the bisection of m_root_fun(., a, b, k) on [lo, hi] (powers at lo
// pa_lo, pb_lo as above) provably ends at or below q, where q > lo is the
// lower end of the last bracket of another bisection on the same [lo, hi],
// and pa_q = pow(q + a, ONE_MINUS_RRA), pb_q = pow(q + b, ONE_MINUS_RRA).
// False when that cannot be shown.
LIQ_DEVICE bool bisection_ends_by(ModelConstantsRef mc, double q, double lo, double hi, double a, double b, double k,
                                  double pa_lo, double pb_lo, double pa_q, double pb_q);
