// Anderson acceleration of the damped iteration: after each pass, the next
// point is the combination of the last few map values whose residuals
// (map value minus point) combine to the smallest one in the least-squares
// sense. The residual at an accelerated point is still the change of an
// ordinary pass there, so the loop's own test (every error within its
// tolerance) still means a fixed point of the plain iteration. Guard: when a
// residual grows past `restart` times the smallest since the last restart,
// the history is dropped and the pass's own damped result is kept.
//
// Every sum runs over fixed chunks of items, added in chunk order, so the
// steps do not depend on the number of threads.
#pragma once

#include <vector>

#include "platform/device_runtime.h"
#include "solver/kernels/anderson_step.h"
#include "solver/pass_hook.h"

struct AndersonSettings {
    int memory = 5;         // difference columns kept, 1 ... kAndersonMaxMemory
    int warmup = 0;         // passes before the first accelerated step
    double restart = 10.0;  // residual growth that drops the history
};

// What the accelerated solve keeps between its passes. One per solve.
struct AndersonRun {
    AndersonSettings settings;
    int n = 0, N = 0;
    device::Array<double> x, g, f, partials;
    device::Array<double> dG[kAndersonMaxMemory], dF[kAndersonMaxMemory];
    std::vector<double> gram;  // memory x memory, row-major: dF_j . dF_k
    int columns = 0;           // difference columns held
    int next_slot = 0;         // the column the next difference replaces
    bool primed = false;       // x holds the point of the last pass
    bool residual = false;     // f holds the residual at the point before
    double smallest = 0;       // the smallest residual norm since the last restart
    int restarts = 0;
    int accelerated = 0;       // passes that ended with an accelerated step
};

// The hook that accelerates a solve through `run`, which must outlive it.
PassHook AndersonHook(AndersonRun& run);
