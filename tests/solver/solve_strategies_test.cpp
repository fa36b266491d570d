// The solve strategies on a small grid (5 TFP x 2 mpr x 12 debt points): the
// robust strategy keeps a converged plain solve bit for bit; where the plain
// solve stops it reaches a fixed point of the calibration itself, through
// the damping portfolio or the caller's start, with bits that depend on the
// calibration and its start alone, or by going on from a schedule's solve
// that ran out of passes, or from its anchor; where nothing reaches one it
// returns the plain result, not converged, within its budgets. The fast
// strategy is the plain solve.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_parameters.h"
#include "parameter_structs.h"
#include "same_solution.h"
#include "solver/solve_entry.h"
#include "solver/strategies/anchor.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/continuation.h"
#include "solver/strategies/portfolio.h"
#include "solver/strategies/robust.h"
#include "solver/strategies/stall.h"
#include "solver/strategies/strategy.h"

namespace {

ParameterSet small(std::vector<std::pair<const char*, double>> changes = {})
{
    testmex::Array s = fixtures::small_struct();
    for (const auto& [key, value] : changes) fixtures::set_scalar(s, key, value);
    return CopyParameters(ViewOfStruct(s.get()));
}

std::unique_ptr<Solution> solve(const ParameterSet& p, Strategy strategy, const ParameterSet* p0 = nullptr,
                                const Solution* s0 = nullptr)
{
    StrategyOptions o;
    o.strategy = strategy;
    // The start as a caller hands it over: its parameters and result fields.
    const ParmView start_p = p0 ? ViewOf(*p0) : ParmView();
    const ParmView start_out = s0 ? GuessOf(*s0) : ParmView();
    if (p0) {
        o.start_parameters = &start_p;
        o.start_solution = &start_out;
    }
    auto r = std::make_unique<Solution>();
    std::string failure;
    EXPECT_EQ(SolveWithStrategy(ViewOf(p), 0, 0, o, *r, failure), SolveOutcome::Solved) << failure;
    return r;
}

// A plain solve started from the result converges within two passes.
bool is_fixed_point(const ParameterSet& p, const Solution& s)
{
    ParameterSet check = p;
    SetScalar(check, "maxiters", 1);
    const ParmView guess = GuessOf(s);
    SolveOptions o;
    o.initial_guess = &guess;
    Solution v;
    std::string failure;
    return SolveFromView(ViewOf(check), 0, 0, v, failure, o) == SolveOutcome::Solved && v.info.converged;
}

std::vector<std::string> purposes(const StrategyReport& r)
{
    std::vector<std::string> p;
    for (const RouteStep& s : r.route) p.push_back(s.purpose);
    return p;
}

class SolveStrategies : public ::testing::Test {
protected:
    void TearDown() override { omp_set_num_threads(threads_); }
    const int threads_ = omp_get_max_threads();
};

TEST_F(SolveStrategies, RobustKeepsAConvergedPlainSolveBitForBitAndFastIsThePlainSolve)
{
    const ParameterSet p = small();
    const auto plain = solve(p, Strategy::Plain);
    ASSERT_TRUE(plain->info.converged);
    const auto robust = solve(p, Strategy::Robust);
    ExpectSameSolution(*robust, *plain);
    EXPECT_TRUE(robust->report.plain_converged);
    EXPECT_TRUE(ResultConverged(*robust));
    EXPECT_EQ(purposes(robust->report), (std::vector<std::string>{"plain", "check"}));
    EXPECT_LE(robust->report.route[1].iterations, 2);
    const auto fast = solve(p, Strategy::Fast);
    ExpectSameSolution(*fast, *plain);
    EXPECT_EQ(purposes(fast->report), (std::vector<std::string>{"plain"}));
}

// Where the plain solve stops at maxiters, a fixed point of p itself: from
// the first schedule of the portfolio (beta 0.955 converges from zero in
// 2,038 passes under p's damping, 1,471 under the first schedule's), from a
// solved neighbour given as the start, or by going on from a schedule's
// solve that ran out of passes (the baseline with 1,001 passes: every
// schedule runs out, none stalls). The result is the solve that passed
// the check, with p's own parameters. The same bits on any number of threads
// and after other solves.
TEST_F(SolveStrategies, RobustReachesAFixedPointWherePlainStopsWhateverRanBeforeAndOnAnyThreads)
{
    const ParameterSet p0 = small({{"beta", 0.954}});
    const auto s0 = solve(p0, Strategy::Plain);
    ASSERT_TRUE(s0->info.converged);
    const struct {
        const char* what;
        ParameterSet p;
        const ParameterSet* start;
        std::vector<std::string> route;
    } cases[] = {
        {"through the portfolio", small({{"beta", 0.955}, {"maxiters", 1800}}), nullptr,
         {"plain", "damping", "check"}},
        {"from a start", small({{"beta", 0.955}, {"maxiters", 1500}}), &p0, {"plain", "continuation", "check"}},
        {"going on", small({{"maxiters", 1000}}), nullptr,
         {"plain", "damping", "damping", "damping", "damping", "going on", "check"}},
    };
    for (const auto& c : cases) {
        omp_set_num_threads(1);
        const auto one = solve(c.p, Strategy::Robust, c.start, c.start ? s0.get() : nullptr);
        EXPECT_FALSE(one->report.plain_converged) << c.what;
        ASSERT_TRUE(ResultConverged(*one)) << c.what << RouteSummary(one->report);
        EXPECT_EQ(purposes(one->report), c.route) << c.what;
        // The last solve is the check, of p itself, and the result passes it anew.
        EXPECT_EQ(one->report.route.back().moved, "") << c.what;
        EXPECT_TRUE(one->report.route.back().converged) << c.what;
        EXPECT_EQ(one->parms.UpdateWeightOldQ, s0->parms.UpdateWeightOldQ) << c.what;
        EXPECT_EQ(one->parms.UpdateWeightOldV, s0->parms.UpdateWeightOldV) << c.what;
        EXPECT_TRUE(is_fixed_point(c.p, *one)) << c.what << RouteSummary(one->report);
        EXPECT_EQ(SolveWarning(*one), "") << c.what;

        // Another calibration first, then the same one on three threads.
        omp_set_num_threads(3);
        solve(small({{"rra", 3}, {"maxiters", 300}}), Strategy::Robust);
        const auto three = solve(c.p, Strategy::Robust, c.start, c.start ? s0.get() : nullptr);
        ExpectSameSolution(*three, *one);
        EXPECT_EQ(purposes(three->report), purposes(one->report)) << c.what;
    }
}

// Going on starts from a schedule's solve that did not converge, the one
// that ended closest to the tolerances, under that schedule's last regime in
// every regime, and spends no more than its own budget.
TEST_F(SolveStrategies, RobustGoesOnFromTheClosestSolveThatDidNotConverge)
{
    const ParameterSet p = small({{"maxiters", 1000}});
    const auto robust = solve(p, Strategy::Robust);
    ASSERT_TRUE(ResultConverged(*robust)) << RouteSummary(robust->report);
    const std::vector<RouteStep>& route = robust->report.route;
    const RouteStep& on = route[route.size() - 2];
    ASSERT_EQ(on.purpose, "going on");
    EXPECT_LE(on.iterations, kGoingOnBudget * 1001);
    // "step N": a damping solve (here every schedule runs out of passes).
    ASSERT_EQ(on.start.rfind("step ", 0), 0u) << on.start;
    const size_t from = std::stoul(on.start.substr(5)) - 1;
    ASSERT_LT(from, route.size());
    EXPECT_EQ(route[from].purpose, "damping");
    EXPECT_EQ(route[from].iterations, 1001);
    int k = 0;
    for (size_t i = 1; i < from; ++i) k += route[i].purpose == "damping";
    EXPECT_EQ(on.moved, DescribeMove(p, WithLastRegimeThroughout(WithSchedule(p, kPortfolio[k]))));
}

// With 301 passes nothing converges here, under p's damping, any of the
// portfolio's, going on, from the anchor or from an edge (whose own solves
// stop at 301 passes too). The result is the plain one, not converged, the
// fallbacks spent no more than their budgets, and the warning names the
// schedules, the step that went on, the anchor where p is not its own
// anchor, and the edges where p moves two keys from it.
TEST_F(SolveStrategies, RobustWithoutAFixedPointReturnsThePlainResultWithinItsBudgetAndSaysWhatItTried)
{
    const struct {
        const char* what;
        ParameterSet p;
        const char* anchor;  // what the warning says of the anchor's solve, or null
        const char* edge;    // and of the last edge's, or null
    } cases[] = {
        {"its own anchor", small({{"maxiters", 300}}), nullptr, nullptr},
        {"another anchor", small({{"maxiters", 300}, {"beta", 0.955}}),
         ") anchor with beta 0.954 from zero, 301 passes, not converged", nullptr},
        {"two keys from the anchor", small({{"maxiters", 300}, {"beta", 0.955}, {"r", 0.0101}}),
         ") anchor with beta 0.954, r 0.01 from zero, 301 passes, not converged",
         ") edge with beta 0.954 from zero, 301 passes, not converged"},
    };
    for (const auto& c : cases) {
        const auto plain = solve(c.p, Strategy::Plain);
        ASSERT_FALSE(plain->info.converged) << c.what;
        const auto robust = solve(c.p, Strategy::Robust);
        ExpectSameSolution(*robust, *plain);
        EXPECT_FALSE(ResultConverged(*robust)) << c.what;
        EXPECT_FALSE(robust->report.plain_converged) << c.what;
        int fallbacks = 0;
        for (size_t i = 1; i < robust->report.route.size(); ++i) fallbacks += robust->report.route[i].iterations;
        EXPECT_GT(fallbacks, 0) << c.what;
        EXPECT_LE(fallbacks, (kFallbackBudget + kGoingOnBudget + (c.anchor ? kAnchorBudget : 0) +
                              (c.edge ? kEdgesBudget : 0)) *
                                 301)
            << c.what;
        EXPECT_EQ(robust->report.route.back().purpose, c.edge ? "edge" : c.anchor ? "anchor" : "going on") << c.what;
        const std::string warning = SolveWarning(*robust);
        EXPECT_EQ(warning.rfind("Not converged after 301 iterations (maxiters = 300): ", 0), 0u) << warning;
        EXPECT_NE(warning.find(" The robust strategy tried: 1) plain from zero, 301 passes, not converged; 2) damping "
                               "with UpdateWeightOldV [0.5 0.5], UpdateWeightOldQ [0.9 0.7], UpdateWeightOldDefProb "
                               "[0.9 0.7] from zero, "),
                  std::string::npos)
            << warning;
        EXPECT_NE(warning.find(") going on with UpdateWeightOldV [0.5 0.5], UpdateWeightOldQ [0.7 0.7], "
                               "UpdateWeightOldDefProb [0.7 0.7] from step 2, "),
                  std::string::npos)
            << warning;
        if (c.anchor) EXPECT_NE(warning.find(c.anchor), std::string::npos) << warning;
        if (c.edge) EXPECT_NE(warning.find(c.edge), std::string::npos) << warning;
    }
}

// From the anchor: its solve from zero (here the calibration of the start
// above, beta at its baseline 0.954), its check, and continuation to p, which
// gives the same bits as the continuation from that calibration's plain
// solve handed over as the start, on any number of threads.
TEST_F(SolveStrategies, FromTheAnchorIsTheContinuationFromTheAnchorsOwnSolution)
{
    // The anchor converges from zero in 1,999 passes, p in 2,038.
    const ParameterSet p = small({{"beta", 0.955}, {"maxiters", 2010}});
    const ParameterSet p0 = small({{"beta", 0.954}});
    EXPECT_EQ(DescribeMove(p0, AnchorOf(p)), "");
    const auto s0 = solve(p0, Strategy::Plain);
    const auto started = solve(p, Strategy::Robust, &p0, s0.get());
    ASSERT_EQ(purposes(started->report), (std::vector<std::string>{"plain", "continuation", "check"}));
    for (int threads : {1, 3}) {
        omp_set_num_threads(threads);
        StallHook stalls(p);
        PassBudget budget{kAnchorBudget * 2011};
        Solution s;
        bool reached = false;
        StrategyReport report;
        std::string failure;
        ASSERT_EQ(WalkFrom(AnchorOf(p), "anchor", p, 0, &stalls.hook, budget, s, reached, report, failure),
                  SolveOutcome::Solved)
            << failure;
        ASSERT_TRUE(reached) << RouteSummary(report);
        EXPECT_EQ(purposes(report), (std::vector<std::string>{"anchor", "check", "continuation", "check"}));
        EXPECT_EQ(report.route[0].moved, "beta 0.954");
        EXPECT_EQ(report.route[2].start, "step 1");
        EXPECT_EQ(report.route[0].iterations, s0->iter);
        EXPECT_EQ(budget.left, kAnchorBudget * 2011 - report.route[0].iterations - report.route[1].iterations -
                                   report.route[2].iterations - report.route[3].iterations);
        ExpectSameSolution(s, *started);
    }
}

TEST(StrategyAnchor, HoldsTheBaselineValuesOfTheEconomicKeysAndLeavesTheRestAsItIs)
{
    const auto baseline = fixtures::example_values("baseline_parameters.m");
    auto baseline_value = [&](const std::string& key) {
        for (const auto& [k, v] : baseline)
            if (k == key) return v.at(0);
        ADD_FAILURE() << key << " is no key of baseline_parameters.m";
        return 0.0;
    };
    for (const auto& [key, value] : kAnchorValues) EXPECT_EQ(value, baseline_value(key)) << key;
    // p moves economic keys and grid and iteration settings: only the
    // economic ones return to the baseline.
    const ParameterSet p = small({{"beta", 0.96}, {"rra", 3}, {"maxiters", 77}, {"bmax", 1.2}});
    const ParameterSet anchor = AnchorOf(p);
    EXPECT_EQ(ScalarOf(anchor, "beta"), 0.954);
    EXPECT_EQ(ScalarOf(anchor, "rra"), 2);
    for (const char* kept : {"maxiters", "bmax", "gridsize_b", "gridsize_tfp", "errtolQ", "UpdateRegimeIter"})
        EXPECT_EQ(ScalarOf(anchor, kept), ScalarOf(p, kept)) << kept;
}

// An edge is the anchor with one of the economic keys p moves at p's value,
// in the table's order, the m shock's support and mean as one; p's other
// settings are kept, every edge of a valid p passes the parameter checks,
// and there are none when the edges would be p itself or its anchor.
TEST(StrategyAnchor, EdgesMoveOneEconomicKeyOfPEachInTheTablesOrder)
{
    const struct {
        const char* what;
        ParameterSet p;
        std::vector<std::string> moved;  // DescribeMove(anchor, edge) of each edge
    } cases[] = {
        {"its own anchor", small({{"maxiters", 77}}), {}},
        {"one key", small({{"beta", 0.96}, {"bmax", 1.2}}), {}},
        {"two keys", small({{"r", 0.011}, {"beta", 0.96}, {"maxiters", 77}}), {"beta 0.96", "r 0.011"}},
        {"three keys", small({{"reenterprob", 0.04}, {"rra", 3}, {"d_yy", 0.25}}),
         {"rra 3", "d_yy 0.25", "reenterprob 0.04"}},
        // msd_mlb alone would lie above the anchor's mean 0, msd_mmean alone
        // above its upper bound 0.006: either edge would fail the checks.
        {"the m shock's support and mean together",
         small({{"msd_mDval", 0.002}, {"msd_mlb", 0.001}, {"msd_mub", 0.01}, {"msd_mmean", 0.007}, {"beta", 0.96}}),
         {"beta 0.96", "msd_mmean 0.007, msd_mlb 0.001, msd_mub 0.01, msd_mDval 0.002"}},
    };
    for (const auto& c : cases) {
        const ParameterSet anchor = AnchorOf(c.p);
        Parms own;
        ASSERT_EQ(ReadParms(own, ViewOf(c.p), GridLimits::Solver), 0) << c.what;
        ASSERT_EQ(CheckParms(own, false), 0) << c.what;
        std::vector<std::string> moved;
        for (const ParameterSet& edge : EdgesOf(c.p)) {
            moved.push_back(DescribeMove(anchor, edge));
            EXPECT_EQ(ScalarOf(edge, "maxiters"), ScalarOf(c.p, "maxiters")) << c.what;
            EXPECT_EQ(ScalarOf(edge, "bmax"), ScalarOf(c.p, "bmax")) << c.what;
            Parms parms;
            ASSERT_EQ(ReadParms(parms, ViewOf(edge), GridLimits::Solver), 0) << c.what;
            EXPECT_EQ(CheckParms(parms, false), 0) << c.what << ": " << DescribeMove(anchor, edge);
        }
        EXPECT_EQ(moved, c.moved) << c.what;
    }
}

// A schedule writes the last regime's weights (and, when it says so, the
// first regime's price weights), keeping the rest of p.
TEST(DampingPortfolio, WritesTheScheduleOnTheRegimesPHas)
{
    using W = std::vector<double>;
    const struct {
        const char* what;
        W V, Q;
        DampingSchedule schedule;
        W wantV, wantQ;
    } cases[] = {
        {"two regimes", {0.5, 0}, {0.9, 0.8}, {0.3, 0.7, NAN}, {0.5, 0.3}, {0.9, 0.7}},
        {"both regimes' prices", {0.5, 0}, {0.9, 0.8}, {0, 0.9, 0.95}, {0.5, 0}, {0.95, 0.9}},
        {"one regime", {0.5}, {0.9}, {0, 0.9, 0.95}, {0}, {0.9}},
        {"three regimes", {0.5, 0.4, 0}, {0.9, 0.85, 0.8}, {0.2, 0.75, NAN}, {0.5, 0.4, 0.2}, {0.9, 0.85, 0.75}},
    };
    for (const auto& c : cases) {
        ParameterSet p = small();
        SetValues(p, "UpdateWeightOldV", c.V);
        SetValues(p, "UpdateWeightOldQ", c.Q);
        SetValues(p, "UpdateWeightOldDefProb", c.Q);
        const ParameterSet q = WithSchedule(p, c.schedule);
        EXPECT_EQ(FieldOf(q, "UpdateWeightOldV")->values, c.wantV) << c.what;
        EXPECT_EQ(FieldOf(q, "UpdateWeightOldQ")->values, c.wantQ) << c.what;
        EXPECT_EQ(FieldOf(q, "UpdateWeightOldDefProb")->values, c.wantQ) << c.what;
        EXPECT_EQ(ScalarOf(q, "UpdateRegimeIter"), ScalarOf(p, "UpdateRegimeIter")) << c.what;
        EXPECT_EQ(ScalarOf(q, "beta"), ScalarOf(p, "beta")) << c.what;
    }
}

// The stall rule on score trajectories of the shapes measured: it must let
// a solve that plateaus for 625 passes and then converges (the baseline's
// plain solve) and one that gains 11 % every 700 passes run on, and stop one
// that has not gained 10 % on its best for a window of 800 passes exactly
// then.
TEST(StallRule, StopsAfterAWindowWithoutGainAndLetsTheMeasuredPlateausRunOn)
{
    auto score = [](const char* shape, int k) {
        const std::string s = shape;
        if (s == "plateau") return k < 1000 ? 1e4 - 5 * k : k < 1625 ? 5e3 + (k % 7) : 5e3 * std::pow(0.99, k - 1625);
        if (s == "slow gain") return 1e4 * std::pow(0.89, k / 700);
        // Halves every 100 passes to pass 1,000, then wanders above its best.
        return k <= 1000 ? 1e4 * std::pow(0.5, k / 100) : 9.765625 * (1.05 + 0.05 * std::sin(k));
    };
    const struct {
        const char* shape;
        int stopped_at;  // 0: runs on to the end
    } cases[] = {{"plateau", 0}, {"slow gain", 0}, {"wander", 1800}};
    for (const auto& c : cases) {
        PassHook hook;
        StallRun run;
        run.errtolV = run.errtolQ = 1;
        AddStallCheck(hook, run);
        StateArrays arrays;
        int stopped = 0;
        for (int k = 1; k <= 3000 && !stopped; ++k) {
            PassErrors e;
            e.error.fill(score(c.shape, k));
            bool stop = false;
            ASSERT_EQ(hook.after(k, e, arrays, stop), 0);
            if (stop) stopped = k;
        }
        EXPECT_EQ(stopped, c.stopped_at) << c.shape;
    }
}

// The shares of the way a walk tries for a run of failed (0) and successful
// (1) steps: a failure halves the step it tried, so a step cut short at the
// target is not tried twice from the same point; a success doubles the
// stride; a failed step of min_stride or less ends the walk.
TEST(ContinuationSteps, HalveTheStepTriedAndNeverRepeatAFailedOne)
{
    const struct {
        const char* what;
        std::vector<int> outcomes;
        std::vector<double> tried;
        bool gives_up;
    } cases[] = {
        {"direct", {1}, {1}, false},
        {"half, then the rest", {0, 1, 1}, {1, 0.5, 1}, false},
        {"the rest fails after half", {0, 1, 0, 1, 1}, {1, 0.5, 1, 0.75, 1}, false},
        {"doubling after a success", {0, 0, 1, 1, 1}, {1, 0.5, 0.25, 0.75, 1}, false},
        {"down to the smallest step", {0, 0, 0, 0, 0, 0, 0}, {1, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625}, true},
    };
    for (const auto& c : cases) {
        ContinuationStep at;
        std::vector<double> tried;
        bool gave_up = false, reached = false;
        for (int ok : c.outcomes) {
            ASSERT_FALSE(gave_up || reached) << c.what;
            tried.push_back(at.next());
            if (ok) {
                at.succeeded();
                reached = at.t >= 1;
            } else {
                gave_up = !at.failed(ContinuationSettings().min_stride);
            }
        }
        EXPECT_EQ(tried, c.tried) << c.what;
        EXPECT_EQ(gave_up, c.gives_up) << c.what;
        EXPECT_EQ(reached, !c.gives_up) << c.what;
    }
}

}  // namespace
