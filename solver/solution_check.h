// Whether a result handed to an analysis (policy, distribution, paths,
// moments) is a solution of the parameters it comes with, before anything is
// computed from it.
//
// A result carries its grids but not the rest of its parameters, so the
// check asks the solver itself: one pass of value-function iteration
// (IterateOnce, from the result's seven iterated arrays) must change each
// quantity by at most kSolutionCheckMultiple times the larger of its
// tolerance (errtolQ, errtolV) and the change the result reports for its own
// last pass (err_qH_ND ... err_CVND). The change of a pass compares the
// undamped fresh iterate with the arrays the pass started from, so the
// weights of the blend do not enter it.
//
// Why this cannot refuse a converged solve of the same parameters: the pass
// is the very pass a solve started from the result would run first, so a
// refusal would mean that the solver's own next pass jumps to ten times the
// tolerance right after a pass within it. The result is the blend
// w x + (1 - w) T(x) of the last pass from x, whose change |T(x) - x| was
// within the tolerance; the check's change |T(y) - y| at y = that blend is
// w (T(x) - x) plus how far T moves between x and y, which lie (1 - w) times
// the last change apart. Near convergence that move is the slowest mode of
// the iteration, which the solve has been shrinking for hundreds of passes:
// on 49 converged solves (the baseline, its neighbours and 41 random
// calibrations on 5 x 2 x 12 to 21 x 3 x 100 points, damped and undamped,
// tolerances 1e-5 to 1e-7) the check's change was 0.44 to 0.996 times the
// tolerance. The jumps from one pass to the next that the solver does show
// (a default probability moving by 0.1 after prices moved by 4e-4) happen
// hundreds of tolerances away from convergence.
//
// A result that did not converge is held to its own last change: it passes
// when it is as close to a solution of these parameters as it says it is,
// and is still refused whenever other parameters move it further. rra 5 for
// 2, r 0.02 for 0.01 and bmax 2 for 1.5 move a converged 5 x 2 x 12 solution
// by 1e4 to 7e5 tolerances, r 0.0101 for 0.01 by 130; the unconverged result
// of 301 passes (changes of 1e-3 to 3e-2) is refused for rra 5.
#pragma once

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/refusal.h"
#include "model/solution_view.h"

constexpr double kSolutionCheckMultiple = 10.0;

// The one pass from `solution` (read and checked by ReadAnalysisInput) on
// the device `useDevice`. Refusal NotSolution when it changes a quantity by
// more than the check allows, naming the quantity, the change, the state and
// the bound; `failure`, the analysis's own refusal of a failed computation,
// when the device fails (the reason printed: a device that does not exist,
// memory); Interrupted when the user asked to stop.
Refusal CheckSolution(const Parms& parms, const SolutionView& solution, int useDevice, const Refusal& failure);
