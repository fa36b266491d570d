/*
 * Damps one state's update and keeps the undamped change.
 */
#include "solver/kernels/update_compute_errors.h"

#include <cmath>

LIQ_FMA_CLONES LIQ_DEVICE void update_compute_errors(int t, double* old_values, double* new_values, double weight_old)
{
    // Both are read before either array is overwritten.
    const double a = old_values[t];
    const double b = new_values[t];
    old_values[t] = ::fma(a, weight_old, (1.0 - weight_old) * b);
    new_values[t] = ::fabs(a - b);
}
