#include "solver/kernels/threshold_root.h"

#include <cmath>

#include "solver/device_constants.h"

LIQ_DEVICE double m_root_fun(double m, double a, double b, double k)
{
    return ::pow(m + a, ONE_MINUS_RRA) - ::pow(m + b, ONE_MINUS_RRA) + k;
}

LIQ_DEVICE double bisect_zero(double lo, double hi, double a, double b, double k)
{
    if (MAXITERS_BISECT < 1) return (lo + hi) * 0.5;
    // lo only ever moves onto points of the same sign, so f(lo) is needed once.
    // The sign is the sign bit: -0 counts as negative.
    const bool lo_negative = std::signbit(m_root_fun(lo, a, b, k));
    int n = 0;
    do {
        const double mid = (lo + hi) * 0.5;
        if (std::signbit(m_root_fun(mid, a, b, k)) != lo_negative) {
            hi = mid;
        } else {
            lo = mid;
        }
        ++n;
        // A NaN width keeps the loop going, up to the iteration cap.
    } while (!(hi - lo <= ERRTOL_BISECT) && n < MAXITERS_BISECT);
    return (lo + hi) * 0.5;
}
