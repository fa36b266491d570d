// The solve driver: checks, device selection, constant upload, allocation,
// the damped iteration loop, the debt policy and the copy-back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "solver/convergence.h"
#include "solver/pass_hook.h"

// One complete solve of the model for a read record. Each buffer holds n =
// nb * ny * nmpr elements. `start` is null for the zero start, or holds the
// seven iterated arrays to start from, indexed by Quantity. `info` receives
// how the loop went. Returns 0, or 1 after printing the reason; a solve that
// the user interrupted returns 0 with info.stop == StopReason::Interrupted and
// the buffers untouched. `hook`, when given, acts between the passes
// (solver/pass_hook.h); `quiet` leaves out the checks' verdict and the
// device line (a strategy's later solves).
int SolveModel(double* CVD, double* CVND, double* qH_ND, double* qL_ND, double* qH_D, double* qL_D, double* defprob,
               double* defthresh, int32_t* idx_bchoice, int& iter, double& err_qH_ND, double& err_qL_ND,
               double& err_qH_D, double& err_qL_D, double& err_defprob, double& err_CVD, double& err_CVND,
               const Parms& parms, int useDevice, bool display, int DisplayInterval, const double* const* start,
               ConvergenceInfo& info, const PassHook* hook = nullptr, bool quiet = false);

// Bytes in units of 2^30 with two decimals (halves away from zero), as the
// memory line of the solve reports them.
double MemoryReportGigabytes(size_t bytes);
