// The damping portfolio: the schedules the robust strategy solves p with
// from zero, in this order, when p's own plain solve does not end at a fixed
// point. Each changes only the weights on the old values; the damped map has
// the same fixed points whatever the weights, so a schedule's result that a
// plain solve of p itself confirms within two passes is a solution of p.
//
// A schedule is written on p's two regimes (the first until
// UpdateRegimeIter, then the second): `V` and `Q` are the second regime's
// weights on the old value functions and on the old prices and default
// probabilities (the two always move together); `first_Q`, when not NaN,
// replaces the first regime's price and default-probability weight. The
// first regime's value weight and the switch stay p's. A calibration with one
// regime gets the second regime's weights in its only one.
#pragma once

#include <string>

#include "solver/strategies/parameter_set.h"

struct DampingSchedule {
    double V, Q, first_Q;
};

// Measured on neighbourhoods of the baseline (docs/performance.md): the
// order that rescues most with the fewest passes first.
extern const DampingSchedule kPortfolio[7];

// p with the schedule's weights.
ParameterSet WithSchedule(const ParameterSet& p, const DampingSchedule& schedule);

// q with its last regime's weights in every regime: q's iteration as it
// runs once past the last switch, for going on from where a solve of q
// stopped.
ParameterSet WithLastRegimeThroughout(const ParameterSet& q);
