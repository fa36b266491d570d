#include "solver/strategies/robust.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/console.h"
#include "solver/strategies/anchor.h"
#include "solver/strategies/continuation.h"
#include "solver/strategies/fixed_point.h"
#include "solver/strategies/portfolio.h"
#include "solver/strategies/stall.h"
#include "solver/strategies/timed_solve.h"

namespace {

// What the fallbacks share: the calibration, the route, the budget and the
// console lines.
struct Fallbacks {
    const ParameterSet& p;
    int useDevice;
    int DisplayInterval;
    StrategyReport& report;
    std::string& failure;
    PassBudget budget;
    StallHook stalls;  // a fallback's solve ends when it stalls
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

    // A schedule's solve that ended without converging (out of passes or
    // stalled): where it stopped, to go on from.
    struct Unfinished {
        ParameterSet q;
        double score;
        std::string step;  // how the route names it
        std::unique_ptr<Solution> s;
    };
    std::vector<Unfinished> unfinished;

    // Solves `q` (p under another schedule) into `s` within what is left of
    // `budget`, from zero or from `guess`; a converged result is checked as a
    // fixed point of p, `fixed` when it passed. `maxiters`: the passes the
    // solve may take, within the budget.
    SolveOutcome run(ParameterSet q, double maxiters, const char* purpose, const Solution* guess,
                     const std::string& start, PassBudget& from, Solution& s, bool& fixed)
    {
        fixed = false;
        SetScalar(q, "maxiters", std::fmin(maxiters, static_cast<double>(from.left - 1)));
        const ParmView g = guess ? GuessOf(*guess) : ParmView();
        SolveOptions options;
        options.quiet = true;
        options.hook = &stalls.hook;
        if (guess) options.initial_guess = &g;
        RouteStep step{purpose, DescribeMove(p, q), start};
        SolveOutcome outcome = TimedSolve(q, useDevice, 0, options, s, step, failure);
        report.route.push_back(step);
        from.left -= step.iterations;
        if (outcome == SolveOutcome::Solved && s.info.converged) {
            RouteStep check;
            outcome = CheckFixedPoint(p, useDevice, s, fixed, check, failure);
            report.route.push_back(check);
            from.left -= check.iterations;
        }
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
    if (fixed) return SolveOutcome::Solved;
    Fallbacks f{p, useDevice, DisplayInterval, report, failure,
                {kFallbackBudget * (static_cast<long>(solution.parms.maxiters) + 1)}, StallHook(p)};
    f.print_route();

    auto reached = std::make_unique<Solution>();
    bool done = false;
    if (start) {
        ContinuationSettings settings;
        settings.hook = &f.stalls.hook;
        // The passes of one plain solve, so that the portfolio keeps its share.
        settings.most_passes = static_cast<long>(solution.parms.maxiters) + 1;
        outcome = Continue(*start, *start_solution, p, useDevice, settings, f.budget, *reached, done, report, failure);
        f.print_route();
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    for (const DampingSchedule& schedule : kPortfolio) {
        if (done || f.budget.left <= 1) break;
        const ParameterSet q = WithSchedule(p, schedule);
        // p's own schedule was the plain solve.
        if (DescribeMove(p, q).empty()) continue;
        const size_t step = f.report.route.size() + 1;
        outcome = f.run(q, ScalarOf(q, "maxiters"), "damping", nullptr, "zero", f.budget, *reached, done);
        if (outcome != SolveOutcome::Solved) return outcome;
        const ConvergenceInfo& info = reached->info;
        if (info.converged || info.error_history.empty()) continue;
        const double score = PassScore(info.error_history.back(), f.stalls.run.errtolV, f.stalls.run.errtolQ);
        // Nothing to go on from where the arrays are no longer finite.
        if (std::isfinite(score))
            f.unfinished.push_back({WithLastRegimeThroughout(q), score, "step " + std::to_string(step),
                                    std::make_unique<Solution>(*reached)});
    }
    // The schedules' solves that did not converge go on from where they
    // stopped, the one that ended closest to the tolerances first, each
    // under a stall rule started afresh: on the baseline grid the heavier
    // schedules can still be closing in at their cap, or stall for a
    // window and then converge (docs/performance.md).
    std::stable_sort(f.unfinished.begin(), f.unfinished.end(),
                     [](const auto& a, const auto& b) { return a.score < b.score; });
    PassBudget more{kGoingOnBudget * (static_cast<long>(solution.parms.maxiters) + 1)};
    for (size_t k = 0; k < f.unfinished.size() && !done && more.left > 1; ++k) {
        const Fallbacks::Unfinished& u = f.unfinished[k];
        outcome = f.run(u.q, static_cast<double>(more.left - 1), "going on", u.s.get(), u.step, more, *reached, done);
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    const long walk_budget = kAnchorBudget * (static_cast<long>(solution.parms.maxiters) + 1);
    if (!done && !DescribeMove(p, AnchorOf(p)).empty()) {
        PassBudget from_anchor{walk_budget};
        outcome = WalkFrom(AnchorOf(p), "anchor", p, useDevice, &f.stalls.hook, from_anchor, *reached, done, report,
                           failure);
        f.print_route();
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    // Where the straight line from the anchor fails, a path along the box's
    // edges can go round what stops it (docs/performance.md).
    PassBudget along_edges{kEdgesBudget * (static_cast<long>(solution.parms.maxiters) + 1)};
    for (const ParameterSet& edge : EdgesOf(p)) {
        if (done || along_edges.left <= 1) break;
        outcome = SpendShare(along_edges, walk_budget, [&](PassBudget& share) {
            return WalkFrom(edge, "edge", p, useDevice, &f.stalls.hook, share, *reached, done, report, failure);
        });
        f.print_route();
        if (outcome != SolveOutcome::Solved) return outcome;
    }
    if (done) {
        // A schedule's result is a solution of p: it carries p's parameters.
        reached->parms = std::move(solution.parms);
        solution = std::move(*reached);
        report.fixed_point = true;
    }
    return SolveOutcome::Solved;
}
