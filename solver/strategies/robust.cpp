#include "solver/strategies/robust.h"

#include <cmath>
#include <memory>

#include "platform/console.h"
#include "solver/strategies/anchor.h"
#include "solver/strategies/continuation.h"
#include "solver/strategies/fixed_point.h"
#include "solver/strategies/stall.h"
#include "solver/strategies/timed_solve.h"

namespace {

// The keys of the m shock's distribution, widened together.
const char* const kSpreadKeys[] = {"msd_mstd", "msd_mlb", "msd_mub", "msd_mDval", "msd_mmean"};

// The continuation steps may fail: they stop when they stall.
struct Stalls {
    StallRun run;
    PassHook hook;
    explicit Stalls(const ParameterSet& p)
    {
        run.errtolV = ScalarOf(p, "errtolV");
        run.errtolQ = ScalarOf(p, "errtolQ");
        AddStallCheck(hook, run);
    }
};

// What the fallbacks share: the calibration, the route, the budget and the
// console lines.
struct Fallbacks {
    const ParameterSet& p;
    int useDevice;
    int DisplayInterval;
    StrategyReport& report;
    std::string& failure;
    PassBudget budget;
    size_t printed = 0;  // route entries with a console line

    void print_route()
    {
        for (; printed < report.route.size(); ++printed) {
            if (DisplayInterval < 1) continue;
            const RouteStep& s = report.route[printed];
            console::print("robust %zu: %s%s%s from %s, %d passes, %s, %.3g seconds.\n", printed + 1,
                           s.purpose.c_str(), s.moved.empty() ? "" : " with ", s.moved.c_str(), s.start.c_str(),
                           s.iterations, s.converged ? "converged" : "not converged", s.seconds);
        }
        console::flush();
    }

    // Solves `q` (a calibration derived from p) from zero within what is
    // left of the budget, and checks a converged result; `fixed` when it
    // passed. No stall check: a solve from zero may stall for a thousand
    // passes and still converge (the baseline does).
    SolveOutcome from_zero(ParameterSet q, const char* purpose, Solution& s, bool& fixed)
    {
        fixed = false;
        SetScalar(q, "maxiters", std::fmin(ScalarOf(q, "maxiters"), static_cast<double>(budget.left - 1)));
        SolveOptions options;
        options.quiet = true;
        RouteStep step{purpose, DescribeMove(p, q), "zero"};
        SolveOutcome outcome = TimedSolve(q, useDevice, 0, options, s, step, failure);
        report.route.push_back(step);
        budget.left -= step.iterations;
        if (outcome == SolveOutcome::Solved && s.info.converged) {
            RouteStep check;
            outcome = CheckFixedPoint(q, useDevice, s, fixed, check, failure);
            report.route.push_back(check);
            budget.left -= check.iterations;
        }
        print_route();
        return outcome;
    }

    // Continuation from `from` (solved by `start`) to p, its steps with the
    // stall check.
    SolveOutcome walk(const ParameterSet& from, const Solution& start, ContinuationSettings settings,
                      Solution& solution, bool& reached)
    {
        Stalls stalls(p);
        settings.hook = &stalls.hook;
        const SolveOutcome outcome =
            Continue(from, start, p, useDevice, settings, budget, solution, reached, report, failure);
        print_route();
        return outcome;
    }
};

}  // namespace

SolveOutcome RobustSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const ParameterSet* start,
                         const Solution* start_solution, Solution& solution, StrategyReport& report,
                         std::string& failure)
{
    RouteStep plain{"plain", "", "zero"};
    SolveOutcome outcome = TimedSolve(p, useDevice, DisplayInterval, SolveOptions(), solution, plain, failure);
    report.route.push_back(plain);
    if (outcome != SolveOutcome::Solved) return outcome;
    bool fixed = false;
    if (solution.info.converged) {
        RouteStep check;
        outcome = CheckFixedPoint(p, useDevice, solution, fixed, check, failure);
        report.route.push_back(check);
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    report.plain_converged = report.fixed_point = fixed;
    Fallbacks f{p, useDevice, DisplayInterval, report, failure, {static_cast<long>(solution.parms.maxiters) + 1}};
    if (fixed) return SolveOutcome::Solved;
    f.print_route();

    auto reached = std::make_unique<Solution>();
    bool done = false;
    if (start) {
        ContinuationSettings settings;
        settings.anchor_name = "the start";
        outcome = f.walk(*start, *start_solution, settings, *reached, done);
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    const ParameterSet anchor = AnchorOf(p);
    if (!done && f.budget.left > 0 && !DescribeMove(p, anchor).empty()) {
        auto solved = std::make_unique<Solution>();
        bool anchored = false;
        outcome = f.from_zero(anchor, "anchor", *solved, anchored);
        if (outcome != SolveOutcome::Solved) return outcome;
        if (anchored) {
            ContinuationSettings settings;
            settings.anchor_name = "step " + std::to_string(report.route.size() - 1);
            outcome = f.walk(anchor, *solved, settings, *reached, done);
            if (outcome != SolveOutcome::Solved) return outcome;
        }
    }
    if (!done && f.budget.left > 0) {
        ParameterSet wide = p;
        for (const char* key : kSpreadKeys) SetScalar(wide, key, kHomotopyWidening * ScalarOf(p, key));
        auto smooth = std::make_unique<Solution>();
        bool smoothed = false;
        outcome = f.from_zero(wide, "homotopy", *smooth, smoothed);
        if (outcome != SolveOutcome::Solved) return outcome;
        if (smoothed) {
            ContinuationSettings settings;
            settings.purpose = "homotopy";
            settings.first_stride = 0.5;
            settings.anchor_name = "step " + std::to_string(report.route.size() - 1);
            outcome = f.walk(wide, *smooth, settings, *reached, done);
            if (outcome != SolveOutcome::Solved) return outcome;
        }
    }
    if (done) {
        solution = std::move(*reached);
        report.fixed_point = true;
    }
    return SolveOutcome::Solved;
}
