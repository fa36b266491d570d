// Expectations, new continuation value, default probability and good-standing
// bond prices of state t.
#pragma once

#include "platform/hostdev.h"

LIQ_DEVICE void vfi_update1(int t, const double* P_y, const double* P_mpr, const double* Q_y_mpr_ynext, double* EVD,
                            double* CVND_new, double* qH_ND_new, double* qL_ND_new, double* EqH_D, double* EqL_D,
                            double* defprob_new, const double* VD, const double* VND, const double* payH_ND,
                            const double* payL_ND, const double* defprob_now, const double* qH_D, const double* qL_D);
