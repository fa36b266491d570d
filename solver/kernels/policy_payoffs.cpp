#include "solver/kernels/policy_payoffs.h"

#include "solver/kernels/bond_payoffs.h"
#include "solver/kernels/state_index.h"

LIQ_DEVICE void policy_payoffs(ModelConstantsRef mc, int t, const int64_t* offsets, const RepaidInterval* intervals,
                               const double* def_prob, const uint8_t* no_choice, const double* qH_ND,
                               const double* qL_ND, const double* qH_D, const double* qL_D, double* payH_ND,
                               double* payL_ND)
{
    const StateIndex st = decompose_state(t, mc->GRIDSIZE_B, mc->GRIDSIZE_MPR);
    const int row = state_row(st.iy, st.impr, mc->GRIDSIZE_B, mc->GRIDSIZE_MPR);
    const double high_default = defaulted_value_high(mc, qH_D[t], qL_D[t]);
    const double low_default = defaulted_value_low(mc, qH_D[t], qL_D[t]);
    // No admissible choice: as the sweep's default everywhere, without the
    // shock's masses. A state that defaults at the top with a choice it
    // could make is valued below as the sweep values it, by the masses.
    if (no_choice[t]) {
        payH_ND[t] = high_default;
        payL_ND[t] = max0(low_default - mc->HOLDING_COST);
        return;
    }
    const double service = debt_service(mc);
    const int64_t begin = offsets[t];
    const int64_t end = offsets[t + 1];
    double sum_h = 0.0;
    double sum_l = 0.0;
    for (int64_t i = begin; i < end; ++i) {
        const RepaidInterval& r = intervals[i];
        const int j = row + r.choice;
        sum_h += r.mass * repaid_value_high(mc, qH_ND[j], qL_ND[j], service);
        sum_l += r.mass * repaid_value_low(mc, qH_ND[j], qL_ND[j], service);
    }
    const double p_default = def_prob[t] * mc->MSD_MMASS;
    sum_h += p_default * high_default;
    sum_l += p_default * low_default;
    payH_ND[t] = state_payoff_high(mc, sum_h);
    payL_ND[t] = state_payoff_low(mc, sum_l);
}
