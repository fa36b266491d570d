/*
 * Builds simpler calibrations near p and walks from one of them to p. AnchorOf overwrites the
 * economic keys of a copy of p, EdgesOf puts p's own value back one key (or one group of keys) at
 * a time, and WalkFrom solves such a start from zero, checks it and hands it to Continue. WalkFrom
 * charges each solve to the caller's budget and records it in the route.
 */
#include "solver/strategies/anchor.h"

#include <cmath>
#include <memory>

#include "solver/strategies/fixed_point.h"
#include "solver/strategies/timed_solve.h"

const std::vector<std::pair<const char*, double>> kAnchorValues = {
    {"rra", 2},
    {"beta", 0.954},
    {"msd_mDval", -0.006},
    {"msd_mlb", -0.006},
    {"msd_mub", 0.006},
    {"msd_mmean", 0},
    {"msd_mstd", 0.003},
    {"max_def_prob", 0.75},
    {"d_y", -0.18819},
    {"d_yy", 0.24558},
    {"r", 0.01},
    {"holding_cost", 0.002},
    {"prob_liqshock", 0.05},
    {"prob_meet_mkt_maker_ND", 0.9},
    {"prob_meet_mkt_maker_D", 0.3},
    {"bargain_power_mkt_maker_ND", 0.1},
    {"bargain_power_mkt_maker_D", 0.5},
    {"reenterprob", 0.0385},
    {"debt_z", 0.03},
    {"debt_m", 0.05},
    {"debt_writedown_reentry", 0.4},
    {"recovery_bmax", 10},
    {"rho_tfp", 0.948503},
    {"sigma_tfp", 0.027092},
    {"mean_mpr", 3},
    {"rho_mpr", 0.9},
    {"sigma_mpr", 1},
    {"corr_sdf_tfp_shock", 0.5},
};

ParameterSet AnchorOf(const ParameterSet& p)
{
    ParameterSet anchor = p;
    for (const auto& [key, value] : kAnchorValues) SetScalar(anchor, key, value);
    return anchor;
}

namespace {

// The m shock's support, default point and mean are checked against each
// other (msd_mlb < msd_mub, the other two between them), so an edge moves
// them together: each alone could leave the support.
bool in_support_group(const std::string& key)
{
    return key == "msd_mlb" || key == "msd_mub" || key == "msd_mDval" || key == "msd_mmean";
}

// NaN compares unequal to every number, so without the isnan test a key whose value reads as NaN
// would count as moved.
bool moves(const ParameterSet& p, const char* key, double value)
{
    const double own = ScalarOf(p, key);
    return own != value && !std::isnan(own);
}

}  // namespace

std::vector<ParameterSet> EdgesOf(const ParameterSet& p)
{
    const ParameterSet anchor = AnchorOf(p);
    std::vector<ParameterSet> edges;
    bool support_done = false;
    for (const auto& [key, value] : kAnchorValues) {
        // The first moved key of the support group builds the edge for all four, and the flag
        // skips the rest. With beta 0.96, msd_mlb -0.01 and msd_mub 0.01, beta gives one edge,
        // msd_mlb gives a second that carries both bounds, and msd_mub is passed over: two edges.
        if (!moves(p, key, value) || (in_support_group(key) && support_done)) continue;
        ParameterSet edge = anchor;
        if (in_support_group(key)) {
            for (const auto& [k, v] : kAnchorValues)
                if (in_support_group(k) && moves(p, k, v)) SetScalar(edge, k, ScalarOf(p, k));
            support_done = true;
        } else {
            SetScalar(edge, key, ScalarOf(p, key));
        }
        edges.push_back(std::move(edge));
    }
    if (edges.size() < 2) edges.clear();
    return edges;
}

SolveOutcome WalkFrom(const ParameterSet& from, const char* purpose, const ParameterSet& p, int useDevice,
                      const PassHook* hook, PassBudget& budget, Solution& solution, bool& reached,
                      StrategyReport& report, std::string& failure)
{
    reached = false;
    ParameterSet q = from;
    // The one less pairs with the + 1 that turns maxiters into passes for most_passes below. With
    // 500 passes left and maxiters 2000, q gets 499.
    SetScalar(q, "maxiters", std::fmin(ScalarOf(q, "maxiters"), static_cast<double>(budget.left - 1)));
    SolveOptions options;
    options.quiet = true;
    auto solved = std::make_unique<Solution>();
    RouteStep step{purpose, DescribeMove(p, q), "zero"};
    SolveOutcome outcome = TimedSolve(q, useDevice, 0, options, *solved, step, failure);
    report.route.push_back(step);
    budget.left -= step.iterations;
    bool fixed = false;
    // A start that does not converge still returns Solved, so callers must read `reached` to learn
    // whether p was solved.
    if (outcome == SolveOutcome::Solved && solved->info.converged) {
        RouteStep check;
        outcome = CheckFixedPoint(from, useDevice, *solved, fixed, check, failure);
        report.route.push_back(check);
        budget.left -= check.iterations;
    }
    if (outcome != SolveOutcome::Solved || !fixed) return outcome;
    ContinuationSettings settings;
    settings.hook = hook;
    // The route now ends with the solve and its check, and steps count from 1, so size - 1 names
    // the solve: with two entries it is step 1.
    settings.anchor_name = "step " + std::to_string(report.route.size() - 1);
    settings.most_passes = static_cast<long>(ScalarOf(p, "maxiters")) + 1;
    return Continue(from, *solved, p, useDevice, settings, budget, solution, reached, report, failure);
}
