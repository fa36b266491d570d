// The stages of a pass on the CPU backend: every item of every stage runs
// once, a stage sees everything the one before wrote, and a solve gives the
// same bits whatever the number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_launch.h"
#include "solver/solve.h"
#include "tests/solver/same_solution.h"
#include "parameter_structs.h"

namespace {

// Restores OpenMP's thread count at the end of a test.
struct ThreadsRestored {
    int saved = omp_get_max_threads();
    ~ThreadsRestored() { omp_set_num_threads(saved); }
};

TEST(StageRun, EachItemOnceAndEachStageAfterTheOneBefore)
{
    const ThreadsRestored restored;
    for (int threads : {1, 3, 8}) {
        omp_set_num_threads(threads);
        for (int n : {1, 16, 17, 63, 64, 129, 1000, 51000}) {
            SCOPED_TRACE(::testing::Message() << n << " items, " << threads << " threads");
            std::vector<std::atomic<int>> visits(static_cast<size_t>(n));
            std::vector<double> first(static_cast<size_t>(n)), second(static_cast<size_t>(n));
            double* a = first.data();
            double* b = second.data();
            std::atomic<int>* v = visits.data();
            // The first item is slow, so that the other threads reach the
            // second stage's gate long before the first stage ends; each item
            // of the second stage reads an item of the first that another
            // chunk wrote.
            ASSERT_EQ(device::run_stages(device::stage("first", n,
                                                       [=](int t) {
                                                           if (t == 0)
                                                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                                           v[t].fetch_add(1);
                                                           a[t] = t + 1.0;
                                                       }),
                                         device::stage("second", n, [=](int t) { b[t] = a[n - 1 - t] * 2.0; })),
                      0);
            int wrong = 0;
            for (int t = 0; t < n; ++t)
                wrong += visits[static_cast<size_t>(t)].load() != 1 || second[static_cast<size_t>(t)] != 2.0 * (n - t);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A stage of runs of rows: every state once, each run inside one row,
// starting at a multiple of the run length from the row's start and no
// longer than it; rows shorter than a run, a short last run, and both
// orders of the rows.
TEST(StageRun, RowRunsCoverEachStateOnceWithinItsRow)
{
    const ThreadsRestored restored;
    const struct {
        int rows, row, run, step;
    } cases[] = {{1, 5, 8, 1}, {6, 37, 8, 6}, {6, 37, 8, 3}, {12, 64, 64, 4}, {40, 100, 64, 40}, {40, 100, 64, 5}};
    for (int threads : {1, 3}) {
        omp_set_num_threads(threads);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.rows << " rows of " << c.row << ", runs " << c.run << ", step "
                                              << c.step << ", " << threads << " threads");
            const int n = c.rows * c.row;
            std::vector<std::atomic<int>> visits(static_cast<size_t>(n));
            std::atomic<int> bad_runs{0};
            std::atomic<int>* v = visits.data();
            ASSERT_EQ(device::run_stages(device::rows("runs", n, c.row, c.run, c.step,
                                                      [&, v](int t, int k) {
                                                          const int offset = t % c.row;
                                                          if (k < 1 || k > c.run || offset % c.run != 0 ||
                                                              offset + k > c.row)
                                                              bad_runs.fetch_add(1);
                                                          for (int i = 0; i < k && t + i < n; ++i)
                                                              v[t + i].fetch_add(1);
                                                      })),
                      0);
            EXPECT_EQ(bad_runs.load(), 0);
            int wrong = 0;
            for (int t = 0; t < n; ++t) wrong += visits[static_cast<size_t>(t)].load() != 1;
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(StageRun, ASolveGivesTheSameBitsOnAnyNumberOfThreads)
{
    // 1,200 states: enough for every thread count below to take part.
    testmex::Array p = fixtures::small_struct();
    fixtures::set_scalar(p, "gridsize_b", 120);
    fixtures::set_scalar(p, "maxiters", 40);
    const ThreadsRestored restored;
    std::vector<Solution> solved;
    for (int threads : {1, 2, 3, 8, 15}) {
        omp_set_num_threads(threads);
        Solution sol;
        std::string failure;
        ASSERT_EQ(SolveFromView(ViewOfStruct(p.get()), 0, 0, sol, failure), SolveOutcome::Solved) << failure;
        solved.push_back(sol);
    }
    for (size_t k = 1; k < solved.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "thread count number " << k);
        ExpectSameSolution(solved[k], solved[0]);
    }
}

}  // namespace
