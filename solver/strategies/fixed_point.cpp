#include "solver/strategies/fixed_point.h"

#include "solver/strategies/timed_solve.h"

SolveOutcome CheckFixedPoint(const ParameterSet& p, int useDevice, const Solution& solution, bool& fixed,
                             RouteStep& step, std::string& failure, Solution* verified)
{
    ParameterSet check = p;
    // The check needs no more passes than it allows.
    SetScalar(check, "maxiters", kFixedPointPasses - 1);
    const ParmView guess = GuessOf(solution);
    SolveOptions options;
    options.initial_guess = &guess;
    options.quiet = true;
    Solution own;
    Solution& checked = verified ? *verified : own;
    step = RouteStep{"check", "", "the result"};
    const SolveOutcome outcome = TimedSolve(check, useDevice, 0, options, checked, step, failure);
    fixed = outcome == SolveOutcome::Solved && checked.info.converged;
    return outcome;
}
