#include "solver/kernels/quadrature.h"

#include <cmath>

#include "model/normaldist_mex.h"
#include "platform/batch_math.h"
#include "solver/kernels/gauss_legendre21.h"

namespace {

// The integrand from the exponential of its density and its power.
LIQ_DEVICE inline double integrand(ModelConstantsRef mc, double density_exp, double power, double v)
{
    return normpdf_from_exp(density_exp, mc->MSD_MSTD) * ::fma(mc->U_SCALING, power, v);
}

}  // namespace

LIQ_DEVICE double CENDupdatefun(ModelConstantsRef mc, double m, double c, double v)
{
    return integrand(mc, ::exp(normpdf_exponent(m - mc->MSD_MMEAN, mc->MSD_MSTD)), ::pow(m + c, mc->ONE_MINUS_RRA), v);
}

LIQ_FMA_CLONES LIQ_DEVICE double gauss_legendre_CENDupdate(ModelConstantsRef mc, double a, double b, double c, double v)
{
    const GaussLegendre21& rule = gauss_legendre21();
    const double mid = (a + b) * 0.5;
    const double half = (b - a) * 0.5;
    // The 21 nodes in the order of the sum: the centre, then -x1, +x1, -x2, ...
    // Their exponentials and powers are independent, so they are evaluated
    // as two batches; each value is the one a single call would give.
    constexpr int kNodes = 21;
    double base[kNodes];
    double exponent[kNodes];
    for (int k = 0; k < kNodes; ++k) {
        const double m = k == 0 ? mid : ::fma(half, (k % 2 == 1 ? -1.0 : 1.0) * rule.node[(k - 1) / 2], mid);
        base[k] = m + c;
        exponent[k] = normpdf_exponent(m - mc->MSD_MMEAN, mc->MSD_MSTD);
    }
    double power[kNodes];
    double density_exp[kNodes];
    batch::pow(base, mc->ONE_MINUS_RRA, power, kNodes);
    batch::exp(exponent, density_exp, kNodes);

    double sum = ::fma(rule.centre_weight, integrand(mc, density_exp[0], power[0], v), 0.0);
    for (int k = 1; k < kNodes; ++k)
        sum = ::fma(rule.weight[(k - 1) / 2], integrand(mc, density_exp[k], power[k], v), sum);
    return half * sum;
}
