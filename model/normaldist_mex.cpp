// Normal distribution functions shared by the host units and the device
// kernels. The bodies use only erf and exp so that nvcc compiles the same
// code for the device.
#include "model/normaldist_mex.h"

#include <cmath>

LIQ_HD double normcdf(double d, double s)
{
    return (erf(d / (s * 1.4142135623730951)) + 1) * 0.5;
}

// 1.1283791670955126 is 2/sqrt(pi); dividing by 2s*sqrt(2) then gives
// 1/(s*sqrt(2*pi)) with the rounding the device code reproduces.
LIQ_HD double normpdf(double d, double s)
{
    return (exp((-0.5 * d) * d / (s * s)) * 1.1283791670955126) / ((s + s) * 1.4142135623730951);
}
