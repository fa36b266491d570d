#include "solver/kernels/quadrature.h"

#include <cmath>

#include "model/normaldist_mex.h"
#include "platform/batch_math.h"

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
    // The 21-point rule on [-1, 1]: the centre node 0 with weight kCentreWeight
    // and the pairs +-kNode[i] with weight kWeight[i], rounded to 16 decimals.
    const double kCentreWeight = 0.1460811336496904;
    static const double kNode[10] = {
        0.1455618541608951, 0.2880213168024011, 0.4243421202074388, 0.5516188358872198, 0.6671388041974123,
        0.7684399634756779, 0.8533633645833173, 0.9200993341504008, 0.9672268385663063, 0.9937521706203895,
    };
    static const double kWeight[10] = {
        0.1445244039899701, 0.1398873947910732, 0.1322689386333375, 0.1218314160537285, 0.1087972991671484,
        0.0934444234560339, 0.0761001136283793, 0.0571344254268572, 0.0369537897708525, 0.0160172282577743,
    };

    const double mid = (a + b) * 0.5;
    const double half = (b - a) * 0.5;
    // The 21 nodes in the order of the sum: the centre, then -x1, +x1, -x2, ...
    // Their exponentials and powers are independent, so they are evaluated
    // as two batches; each value is the one a single call would give.
    constexpr int kNodes = 21;
    double base[kNodes];
    double exponent[kNodes];
    for (int k = 0; k < kNodes; ++k) {
        const double m = k == 0 ? mid : ::fma(half, (k % 2 == 1 ? -1.0 : 1.0) * kNode[(k - 1) / 2], mid);
        base[k] = m + c;
        exponent[k] = normpdf_exponent(m - mc->MSD_MMEAN, mc->MSD_MSTD);
    }
    double power[kNodes];
    double density_exp[kNodes];
    batch::pow(base, mc->ONE_MINUS_RRA, power, kNodes);
    batch::exp(exponent, density_exp, kNodes);

    double sum = ::fma(kCentreWeight, integrand(mc, density_exp[0], power[0], v), 0.0);
    for (int k = 1; k < kNodes; ++k) sum = ::fma(kWeight[(k - 1) / 2], integrand(mc, density_exp[k], power[k], v), sum);
    return half * sum;
}
