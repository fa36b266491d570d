// Normal distribution functions shared by the host units and the device
// kernels. The bodies use only the math functions nvcc's device library has
// (erf, erfc, exp, log, sqrt), so that it compiles the same code for the
// device.
#include "model/normaldist_mex.h"

#include <cmath>

LIQ_HD double normcdf(double d, double s)
{
    return (erf(d / (s * 1.4142135623730951)) + 1) * 0.5;
}

LIQ_HD double normpdf(double d, double s) { return normpdf_from_exp(exp(normpdf_exponent(d, s)), s); }

// A rational approximation of relative error below 1.2e-9 in three pieces,
// refined by one step of Halley's method on erfc, which keeps full relative
// accuracy in the lower tail.
LIQ_HD double norminv(double p, double s)
{
    if (!(p > 0.0)) return p == 0.0 ? -INFINITY : NAN;
    if (!(p < 1.0)) return p == 1.0 ? INFINITY : NAN;
    const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                        1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                        6.680131188771972e+01,  -1.328068155288572e+01};
    const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                        -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                        3.754408661907416e+00};
    const double tail = 0.02425;
    double x;
    if (p < tail || p > 1.0 - tail) {
        const double q = sqrt(-2.0 * log(p < tail ? p : 1.0 - p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
        if (p > tail) x = -x;
    } else {
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    }
    // e = Phi(x) - p; u = e / phi(x); x -= u / (1 + x u / 2).
    const double e = 0.5 * erfc(-x * 0.7071067811865476) - p;
    const double u = e * 2.5066282746310002 * exp(0.5 * x * x);
    const double step = u / (1.0 + 0.5 * x * u);
    if (step == step && step - step == 0.0) x -= step;
    return x * s;
}
