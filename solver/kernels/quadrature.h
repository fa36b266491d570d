// Density-weighted value of a debt choice over an interval of the m shock:
// the integrand and its integral by the 21-point Gauss-Legendre rule
// (gauss_legendre21.h).
#pragma once

#include "platform/hostdev.h"
#include "solver/model_constants.h"

// normpdf(m - MSD_MMEAN, MSD_MSTD) * (U_SCALING * (m + c)^ONE_MINUS_RRA + v).
LIQ_DEVICE double CENDupdatefun(ModelConstantsRef mc, double m, double c, double v);

// 21-point Gauss-Legendre approximation of the integral of CENDupdatefun(m, c, v)
// over m from a to b.
LIQ_DEVICE double gauss_legendre_CENDupdate(ModelConstantsRef mc, double a, double b, double c, double v);
