// Continuation: from a solved calibration to the one asked for in adaptive
// steps. Every numeric scalar key on which the two differ moves along the
// straight line between them, a share t of the way at a time; each step
// starts from the last step that reached a fixed point. A step that fails
// is tried again half as long (down to min_stride); one that succeeds
// doubles the stride. The last step solves the target itself.
#pragma once

#include <algorithm>
#include <limits>
#include <string>

#include "solver/pass_hook.h"
#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

// The passes a strategy's fallbacks may still spend: a solve starts only
// while some remain, or when it goes on from a step that reached a fixed
// point (a continuation making progress).
struct PassBudget {
    long left = 0;
};

// Runs `spend(share)` on a share of `budget` of at most `most` passes and
// charges `budget` what it spent.
template <class Spend>
SolveOutcome SpendShare(PassBudget& budget, long most, Spend spend)
{
    PassBudget share{std::min(budget.left, most)};
    const long granted = share.left;
    const SolveOutcome outcome = spend(share);
    budget.left -= granted - share.left;
    return outcome;
}

// Where a walk stands: the share t of the way it has reached and the stride
// of its next step, which goes to next(), at most the target (1). A step
// that fails halves the step it tried, so that a step cut short at the
// target is not tried again from the same point; one that succeeds moves t
// there and doubles the stride.
struct ContinuationStep {
    double t = 0, stride = 1;
    double next() const { return t + stride < 1 ? t + stride : 1; }
    // False when the step that failed was min_stride or shorter: the walk
    // gives up.
    bool failed(double min_stride);
    void succeeded();
};

struct ContinuationSettings {
    double min_stride = 1.0 / 64;
    int max_solves = 24;       // solves of the steps, checks not counted
    std::string anchor_name = "the start";  // how the route names the start of the first step
    const PassHook* hook = nullptr;  // stall check of the steps, or null
    // The most passes of the budget the walk may start solves with (more
    // only while its last step reached a fixed point).
    long most_passes = std::numeric_limits<long>::max();
};

// Walks from `anchor` (solved by `anchor_solution`) to `target`, recording
// every solve in `report` and charging its passes to `budget`, of which it
// may use settings.most_passes. `solution` is
// the target's result when `reached` (then it passed the fixed-point
// check). Returns the outcome of the last solve; anything but Solved ends
// the walk.
SolveOutcome Continue(const ParameterSet& anchor, const Solution& anchor_solution, const ParameterSet& target,
                      int useDevice, const ContinuationSettings& settings, PassBudget& budget, Solution& solution,
                      bool& reached, StrategyReport& report, std::string& failure);

// The keys on which `to` differs from `from`, with their values in `to`:
// "key value, ...".
std::string DescribeMove(const ParameterSet& from, const ParameterSet& to);
