// The robust solve of one calibration p: the plain solve from zero first,
// kept bit for bit when it converges at a fixed point; otherwise, in order,
//  1. with an explicit start (a calibration p0 and its solution):
//     continuation from p0 to p (continuation.h), first in one step;
//  2. the anchor of p (anchor.h) solved from zero, then continuation from
//     it to p, first in one step;
//  3. homotopy in the spread of the m shock: p with msd_mstd and the bounds
//     of the m support (msd_mlb, msd_mub, msd_mDval, msd_mmean) widened
//     kHomotopyWidening times, a smoother problem, solved from zero; then
//     continuation back to p's own values.
// The first that ends at a fixed point of p itself (its last solve is of p,
// and a plain solve from it converges within two passes) is the result;
// when none does, the plain solve's result is returned as not converged.
//
// The fallbacks' cost is bounded: together they may spend the passes the
// plain solve may (maxiters + 1), and more only while a continuation's last
// step reached a fixed point. A solve from zero (the anchor, the homotopy's
// start) runs at most the passes left; a continuation step ends early when
// its errors stall (stall.h).
#pragma once

#include <string>

#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

constexpr double kHomotopyWidening = 4;

// `anchor` and `anchor_solution`: the explicit start, or null. The plain
// solve prints what DisplayInterval asks for; with the display on, one
// console line per further solve.
SolveOutcome RobustSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const ParameterSet* start,
                         const Solution* start_solution, Solution& solution, StrategyReport& report,
                         std::string& failure);
