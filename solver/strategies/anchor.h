// The anchor of a calibration and the edges of the box between it and p:
// where the robust strategy's last fallbacks start, when neither p's own
// plain solve, its caller's start, the damping portfolio nor going on gives
// a fixed point, and from which they walk to p.
// It is p with every economic key (preferences, the m shock, default, the
// bond market, long-term debt, the exogenous processes) at its baseline
// value, and p's grids and iteration settings unchanged: a fixed function of
// p, so the route stays a function of p alone, and a calibration whose plain
// solve from zero converges on the baseline grid (3,036 passes), which the
// path then leaves as little as p does.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "solver/pass_hook.h"
#include "solver/solve.h"
#include "solver/strategies/continuation.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/route.h"

// (key, baseline value) of each economic key, in the parameter table's
// order; toolbox/baseline_parameters.m holds the same values (a test keeps
// them together).
extern const std::vector<std::pair<const char*, double>> kAnchorValues;

ParameterSet AnchorOf(const ParameterSet& p);

// The edges of the box between p's anchor and p: for each economic key on
// which p differs from its anchor, in the order of kAnchorValues, the anchor
// with that key alone moved to p's value; the m shock's bounds, default
// point and mean, which the checks compare with each other, move together
// as one key. None when p moves fewer than two (then the only edge is p
// itself, or the anchor).
std::vector<ParameterSet> EdgesOf(const ParameterSet& p);

// `from` (p's anchor or an edge, named `purpose` in the route) solved from
// zero under p's damping within `budget`, without a stall rule (a solve from
// zero may stall for a thousand passes and still converge: the baseline
// does), and checked as a fixed point of `from`; then, when it is one,
// continuation from it to p (its steps with `hook`) within one plain solve's
// passes of what is left, more while a step reaches a fixed point. Where the
// damping portfolio and going on fail, p's fixed points can still lie a warm
// start or a few steps away from such a solution (docs/performance.md).
// `solution` is p's result when `reached`; every solve is recorded in
// `report`.
SolveOutcome WalkFrom(const ParameterSet& from, const char* purpose, const ParameterSet& p, int useDevice,
                      const PassHook* hook, PassBudget& budget, Solution& solution, bool& reached,
                      StrategyReport& report, std::string& failure);
