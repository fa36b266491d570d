/*
 * Tests a result by restarting the iteration from it, without a hook and with a small pass limit.
 * It is a fixed point when that short solve converges.
 */
#include "solver/strategies/fixed_point.h"

#include "solver/strategies/timed_solve.h"

SolveOutcome CheckFixedPoint(const ParameterSet& p, int useDevice, const Solution& solution, bool& fixed,
                             RouteStep& step, std::string& failure)
{
    ParameterSet check = p;
    // The check needs no more passes than it allows.
    SetScalar(check, "maxiters", kFixedPointPasses - 1);
    const ParmView guess = GuessOf(solution);
    SolveOptions options;
    options.initial_guess = &guess;
    options.quiet = true;
    // The check's own result is discarded; the caller's solution stays as it was.
    Solution verified;
    step = RouteStep{"check", "", "the result"};
    const SolveOutcome outcome = TimedSolve(check, useDevice, 0, options, verified, step, failure);
    fixed = outcome == SolveOutcome::Solved && verified.info.converged;
    return outcome;
}
