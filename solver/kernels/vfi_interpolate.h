// Fresh good-standing quantities of state t's row at its re-entry debt index.
#pragma once

#include "platform/hostdev.h"
#include "solver/model_constants.h"

LIQ_DEVICE void vfi_interpolate(ModelConstantsRef mc, int t, double* CVND_reenter, double* qH_ND_reenter,
                                double* qL_ND_reenter, const double* CVND_new, const double* qH_ND_new,
                                const double* qL_ND_new);
