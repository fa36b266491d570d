// Solves and policies started together from several threads of one process:
// each reads the model constants of its own run, and returns exactly what it
// returns alone.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "parameter_structs.h"
#include "solver/simulate.h"
#include "solver/solve.h"
#include "tests/solver/same_solution.h"

namespace {

Solution solve(const testmex::Array& s)
{
    Solution sol;
    std::string failure;
    EXPECT_EQ(SolveFromView(ViewOfStruct(s.get()), 0, 0, sol, failure), SolveOutcome::Solved) << failure;
    return sol;
}

Partition policy(const Solution& s)
{
    Partition part;
    EXPECT_EQ(ComputePartition(s.parms, ViewOfSolution(s), 0, part), 0);
    return part;
}

void ExpectSamePartition(const Partition& a, const Partition& b)
{
    EXPECT_EQ(a.offsets, b.offsets);
    EXPECT_EQ(a.def_prob, b.def_prob);
    EXPECT_EQ(a.def_thresh, b.def_thresh);
    ASSERT_EQ(a.intervals.size(), b.intervals.size());
    for (size_t i = 0; i < a.intervals.size(); ++i) {
        const RepaidInterval& x = a.intervals[i];
        const RepaidInterval& y = b.intervals[i];
        EXPECT_TRUE(x.lo == y.lo && x.hi == y.hi && x.mass == y.mass && x.cash == y.cash && x.choice == y.choice)
            << "interval " << i;
    }
}

TEST(ConcurrentSolves, EachEqualsTheSameRunAlone)
{
    // Two calibrations that differ in every constant the kernels read, from
    // the grids to the damping, so that constants shared between the runs
    // would show.
    testmex::Array first = fixtures::small_struct();
    fixtures::set_scalar(first, "maxiters", 60);
    testmex::Array second = fixtures::small_struct();
    fixtures::set_scalar(second, "maxiters", 60);
    fixtures::set_scalar(second, "beta", 0.9);
    fixtures::set_scalar(second, "prob_liqshock", 0.2);
    fixtures::set_scalar(second, "gridsize_b", 9);

    const Solution alone[2] = {solve(first), solve(second)};
    ASSERT_NE(alone[0].CVND.size(), alone[1].CVND.size());
    const Partition alone_policy[2] = {policy(alone[0]), policy(alone[1])};

    // Four solves and two policies, released at once.
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<Solution> solved(4);
    std::vector<Partition> policies(2);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < solved.size(); ++k)
        threads.emplace_back([&, k] {
            start.wait();
            solved[k] = solve(k % 2 ? second : first);
        });
    for (size_t k = 0; k < policies.size(); ++k)
        threads.emplace_back([&, k] {
            start.wait();
            policies[k] = policy(alone[k]);
        });
    go.set_value();
    for (std::thread& t : threads) t.join();

    for (size_t k = 0; k < solved.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "solve " << k);
        ExpectSameSolution(solved[k], alone[k % 2]);
    }
    for (size_t k = 0; k < policies.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "policy " << k);
        ExpectSamePartition(policies[k], alone_policy[k]);
    }
}

}  // namespace
