/*
 * Walks from a solved calibration to a target through intermediate ones. For each step, between
 * builds the calibration, the last fixed point supplies the initial guess, and a converged result
 * must also pass CheckFixedPoint. ContinuationStep then lengthens or shortens the stride. Continue
 * wraps the walk so that it draws on a limited share of the passes and charges the caller what it
 * used.
 */
#include "solver/strategies/continuation.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "solver/strategies/fixed_point.h"
#include "solver/strategies/timed_solve.h"

namespace {

// How the iteration runs and when it stops are the target's throughout.
bool held(const std::string& key) { return key == "maxiters" || key == "errtolV" || key == "errtolQ"; }

// The calibration a share t of the way from `a` to `b`; b itself at t = 1.
ParameterSet between(const ParameterSet& a, const ParameterSet& b, double t)
{
    // Returning b itself avoids rounding, since from + 1 * (b - from) need not equal b exactly.
    if (t >= 1) return b;
    // Starting from b gives arrays, non-numeric fields and the held keys the target's values at
    // every t. Only finite scalars are interpolated: 0.954 to 0.96 at t = 0.5 gives 0.957.
    ParameterSet p = b;
    for (ParameterSet::Field& f : p.fields) {
        if (!f.numeric || f.values.size() != 1 || held(f.name)) continue;
        const double from = ScalarOf(a, f.name);
        if (std::isfinite(from) && std::isfinite(f.values[0]) && from != f.values[0])
            f.values[0] = from + t * (f.values[0] - from);
    }
    return p;
}

}  // namespace

bool ContinuationStep::failed(double min_stride)
{
    // The step really tried can be shorter than stride, because next() stops at 1. From t = 0.75
    // with stride 0.5 it is 0.25, so the retry uses 0.125 and goes to 0.875.
    const double tried = next() - t;
    if (tried <= min_stride) return false;
    stride = 0.5 * tried;
    return true;
}

void ContinuationStep::succeeded()
{
    // t must move before the stride doubles, because next() depends on both.
    t = next();
    stride *= 2;
}

std::string DescribeMove(const ParameterSet& from, const ParameterSet& to)
{
    std::string text;
    for (const ParameterSet::Field& f : to.fields) {
        if (!f.numeric || f.values.empty() || held(f.name)) continue;
        const ParameterSet::Field* g = FieldOf(from, f.name);
        // A key absent from `from` is listed as well. Values are compared exactly but printed to
        // six digits, so a listed key can look unchanged.
        if (g && g->values == f.values) continue;
        // "key v" for a scalar, "key [v w]" for an array.
        text += (text.empty() ? "" : ", ") + f.name + (f.values.size() > 1 ? " [" : " ");
        for (size_t k = 0; k < f.values.size(); ++k) {
            char value[32];
            std::snprintf(value, sizeof value, "%s%.6g", k ? " " : "", f.values[k]);
            text += value;
        }
        if (f.values.size() > 1) text += "]";
    }
    return text;
}

namespace {

SolveOutcome walk(const ParameterSet& anchor, const Solution& anchor_solution, const ParameterSet& target,
                  int useDevice, const ContinuationSettings& settings, PassBudget& budget, Solution& solution,
                  bool& reached, StrategyReport& report, std::string& failure)
{
    reached = false;
    // The last fixed point on the way and where it lies.
    const Solution* last = &anchor_solution;
    std::unique_ptr<Solution> kept;
    ContinuationStep at;
    std::string last_name = settings.anchor_name;
    bool progress = false;  // the last step reached a fixed point
    // A check or a long solve can take the budget below zero; the walk then goes on only after a
    // step that succeeded. max_solves limits it in either case.
    for (int solves = 0; solves < settings.max_solves && (budget.left > 0 || progress); ++solves) {
        // The first pass of the loop has t = 0 and stride 1, so it tries the target directly.
        const ParameterSet p = between(anchor, target, at.next());
        const ParmView guess = GuessOf(*last);
        SolveOptions options;
        options.initial_guess = &guess;
        options.hook = settings.hook;
        options.quiet = true;
        auto trial = std::make_unique<Solution>();
        RouteStep step{"continuation", DescribeMove(target, p), last_name};
        SolveOutcome outcome = TimedSolve(p, useDevice, 0, options, *trial, step, failure);
        report.route.push_back(step);
        budget.left -= step.iterations;
        // Named before the check is added to the route, so the number is that of the solve itself.
        const std::string name = "step " + std::to_string(report.route.size());
        if (outcome != SolveOutcome::Solved) return outcome;
        bool fixed = false;
        if (trial->info.converged) {
            RouteStep check;
            outcome = CheckFixedPoint(p, useDevice, *trial, fixed, check, failure);
            report.route.push_back(check);
            budget.left -= check.iterations;
            if (outcome != SolveOutcome::Solved) return outcome;
        }
        progress = fixed;
        if (!fixed) {
            // Giving up still returns Solved with `reached` false. Otherwise the retry starts from
            // the same `last`, with a shorter stride.
            if (!at.failed(settings.min_stride)) return SolveOutcome::Solved;
            continue;
        }
        // This assignment frees the solution `last` may point to, so `last` must be set again
        // before its next use.
        kept = std::move(trial);
        last = kept.get();
        last_name = name;
        at.succeeded();
        if (at.t >= 1) {
            solution = std::move(*kept);
            reached = true;
            return SolveOutcome::Solved;
        }
    }
    return SolveOutcome::Solved;
}

}  // namespace

SolveOutcome Continue(const ParameterSet& anchor, const Solution& anchor_solution, const ParameterSet& target,
                      int useDevice, const ContinuationSettings& settings, PassBudget& budget, Solution& solution,
                      bool& reached, StrategyReport& report, std::string& failure)
{
    // Overspending is charged in full. With 5000 passes left and a limit of 2001, a walk that uses
    // 2100 leaves its share at -99, and the budget falls by 2001 + 99 to 2900.
    return SpendShare(budget, settings.most_passes, [&](PassBudget& share) {
        return walk(anchor, anchor_solution, target, useDevice, settings, share, solution, reached, report, failure);
    });
}
