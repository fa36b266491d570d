// Bellman step: the borrower's problem in state t. top_choice[t] holds the
// state's best debt choice at the top of the shock range from the previous
// pass (or -1) and receives this pass's.
#pragma once

#include <cstdint>

#include "platform/hostdev.h"
#include "solver/model_constants.h"

LIQ_DEVICE void vfi_iterate(ModelConstantsRef mc, int t, double* VD, double* VND, double* payH_ND, double* payL_ND,
                            double* defprob_now, double* defthresh, const double* CVD, const double* qH_ND,
                            const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                            const double* defprob, int32_t* top_choice);
