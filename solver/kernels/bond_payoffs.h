// What one unit of the bond is worth to its holder this period, before the
// expectations over next period: the formulas of the Bellman step's sweep,
// shared with the payoffs of a policy held fixed (policy_payoffs).
#pragma once

#include "platform/hostdev.h"
#include "solver/kernels/state_index.h"
#include "solver/model_constants.h"

// The payment of one unit repaid: the maturing fraction and the coupon.
LIQ_DEVICE inline double debt_service(ModelConstantsRef mc) { return (1.0 - mc->DEBT_M) * mc->DEBT_Z + mc->DEBT_M; }

// A unit repaid, to a high-valuation holder: the payment and the 1 - M units
// left, valued at qL after a liquidity shock and at qH otherwise.
LIQ_DEVICE inline double repaid_value_high(ModelConstantsRef mc, double qH, double qL, double service)
{
    return (1.0 - mc->DEBT_M) * ((1.0 - mc->PROB_HL) * qH + mc->PROB_HL * qL) + service;
}

// The same to a low-valuation holder, who reaches the high valuation with
// weight PROB_LH_ND.
LIQ_DEVICE inline double repaid_value_low(ModelConstantsRef mc, double qH, double qL, double service)
{
    return (1.0 - mc->DEBT_M) * ((1.0 - mc->PROB_LH_ND) * qL + mc->PROB_LH_ND * qH) + service;
}

// A unit defaulted on, valued at the prices in default of the state.
LIQ_DEVICE inline double defaulted_value_high(ModelConstantsRef mc, double qH_D, double qL_D)
{
    return (1.0 - mc->PROB_HL) * qH_D + mc->PROB_HL * qL_D;
}
LIQ_DEVICE inline double defaulted_value_low(ModelConstantsRef mc, double qH_D, double qL_D)
{
    return (1.0 - mc->PROB_LH_D) * qL_D + mc->PROB_LH_D * qH_D;
}

// The payoffs of a state from the sums of the values above weighted by the
// normal masses of the shock's intervals (together MSD_MMASS): the holding
// cost subtracted once from the low-valuation sum, each floored at 0.
LIQ_DEVICE inline double state_payoff_high(ModelConstantsRef mc, double sum_high)
{
    return max0(sum_high) / mc->MSD_MMASS;
}
LIQ_DEVICE inline double state_payoff_low(ModelConstantsRef mc, double sum_low)
{
    return max0(sum_low - mc->HOLDING_COST) / mc->MSD_MMASS;
}
