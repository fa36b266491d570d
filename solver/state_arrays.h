// Every device array of one solve: 26 state arrays, the seven inner sums of
// the expectations, the three transition matrices and the debt policy,
// released together when the record goes away.
#pragma once

#include <cstdint>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/device_runtime.h"

struct StateArrays {
    // State arrays, in allocation order.
    device::Array<double> defprob, defprob_new, defprob_now, defthresh, CVD, CVND, qH_ND, qL_ND, qH_D, qL_D, VD, VND,
        payH_ND, payL_ND, EVD, CVND_new, qH_ND_new, qL_ND_new, EqH_D, EqL_D, CVND_reenter, qH_ND_reenter,
        qL_ND_reenter, CVD_new, qH_D_new, qL_D_new;
    // Sums over the next mpr point (vfi_update1.h), scratch of one pass.
    device::Array<double> sum_VD, sum_VND, sum_defprob_now, sum_payH_ND, sum_payL_ND, sum_high_default,
        sum_low_default;
    device::Array<double> P_y, P_mpr, Q_y_mpr_ynext;
    device::Array<int32_t> idx_bchoice;
    // Each state's best debt choice at the top of the shock range in the last
    // pass (-1 before the first), where the next pass's search starts.
    device::Array<int32_t> top_choice;
};

// Allocates every array in order and copies the record's transition matrices
// in; returns 1 after the first failure (the arrays allocated so far are
// released with the record).
int AllocateStateArrays(StateArrays& a, const Parms& parms);
