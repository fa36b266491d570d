// Fresh continuation value and bond prices in default of state t, with
// re-entry at written-down debt.
#pragma once

#include "platform/hostdev.h"
#include "solver/model_constants.h"

LIQ_DEVICE void vfi_update2(ModelConstantsRef mc, int t, double* CVD_new, const double* EVD, const double* CVND_reenter,
                            double* qH_D_new, double* qL_D_new, const double* EqH_D, const double* EqL_D,
                            const double* qH_ND_reenter, const double* qL_ND_reenter);
