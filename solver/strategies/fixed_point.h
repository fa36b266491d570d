// The test every strategy's result must pass: a plain solve of the same
// calibration started from it converges within kFixedPointPasses passes.
// One pass meeting the tolerances is not enough on its own: the iteration
// can dip below them on its way elsewhere.
#pragma once

#include <string>

#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

constexpr int kFixedPointPasses = 2;

// Runs the check of `solution` for `p` and records it in `step`.
// `fixed` says whether it passed. Returns the check solve's outcome.
SolveOutcome CheckFixedPoint(const ParameterSet& p, int useDevice, const Solution& solution, bool& fixed,
                             RouteStep& step, std::string& failure);
