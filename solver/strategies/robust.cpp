#include "solver/strategies/robust.h"

#include <memory>

#include "platform/console.h"
#include "solver/strategies/continuation.h"
#include "solver/strategies/fixed_point.h"
#include "solver/strategies/stall.h"
#include "solver/strategies/timed_solve.h"

namespace {

// The keys of the m shock's distribution, widened together.
const char* const kSpreadKeys[] = {"msd_mstd", "msd_mlb", "msd_mub", "msd_mDval", "msd_mmean"};

// Continuation steps and the homotopy's start may fail: they stop when they
// stall.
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

void print_route_line(int DisplayInterval, const StrategyReport& report, size_t from)
{
    if (DisplayInterval < 1) return;
    for (size_t i = from; i < report.route.size(); ++i) {
        const RouteStep& s = report.route[i];
        console::print("robust %zu: %s%s%s from %s, %d passes, %s, %.3g seconds.\n", i + 1, s.purpose.c_str(),
                       s.moved.empty() ? "" : " with ", s.moved.c_str(), s.start.c_str(), s.iterations,
                       s.converged ? "converged" : "not converged", s.seconds);
    }
    console::flush();
}

}  // namespace

SolveOutcome RobustSolve(const ParameterSet& p, int useDevice, int DisplayInterval, const ParameterSet* anchor,
                         const Solution* anchor_solution, Solution& solution, StrategyReport& report,
                         std::string& failure)
{
    RouteStep plain{"plain", "", "zero"};
    SolveOutcome outcome = TimedSolve(p, useDevice, SolveOptions(), solution, plain, failure);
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
    print_route_line(DisplayInterval, report, 0);
    if (fixed) return SolveOutcome::Solved;

    auto reached = std::make_unique<Solution>();
    bool done = false;
    if (anchor) {
        ContinuationSettings settings;
        settings.first_stride = 1;
        Stalls stalls(p);
        settings.hook = &stalls.hook;
        const size_t from = report.route.size();
        outcome = Continue(*anchor, *anchor_solution, p, useDevice, settings, *reached, done, report, failure);
        print_route_line(DisplayInterval, report, from);
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    for (const double widening : kHomotopyWidening) {
        if (done) break;
        ParameterSet wide = p;
        for (const char* key : kSpreadKeys) SetScalar(wide, key, widening * ScalarOf(p, key));
        Stalls stalls(p);
        SolveOptions options;
        options.hook = &stalls.hook;
        auto smooth = std::make_unique<Solution>();
        RouteStep step{"homotopy", DescribeMove(p, wide), "zero"};
        const size_t from = report.route.size();
        outcome = TimedSolve(wide, useDevice, options, *smooth, step, failure);
        report.route.push_back(step);
        if (outcome != SolveOutcome::Solved) return outcome;
        bool smooth_fixed = false;
        if (smooth->info.converged) {
            RouteStep check;
            outcome = CheckFixedPoint(wide, useDevice, *smooth, smooth_fixed, check, failure);
            report.route.push_back(check);
            if (outcome != SolveOutcome::Solved) return outcome;
        }
        print_route_line(DisplayInterval, report, from);
        if (!smooth_fixed) continue;
        ContinuationSettings settings;
        settings.purpose = "homotopy";
        Stalls steps(p);
        settings.hook = &steps.hook;
        const size_t first = report.route.size();
        outcome = Continue(wide, *smooth, p, useDevice, settings, *reached, done, report, failure);
        print_route_line(DisplayInterval, report, first);
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    if (done) {
        solution = std::move(*reached);
        report.fixed_point = true;
    }
    return SolveOutcome::Solved;
}
