// Normal distribution functions shared by the host units and the device
// kernels. The bodies use only erf and exp so that nvcc compiles the same
// code for the device.
#include "model/normaldist_mex.h"

#include <cmath>

LIQ_HD double normcdf(double d, double s)
{
    return (erf(d / (s * 1.4142135623730951)) + 1) * 0.5;
}

LIQ_HD double normpdf(double d, double s) { return normpdf_from_exp(exp(normpdf_exponent(d, s)), s); }
