// Zero starting values of the seven iterated arrays at state t.
#pragma once

#include "platform/hostdev.h"

LIQ_DEVICE void initValueFuns(int t, double* CVD, double* CVND, double* qH_ND, double* qL_ND, double* qH_D,
                              double* qL_D, double* defprob);
