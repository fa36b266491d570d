/*
 * Routes one request either to a single solve or to the robust strategy, and leaves the record of
 * what ran in the solution. The plain and fast strategies share one path that takes the initial
 * guess and ignores the explicit start; the robust path does the reverse. It reads the parameters,
 * then the start if there is one, and refuses a mismatched grid before any solve runs.
 */
#include "solver/strategies/strategy.h"

#include <memory>

#include "solver/strategies/parameter_set.h"
#include "solver/strategies/robust.h"

namespace {

// The explicit start: its calibration read and its arrays checked against
// its grid, the anchor of a continuation. StartRefused with `failure` set
// when either is unusable.
SolveOutcome read_start(const StrategyOptions& o, ParameterSet& p0, Solution& s0, std::string& failure)
{
    p0 = CopyParameters(*o.start_parameters);
    // Fills s0.parms as well, which the guess check below needs for the grid.
    if (ReadParms(s0.parms, ViewOf(p0), GridLimits::Solver)) {
        failure = o.start_name + ".p cannot be read as parameters (the console says why).";
        return SolveOutcome::StartRefused;
    }
    if (CheckGuess(*o.start_solution, o.start_name + ".out", s0.parms, failure)) return SolveOutcome::StartRefused;
    // Must stay in the order of kQuantityNames, because the loop pairs the two by index; a swap
    // would load one quantity's values into another.
    std::vector<double>* arrays[] = {&s0.qH_ND, &s0.qL_ND, &s0.qH_D, &s0.qL_D, &s0.defprob, &s0.CVD, &s0.CVND};
    for (int q = 0; q < kQuantities; ++q) {
        const ParmField* f = o.start_solution->find(kQuantityNames[q]);
        // Relies on CheckGuess having accepted the start, as the field is used without a null
        // test.
        arrays[q]->assign(f->data, f->data + f->count);
    }
    return SolveOutcome::Solved;
}

SolveOutcome solve(const ParmView& view, int useDevice, int DisplayInterval, const StrategyOptions& options,
                   Solution& solution, StrategyReport& report, std::string& failure)
{
    report.strategy = options.strategy;
    if (options.strategy != Strategy::Robust) {
        SolveOptions plain;
        plain.initial_guess = options.initial_guess;
        plain.initial_guess_name = options.initial_guess_name;
        const SolveOutcome outcome = SolveFromView(view, useDevice, DisplayInterval, solution, failure, plain);
        // No separate fixed-point check runs on this path, so both flags repeat the loop's own
        // convergence test.
        report.plain_converged = report.fixed_point = outcome == SolveOutcome::Solved && solution.info.converged;
        report.route.push_back({"plain", "", options.initial_guess ? "the initial guess" : "zero", solution.iter,
                                report.plain_converged, solution.info.seconds});
        return outcome;
    }
    // The caller's parameters are read once here, so that a misread key is
    // reported as for the plain solve, before anything runs.
    if (ReadParms(solution.parms, view, GridLimits::Solver)) return SolveOutcome::ReadFailed;
    // An owning copy, so the strategy can derive changed sets from it without touching the
    // caller's arrays.
    const ParameterSet p = CopyParameters(view);
    ParameterSet p0;
    auto s0 = std::make_unique<Solution>();
    const bool started = options.start_parameters != nullptr;
    if (started) {
        const SolveOutcome outcome = read_start(options, p0, *s0, failure);
        if (outcome != SolveOutcome::Solved) return outcome;
        // The start's arrays are used as they are, with no interpolation, so all three grid sizes
        // must agree.
        if (s0->parms.gridsize_b != solution.parms.gridsize_b || s0->parms.gridsize_tfp != solution.parms.gridsize_tfp ||
            s0->parms.gridsize_mpr != solution.parms.gridsize_mpr) {
            failure = options.start_name + ".p has another grid than the parameters: a start must be of the same grid.";
            return SolveOutcome::StartRefused;
        }
    }
    return RobustSolve(p, useDevice, DisplayInterval, started ? &p0 : nullptr, started ? s0.get() : nullptr, solution,
                       report, failure);
}

}  // namespace

SolveOutcome SolveWithStrategy(const ParmView& view, int useDevice, int DisplayInterval,
                               const StrategyOptions& options, Solution& solution, std::string& failure)
{
    // The route's solves overwrite `solution`; the report is its own.
    StrategyReport report;
    const SolveOutcome outcome = solve(view, useDevice, DisplayInterval, options, solution, report, failure);
    // Interrupted: the pass reached is the interrupted solve's.
    if (outcome == SolveOutcome::Interrupted && !report.route.empty()) solution.iter = report.route.back().iterations;
    // Stored whatever the outcome; a refused start leaves a report with an empty route.
    solution.report = std::move(report);
    return outcome;
}

bool ResultConverged(const Solution& solution)
{
    // A robust result can meet the loop's tolerances and still count as not converged, when the
    // check solve did not confirm it.
    return solution.report.strategy == Strategy::Robust ? solution.report.fixed_point : solution.info.converged;
}
