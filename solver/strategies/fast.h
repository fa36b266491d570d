// The accelerated solve of one calibration: the damped iteration with the
// accelerated step of anderson.h between its passes, checked as a fixed
// point of the plain iteration.
#pragma once

#include <string>

#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

// Solves `p` from `start` (null: zero), recording the solve and its check in
// `report`; `fixed` when the result passed the check.
SolveOutcome AcceleratedSolve(const ParameterSet& p, int useDevice, const Solution* start, const std::string& from,
                              Solution& solution, bool& fixed, StrategyReport& report, std::string& failure);
