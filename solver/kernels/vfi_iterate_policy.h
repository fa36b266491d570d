// Debt policy of state t at the mean m shock: 0-based debt index, or -1 when
// no choice is admissible.
#pragma once

#include <cstdint>

#include "platform/hostdev.h"
#include "solver/model_constants.h"

LIQ_DEVICE void vfi_iterate_policy(ModelConstantsRef mc, int t, int32_t* idx_bchoice, const double* qH_ND,
                                   const double* defprob, const double* CVND);
