// Ending a solve early that has stopped getting closer: once `window`
// passes have gone by without the score (the largest error relative to its
// tolerance) reaching `factor` times the smallest score of the passes before
// them. A strategy uses it on the solves it can afford to lose, so that a
// stalled step costs a window of passes, not maxiters.
//
// Measured on the score trajectories of the baseline and 11 neighbours,
// each under the plain schedule and the damping portfolio's seven
// (strategy_benchmark trajectories; docs/performance.md): of the 16 solves
// that converged none went 500 passes without a 10 % gain on its best
// score, except the baseline's own plain solve, which goes 625 (between
// passes 1,000 and 1,700) and then converges; with a window of 800 none is
// stopped, and the 80 that never converge stop after 2,141 passes on
// average (1,410 at the earliest) instead of running to maxiters.
#pragma once

#include <vector>

#include "solver/pass_hook.h"
#include "solver/strategies/parameter_set.h"

struct StallSettings {
    int window = 800;
    double factor = 0.9;
};

// The record the check keeps: the tolerances and the score of every pass.
struct StallRun {
    StallSettings settings;
    double errtolV = 0, errtolQ = 0;
    std::vector<double> scores;
};

// The score of one pass: its largest error relative to the tolerance of the
// quantity (errtolV for the value functions, errtolQ for the rest); a NaN
// error scores NaN, above every number.
double PassScore(const PassErrorRow& error, double errtolV, double errtolQ);

// Adds the check to `hook` after what it already does; `run` must outlive
// the hook.
void AddStallCheck(PassHook& hook, StallRun& run);

// The check with p's tolerances, as a hook of its own.
struct StallHook {
    StallRun run;
    PassHook hook;
    explicit StallHook(const ParameterSet& p);
    StallHook(const StallHook&) = delete;  // the hook holds the address of `run`
};
