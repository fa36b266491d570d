#include "solver/kernels/quadrature.h"

#include <cmath>

#include "model/normaldist_mex.h"
#include "solver/device_constants.h"

LIQ_DEVICE double CENDupdatefun(double m, double c, double v)
{
    return normpdf(m - MSD_MMEAN, MSD_MSTD) * ::fma(U_SCALING, ::pow(m + c, ONE_MINUS_RRA), v);
}

LIQ_FMA_CLONES LIQ_DEVICE double gauss_legendre_CENDupdate(double a, double b, double c, double v)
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
    double sum = ::fma(kCentreWeight, CENDupdatefun(mid, c, v), 0.0);
    for (int i = 0; i < 10; ++i) {
        sum = ::fma(kWeight[i], CENDupdatefun(::fma(half, -kNode[i], mid), c, v), sum);
        sum = ::fma(kWeight[i], CENDupdatefun(::fma(half, kNode[i], mid), c, v), sum);
    }
    return half * sum;
}
