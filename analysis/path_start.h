// Where simulated paths start when the caller names no initial state: each
// path's first state drawn from the exact stationary distribution of the
// solved model, so that every recorded period is a draw from it and no
// burn-in is needed. The draw of path p uses its own random number,
// Philox4x64-10 with key (seed, 1) at counter (0, first_path + p, 0, 0), a
// stream apart from the paths' own (key (seed, 0)): a path's start depends on
// nothing but the seed and its number, not on the threads or other paths.
#pragma once

#include "analysis/stationary_distribution.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/refusal.h"
#include "model/solution_view.h"
#include "solver/simulate.h"

// Fills the start arrays of `options` (iy, impr, ib, in_default) from `dist`
// by inversion of its cumulative sums over (good standing, then default) in
// the solver's state order; a state of probability 0 is never drawn.
void DrawStationaryStarts(const Parms& parms, const StationaryDistribution& dist, PathOptions& options);

// The start of the paths as `options` asks for it: nothing to do for a given
// initial state; for options.stationary_start the exact policy and
// stationary distribution of `solution` (on `device`) and the draws above.
// Refuses after the reason has been printed: the chain's NotUnique or
// NotFound, or Simulate when the device failed.
Refusal StartPaths(const Parms& parms, const SolutionView& solution, int device, PathOptions& options);

// The paths as simulateLiquidityModel computes them: StartPaths, then
// SimulatePaths (Simulate when it fails).
Refusal SimulateModel(const Parms& parms, const SolutionView& solution, PathOptions& options, int device,
                      const PathRecord& record);
