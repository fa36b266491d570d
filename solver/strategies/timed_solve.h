// One solve of a strategy's route, recorded in its route step.
#pragma once

#include <string>

#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

// Solves `p` with `options` and fills the iterations, convergence and
// seconds of `step`. Returns the solve's outcome.
SolveOutcome TimedSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const SolveOptions& options,
                        Solution& solution, RouteStep& step, std::string& failure);
