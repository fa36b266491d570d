// What a solve strategy may do between the passes of one solve: change the
// damping weights of the coming pass, move the iterated arrays after a pass
// (an accelerated step), and end the loop early when the errors have stalled.
// The plain solve has no hook; a hook that does nothing leaves the solve bit
// for bit as it is.
#pragma once

#include <functional>

#include "solver/convergence.h"
#include "solver/state_arrays.h"

// The weights on the old values of one pass (UpdateWeightOld*).
struct PassWeights {
    double V = 0, Q = 0, DefProb = 0;
};

struct PassHook {
    // Before pass `iter` (1-based): `w` holds the schedule's weights.
    std::function<void(int iter, PassWeights& w)> weigh;
    // After a pass that did not meet the tolerances, with its errors; the
    // iterated arrays hold its damped result. May overwrite them, and sets
    // `stop` to end the loop there (StopReason::Stalled). Returns 0, or 1
    // after printing what failed.
    std::function<int(int iter, const PassErrors& e, StateArrays& a, bool& stop)> after;
};
