// The robust solve of one calibration p: the plain solve from zero first,
// kept bit for bit when it converges at a fixed point; otherwise, in order,
//  1. with an explicit start (a calibration p0 and its solution):
//     continuation from p0 to p (continuation.h), first in one step;
//  2. homotopy in the spread of the m shock: p with msd_mstd and the bounds
//     of the m support (msd_mlb, msd_mub, msd_mDval, msd_mmean) widened by
//     each factor of kHomotopyWidening in turn, a smoother problem, solved
//     from zero; from the first that ends at a fixed point, continuation
//     back to p's own values.
// The first that ends at a fixed point of p itself (its last solve is of p,
// and a plain solve from it converges within two passes) is the result;
// when none does, the plain solve's result is returned as not converged.
#pragma once

#include <string>

#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

constexpr double kHomotopyWidening[] = {4, 8};

// `anchor` and `anchor_solution`: the explicit start, or null. `display`:
// one console line per solve after the first.
SolveOutcome RobustSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const ParameterSet* anchor,
                         const Solution* anchor_solution, Solution& solution, StrategyReport& report,
                         std::string& failure);
