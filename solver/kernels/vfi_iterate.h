// Bellman step: the borrower's problem in state t.
#pragma once

#include "platform/hostdev.h"
#include "solver/model_constants.h"

LIQ_DEVICE void vfi_iterate(ModelConstantsRef mc, int t, double* VD, double* VND, double* payH_ND, double* payL_ND,
                            double* defprob_now, double* defthresh, const double* CVD, const double* qH_ND,
                            const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                            const double* defprob);
