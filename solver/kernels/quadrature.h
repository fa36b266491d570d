// Density-weighted value of a debt choice over an interval of the m shock:
// the integrand and its fixed 21-point Gauss-Legendre rule.
#pragma once

#include "platform/hostdev.h"

// normpdf(m - MSD_MMEAN, MSD_MSTD) * (U_SCALING * (m + c)^ONE_MINUS_RRA + v).
LIQ_DEVICE double CENDupdatefun(double m, double c, double v);

// 21-point Gauss-Legendre approximation of the integral of CENDupdatefun(m, c, v)
// over m from a to b.
LIQ_DEVICE double gauss_legendre_CENDupdate(double a, double b, double c, double v);
