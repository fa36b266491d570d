#include "solver/kernels/policy_payoffs.h"

#include "solver/device_constants.h"
#include "solver/kernels/bond_payoffs.h"
#include "solver/kernels/state_index.h"

LIQ_DEVICE void policy_payoffs(int t, const int64_t* offsets, const RepaidInterval* intervals, const double* def_prob,
                               const double* qH_ND, const double* qL_ND, const double* qH_D, const double* qL_D,
                               double* payH_ND, double* payL_ND)
{
    const int row = t - t % GRIDSIZE_B;
    const double high_default = defaulted_value_high(qH_D[t], qL_D[t]);
    const double low_default = defaulted_value_low(qH_D[t], qL_D[t]);
    const int64_t begin = offsets[t];
    const int64_t end = offsets[t + 1];
    // Default at every shock: as the sweep's all-default state, no masses.
    if (begin == end) {
        payH_ND[t] = high_default;
        payL_ND[t] = max0(low_default - HOLDING_COST);
        return;
    }
    const double service = debt_service();
    double sum_h = 0.0;
    double sum_l = 0.0;
    for (int64_t i = begin; i < end; ++i) {
        const RepaidInterval& r = intervals[i];
        const int j = row + r.choice;
        sum_h += r.mass * repaid_value_high(qH_ND[j], qL_ND[j], service);
        sum_l += r.mass * repaid_value_low(qH_ND[j], qL_ND[j], service);
    }
    const double p_default = def_prob[t] * MSD_MMASS;
    sum_h += p_default * high_default;
    sum_l += p_default * low_default;
    payH_ND[t] = state_payoff_high(sum_h);
    payL_ND[t] = state_payoff_low(sum_l);
}
