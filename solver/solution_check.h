// Whether a result handed to an analysis (policy, distribution, paths,
// moments) is a solution of the parameters it comes with, before anything is
// computed from it.
//
// A result carries its grids but not the rest of its parameters, so the
// check asks the solver itself: one pass of value-function iteration
// (IterateOnce) from the result's seven iterated arrays must change each
// quantity by at most kSolutionCheckMultiple times the larger of its
// tolerance (errtolQ, errtolV) and the change the result reports for its own
// last pass (err_qH_ND ... err_CVND).
//
// That pass is exactly the first pass of a solve started from the result,
// so the check refuses a converged solve of the same parameters only if the
// solver's own next pass would jump to ten times the tolerance right after a
// pass within it. Near convergence the change of a pass shrinks from one
// pass to the next: the blend keeps the weight w of the old iterate, so the
// result lies (1 - w) of the last change beyond the array that pass started
// from, and from there the fresh iterate moves on by about the change of the
// slowest mode, which the solve has been shrinking for hundreds of passes.
// On converged solves of the baseline and its neighbours (damped and
// undamped, 5 x 2 x 12 to 21 x 3 x 100 points) the check's change was 0.44
// to 0.999 times the tolerance. The jumps between passes that the solver
// does show (a default probability moving by 0.1 after 4e-4 in the prices)
// happen hundreds of tolerances away from convergence.
//
// A result that did not converge is checked against its own last change:
// it passes when it is as close to a solution of these parameters as it says
// it is, and so still refuses a result of other parameters whenever they move
// it further than that (rra 5 for 2, r 0.02 for 0.01, bmax 2 for 1.5 move a
// converged baseline by thousands of tolerances; a 1% change of r by 130).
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
