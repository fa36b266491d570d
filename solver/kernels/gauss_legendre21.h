// The 21-point Gauss-Legendre rule on [-1, 1] by which the model integrates
// over an interval of the m shock: the Bellman step (quadrature.h) and the
// moments of a solved model both take its nodes and weights from here.
#pragma once

#include "platform/hostdev.h"

// The centre node 0 with weight centre_weight and the pairs +-node[i] with
// weight weight[i], nodes increasing, rounded to 16 decimals: the kernels
// integrate with exactly these doubles.
struct GaussLegendre21 {
    static constexpr int kPairs = 10;
    double centre_weight;
    double node[kPairs];
    double weight[kPairs];
};

LIQ_HD static inline const GaussLegendre21& gauss_legendre21()
{
    static const GaussLegendre21 rule = {
        0.1460811336496904,
        {0.1455618541608951, 0.2880213168024011, 0.4243421202074388, 0.5516188358872198, 0.6671388041974123,
         0.7684399634756779, 0.8533633645833173, 0.9200993341504008, 0.9672268385663063, 0.9937521706203895},
        {0.1445244039899701, 0.1398873947910732, 0.1322689386333375, 0.1218314160537285, 0.1087972991671484,
         0.0934444234560339, 0.0761001136283793, 0.0571344254268572, 0.0369537897708525, 0.0160172282577743},
    };
    return rule;
}
