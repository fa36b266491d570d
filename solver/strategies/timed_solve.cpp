/*
 * Runs one solve and records its wall time, passes and convergence in the route step, leaving the
 * step's descriptive texts to the caller.
 */
#include "solver/strategies/timed_solve.h"

#include <chrono>

SolveOutcome TimedSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const SolveOptions& options,
                        Solution& solution, RouteStep& step, std::string& failure)
{
    const auto begin = std::chrono::steady_clock::now();
    const SolveOutcome outcome = SolveFromView(ViewOf(p), useDevice, DisplayInterval, solution, failure, options);
    step.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    step.iterations = solution.iter;
    // Requires a Solved outcome too, so an interrupted or failed solve is never recorded as
    // converged.
    step.converged = outcome == SolveOutcome::Solved && solution.info.converged;
    return outcome;
}
