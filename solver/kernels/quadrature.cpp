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
    constexpr int kPairs = GaussLegendre21::kPairs;
    constexpr int kNodes = 2 * kPairs + 1;
    const double mid = (a + b) * 0.5;
    const double half = (b - a) * 0.5;
    // The nodes as the centre, then -x1 ... -x10, then +x1 ... +x10, so that
    // each step below is one loop over independent values (vector units on
    // the CPU, the divisions included); the exponentials and powers are two
    // batches, each value the one a single call would give.
    double base[kNodes];
    double exponent[kNodes];
    base[0] = mid + c;
    exponent[0] = normpdf_exponent(mid - mc->MSD_MMEAN, mc->MSD_MSTD);
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? -1.0 : 1.0;
        for (int i = 0; i < kPairs; ++i) {
            const double m = ::fma(half, sign * rule.node[i], mid);
            base[1 + side * kPairs + i] = m + c;
            exponent[1 + side * kPairs + i] = normpdf_exponent(m - mc->MSD_MMEAN, mc->MSD_MSTD);
        }
    }
    double power[kNodes];
    double density_exp[kNodes];
    batch::pow(base, mc->ONE_MINUS_RRA, power, kNodes);
    batch::exp(exponent, density_exp, kNodes);
    double value[kNodes];
    for (int k = 0; k < kNodes; ++k) value[k] = integrand(mc, density_exp[k], power[k], v);

    // The sum in the rule's order: the centre, then -x1, +x1, -x2, ...
    double sum = ::fma(rule.centre_weight, value[0], 0.0);
    for (int i = 0; i < kPairs; ++i) {
        sum = ::fma(rule.weight[i], value[1 + i], sum);
        sum = ::fma(rule.weight[i], value[1 + kPairs + i], sum);
    }
    return half * sum;
}
