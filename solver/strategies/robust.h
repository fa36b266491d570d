// The robust solve of one calibration p: the plain solve from zero first,
// kept bit for bit when it converges at a fixed point; otherwise, in order,
//  1. with an explicit start (a calibration p0 and its solution):
//     continuation from p0 to p (continuation.h), first in one step;
//  2. the damping portfolio (portfolio.h): p under each schedule in turn,
//     from zero, ended early when it stalls (stall.h);
//  3. going on: the portfolio's solves that did not converge (out of
//     passes or stalled), the one that ended closest to the tolerances
//     first, each from where it stopped under its last regime's weights,
//     ended early when it stalls again;
//  4. from the anchor (anchor.h), when p is not its own anchor: the
//     anchor solved from zero and, when that is a fixed point of the
//     anchor, continuation from it to p;
//  5. along the edges (anchor.h), when p moves two economic keys or more
//     from its anchor: for each such key, in the parameter table's order,
//     the anchor with that key alone at p's value, solved and continued to
//     p in the same way.
// A converged result is checked: a plain solve of p itself, p's damping and
// tolerances, started from it, must converge within two passes
// (fixed_point.h); the first that passes gives the result: its arrays, with
// p's parameters (the check's own solve only confirms them). When none
// does, the plain solve's result is returned as not converged.
//
// The fallbacks' cost is bounded: the start and the portfolio together may
// spend kFallbackBudget times the passes the plain solve may (maxiters + 1),
// the continuation at most once that (more only while its last step reached
// a fixed point); going on has kGoingOnBudget times that of its own, and
// the anchor's solve with its continuation kAnchorBudget times (the
// continuation at most once, more only while its last step reached a fixed
// point), and so has each edge's, within kEdgesBudget times for all edges.
#pragma once

#include <string>

#include "solver/solve.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

constexpr long kFallbackBudget = 4;
constexpr long kGoingOnBudget = 2;
constexpr long kAnchorBudget = 2;
constexpr long kEdgesBudget = 4;

// `start` and `start_solution`: the explicit start, or null. The plain
// solve prints what DisplayInterval asks for; with the display on, one
// console line per further solve.
SolveOutcome RobustSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const ParameterSet* start,
                         const Solution* start_solution, Solution& solution, StrategyReport& report,
                         std::string& failure);
