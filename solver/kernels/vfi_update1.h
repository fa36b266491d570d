// Expectations, new continuation value, default probability and good-standing
// bond prices, in two per-state kernels: the sums over the next mpr point,
// which do not depend on the current TFP point, and then the sums over the
// next TFP point. A pass so costs n * (nmpr + ny) terms per quantity instead
// of n * nmpr * ny, with every sum formed exactly as in one double loop.
#pragma once

#include "platform/hostdev.h"
#include "solver/model_constants.h"

// The seven inner sums, one array of n each. Entry t = (iy', impr, ib) holds
// S_X(iy') = sum over impr' of P_mpr[impr * nmpr + impr'] * X[iy', impr', ib]
// for the expectation of X taken in a state with mpr point impr and debt ib.
struct MprSums {
    double* VD;
    double* VND;
    double* defprob_now;
    double* payH_ND;
    double* payL_ND;
    double* high_default;  // X = (1 - PROB_HL) qH_D + PROB_HL qL_D
    double* low_default;   // X = max(0, (1 - PROB_LH_D) qL_D + PROB_LH_D qH_D - HOLDING_COST)
};

// Both kernels take a run of `count` states t .. t + count - 1 of one (TFP,
// mpr) row, count at most kRowRun (platform/hostdev.h): the CUDA backend
// runs one state per thread (count 1); the CPU backend runs runs of 64
// states (device::rows), which read each next row 512 bytes at a time
// instead of one state per row at a stride of nb (or nb * nmpr) doubles, a
// multiple of 4 KiB on some grids, where the reads of neighbouring states
// evict each other. Every state's sums are the same whatever the run.

// Inner sums at index t (read as (iy', impr, ib)).
LIQ_DEVICE void vfi_update1_mpr_sums(ModelConstantsRef mc, int t, int count, const double* P_mpr, MprSums sums,
                                     const double* VD, const double* VND, const double* payH_ND,
                                     const double* payL_ND, const double* defprob_now, const double* qH_D,
                                     const double* qL_D);

// Expectations of state t from the inner sums: physical (P_y) for EVD,
// CVND_new, defprob_new; risk-neutral (Q_y_mpr_ynext) for the rest, the
// good-standing prices discounted by 1 + R.
LIQ_DEVICE void vfi_update1(ModelConstantsRef mc, int t, int count, const double* P_y, const double* Q_y_mpr_ynext,
                            double* EVD, double* CVND_new, double* qH_ND_new, double* qL_ND_new, double* EqH_D,
                            double* EqL_D, double* defprob_new, MprSums sums);
