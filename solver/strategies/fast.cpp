/*
 * Runs one solve with the Anderson hook between its passes, then checks a converged result with
 * CheckFixedPoint. The acceleration history is local, so each call starts afresh.
 */
#include "solver/strategies/fast.h"

#include "solver/strategies/anderson.h"
#include "solver/strategies/fixed_point.h"
#include "solver/strategies/timed_solve.h"

SolveOutcome AcceleratedSolve(const ParameterSet& p, int useDevice, const Solution* start, const std::string& from,
                              Solution& solution, bool& fixed, StrategyReport& report, std::string& failure)
{
    fixed = false;
    AndersonRun run;
    const PassHook hook = AndersonHook(run);
    // Declared outside the branch because options keeps a pointer to it through the solve.
    ParmView guess;
    SolveOptions options;
    options.hook = &hook;
    if (start) {
        guess = GuessOf(*start);
        options.initial_guess = &guess;
    }
    RouteStep step{"accelerated", "", from};
    SolveOutcome outcome = TimedSolve(p, useDevice, options, solution, step, failure);
    report.route.push_back(step);
    // `fixed` stays false here, even when the outcome is Solved.
    if (outcome != SolveOutcome::Solved || !solution.info.converged) return outcome;
    RouteStep check;
    outcome = CheckFixedPoint(p, useDevice, solution, fixed, check, failure);
    report.route.push_back(check);
    return outcome;
}
