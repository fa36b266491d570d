/*
 * Clears the seven iterated arrays at one state, giving a solve zero values, prices and default
 * probabilities.
 */
#include "solver/kernels/init_value_funs.h"

LIQ_DEVICE void initValueFuns(int t, double* CVD, double* CVND, double* qH_ND, double* qL_ND, double* qH_D,
                              double* qL_D, double* defprob)
{
    CVD[t] = 0.0;
    CVND[t] = 0.0;
    qH_ND[t] = 0.0;
    qL_ND[t] = 0.0;
    qH_D[t] = 0.0;
    qL_D[t] = 0.0;
    defprob[t] = 0.0;
}
