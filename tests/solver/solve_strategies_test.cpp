// The solve strategies on a small grid (5 TFP x 2 mpr x 12 debt points): the
// robust strategy keeps a converged plain solve bit for bit; where the plain
// solve stops it reaches a fixed point of the calibration itself, through
// the anchor or the caller's start, with bits that depend on the calibration
// and its start alone; where nothing reaches one it returns the plain result,
// not converged, within its budget. The fast strategy is the plain solve.
#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <string>
#include <vector>

#include "modules/mex/mex_parameters.h"
#include "parameter_structs.h"
#include "same_solution.h"
#include "solver/solve_entry.h"
#include "solver/strategies/anchor.h"
#include "solver/strategies/parameter_set.h"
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
// the anchor (debt_m at its baseline 0.05 converges from zero in about 2,000
// passes, 0.06 needs about 3,300), or from a solved neighbour given as the
// start. The same bits on any number of threads and after other solves.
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
        {"through the anchor", small({{"debt_m", 0.06}, {"maxiters", 2500}}), nullptr,
         {"plain", "anchor", "check", "continuation", "check"}},
        {"from a start", small({{"beta", 0.955}, {"maxiters", 1500}}), &p0, {"plain", "continuation", "check"}},
    };
    for (const auto& c : cases) {
        omp_set_num_threads(1);
        const auto one = solve(c.p, Strategy::Robust, c.start, c.start ? s0.get() : nullptr);
        EXPECT_FALSE(one->report.plain_converged) << c.what;
        ASSERT_TRUE(ResultConverged(*one)) << c.what << RouteSummary(one->report);
        EXPECT_EQ(purposes(one->report), c.route) << c.what;
        // The last solve is of p itself, and the result passes the check anew.
        EXPECT_EQ(one->report.route.end()[-2].moved, "") << c.what;
        EXPECT_TRUE(is_fixed_point(c.p, *one)) << c.what;
        EXPECT_EQ(SolveWarning(*one), "") << c.what;

        // Another calibration first, then the same one on three threads.
        omp_set_num_threads(3);
        solve(small({{"rra", 3}, {"maxiters", 300}}), Strategy::Robust);
        const auto three = solve(c.p, Strategy::Robust, c.start, c.start ? s0.get() : nullptr);
        ExpectSameSolution(*three, *one);
        EXPECT_EQ(purposes(three->report), purposes(one->report)) << c.what;
    }
}

// With 1,001 passes nothing converges here: the plain solve, the homotopy
// start (the calibration is its own anchor). The result is the plain one, not
// converged, and the fallbacks spent no more than the plain solve could.
TEST_F(SolveStrategies, RobustWithoutAFixedPointReturnsThePlainResultWithinItsBudgetAndSaysWhatItTried)
{
    const ParameterSet p = small({{"maxiters", 1000}});
    const auto plain = solve(p, Strategy::Plain);
    ASSERT_FALSE(plain->info.converged);
    const auto robust = solve(p, Strategy::Robust);
    ExpectSameSolution(*robust, *plain);
    EXPECT_FALSE(ResultConverged(*robust));
    EXPECT_FALSE(robust->report.plain_converged);
    int fallbacks = 0;
    for (size_t i = 1; i < robust->report.route.size(); ++i) fallbacks += robust->report.route[i].iterations;
    EXPECT_GT(fallbacks, 0);
    EXPECT_LE(fallbacks, 1001);
    const std::string warning = SolveWarning(*robust);
    EXPECT_EQ(warning.rfind("Not converged after 1001 iterations (maxiters = 1000): ", 0), 0u) << warning;
    EXPECT_NE(warning.find(" The robust strategy tried: 1) plain from zero, 1001 passes, not converged; 2) homotopy "
                           "with msd_mstd 0.012"),
              std::string::npos)
        << warning;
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
    for (const char* kept : {"maxiters", "bmax", "gridsize_b", "gridsize_tfp", "errtolQ"})
        EXPECT_EQ(ScalarOf(anchor, kept), ScalarOf(p, kept)) << kept;
}

}  // namespace
