// Ending a solve early that has stopped getting closer: once `window`
// passes have gone by without the score (the largest error relative to its
// tolerance) reaching `factor` times the smallest score of the passes before
// them. A strategy uses it on the solves it can afford to lose, so that a
// stalled step costs a window of passes, not maxiters.
#pragma once

#include <vector>

#include "solver/pass_hook.h"

struct StallSettings {
    int window = 800;
    double factor = 0.5;
};

// The record the check keeps: the tolerances and the score of every pass.
struct StallRun {
    StallSettings settings;
    double errtolV = 0, errtolQ = 0;
    std::vector<double> scores;
};

// Adds the check to `hook` after what it already does; `run` must outlive
// the hook.
void AddStallCheck(PassHook& hook, StallRun& run);
