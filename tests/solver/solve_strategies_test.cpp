// The solve strategies on a small grid (5 TFP x 2 mpr x 12 debt points): the
// robust strategy keeps a converged plain solve bit for bit, reaches a fixed
// point where the plain solve stops, and gives bits that depend on the
// calibration and its start alone; the fast strategy's result is a fixed
// point of the plain iteration or the plain solve itself.
#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <string>

#include "parameter_structs.h"
#include "modules/mex/mex_parameters.h"
#include "same_solution.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/strategy.h"

namespace {


ParameterSet small(double beta, double maxiters)
{
    testmex::Array s = fixtures::small_struct();
    fixtures::set_scalar(s, "beta", beta);
    fixtures::set_scalar(s, "maxiters", maxiters);
    return CopyParameters(ViewOfStruct(s.get()));
}

std::unique_ptr<Solution> solve(const ParameterSet& p, Strategy strategy, const ParameterSet* p0 = nullptr, const Solution* s0 = nullptr)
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

class SolveStrategies : public ::testing::Test {
protected:
    void TearDown() override { omp_set_num_threads(threads_); }
    const int threads_ = omp_get_max_threads();
};

TEST_F(SolveStrategies, RobustKeepsAConvergedPlainSolveBitForBit)
{
    const ParameterSet p = small(0.954, 4000);
    const auto plain = solve(p, Strategy::Plain);
    ASSERT_TRUE(plain->info.converged);
    const auto robust = solve(p, Strategy::Robust);
    ExpectSameSolution(*robust, *plain);
    EXPECT_TRUE(robust->report.plain_converged);
    EXPECT_TRUE(robust->report.fixed_point);
    ASSERT_EQ(robust->report.route.size(), 2u);  // the plain solve and its check
    EXPECT_EQ(robust->report.route[1].purpose, "check");
    EXPECT_LE(robust->report.route[1].iterations, 2);
}

// The plain solve from zero needs about 2,000 passes here; with maxiters 1500
// it stops, while steps from a solved neighbour each need far fewer.
TEST_F(SolveStrategies, RobustReachesAFixedPointWherePlainStopsWhateverRanBeforeAndOnAnyThreads)
{
    const ParameterSet p0 = small(0.954, 4000);
    const auto anchor = solve(p0, Strategy::Plain);
    ASSERT_TRUE(anchor->info.converged);
    const ParameterSet p = small(0.955, 1500);

    omp_set_num_threads(1);
    const auto one = solve(p, Strategy::Robust, &p0, anchor.get());
    EXPECT_FALSE(one->report.plain_converged);
    ASSERT_TRUE(one->report.fixed_point) << RouteSummary(one->report);
    EXPECT_TRUE(one->info.converged);
    EXPECT_TRUE(is_fixed_point(p, *one));
    EXPECT_EQ(one->report.route.front().purpose, "plain");
    EXPECT_EQ(one->report.route.back().purpose, "check");

    // Another calibration first, then the same one on three threads.
    omp_set_num_threads(3);
    solve(small(0.95, 1500), Strategy::Robust, &p0, anchor.get());
    const auto three = solve(p, Strategy::Robust, &p0, anchor.get());
    ExpectSameSolution(*three, *one);
    EXPECT_EQ(three->report.route.size(), one->report.route.size());
}

TEST_F(SolveStrategies, FastEndsAtAFixedPointOrIsThePlainSolve)
{
    for (const double beta : {0.954, 0.96}) {
        const ParameterSet p = small(beta, 4000);
        const auto fast = solve(p, Strategy::Fast);
        if (fast->report.fixed_point && fast->report.route.front().purpose == "accelerated") {
            EXPECT_TRUE(fast->info.converged) << beta;
            EXPECT_TRUE(is_fixed_point(p, *fast)) << beta;
        } else {
            ExpectSameSolution(*fast, *solve(p, Strategy::Plain));
        }
        // The same bits on another thread count.
        omp_set_num_threads(1);
        ExpectSameSolution(*solve(p, Strategy::Fast), *fast);
        omp_set_num_threads(threads_);
    }
}

}  // namespace
