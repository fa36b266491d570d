// Solves started from several threads of one process: each returns exactly
// what it returns alone (the constant block is process-wide, so the library
// runs them one after the other).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "solver/solve.h"
#include "tests/solver/same_solution.h"
#include "parameter_structs.h"

namespace {

Solution solve(const testmex::Array& s)
{
    Solution sol;
    std::string failure;
    EXPECT_EQ(SolveFromView(ViewOfStruct(s.get()), 0, 0, sol, failure), SolveOutcome::Solved) << failure;
    return sol;
}

TEST(ConcurrentSolves, EachEqualsTheSameSolveAlone)
{
    // Two calibrations that differ in every constant the kernels read from
    // the grids to the damping, so that a shared block would show.
    testmex::Array first = fixtures::small_struct();
    fixtures::set_scalar(first, "maxiters", 60);
    testmex::Array second = fixtures::small_struct();
    fixtures::set_scalar(second, "maxiters", 60);
    fixtures::set_scalar(second, "beta", 0.9);
    fixtures::set_scalar(second, "prob_liqshock", 0.2);
    fixtures::set_scalar(second, "gridsize_b", 9);

    const Solution alone_first = solve(first);
    const Solution alone_second = solve(second);
    ASSERT_NE(alone_first.CVND.size(), alone_second.CVND.size());

    std::vector<Solution> together(4);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < together.size(); ++k)
        threads.emplace_back([&, k] { together[k] = solve(k % 2 ? second : first); });
    for (std::thread& t : threads) t.join();
    for (size_t k = 0; k < together.size(); ++k) ExpectSameSolution(together[k], k % 2 ? alone_second : alone_first);
}

}  // namespace
