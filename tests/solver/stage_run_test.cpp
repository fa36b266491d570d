// The stages of a pass on the CPU backend: every item of every stage runs
// once, a stage sees everything the one before wrote, and a solve gives the
// same bits whatever the number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <cmath>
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

// The first largest entry of `v`, NaN above every number (a scan).
device::Largest scanned_largest(const std::vector<double>& v)
{
    device::Largest best{v[0], 0};
    for (int t = 1; t < static_cast<int>(v.size()); ++t) {
        const double x = v[static_cast<size_t>(t)];
        if (best.value == best.value && (x != x || x > best.value)) best = {x, t};
    }
    return best;
}

// The row stage: the sums of every state once, in runs within their row;
// each part after the sums and the parts before it everywhere in its row
// (each reads the mirror state of the row); the maxima of a scan, with ties
// and NaNs in rows whose blocks come in another order than their states
// (rows 1 and `step` in the cases with step > 1). The thread counts give
// blocks of one row and of several, a column in one block, and a short last
// block (99 rows in columns of 33: 12, 12 and 9 rows on one thread).
TEST(StageRun, RowStageRunsEachRowFromItsSumsToItsMaxima)
{
    const ThreadsRestored restored;
    const struct {
        int rows, row, run, step;
    } cases[] = {{1, 5, 8, 1}, {6, 37, 8, 3}, {40, 100, 64, 5}, {12, 64, 64, 4}, {63, 100, 64, 3},
                 {96, 10, 8, 2}, {99, 7, 8, 3}, {64, 9, 4, 8}};
    for (int threads : {1, 3, 8}) {
        omp_set_num_threads(threads);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.rows << " rows of " << c.row << ", runs " << c.run << ", step "
                                              << c.step << ", " << threads
                                              << " threads");
            const int n = c.rows * c.row;
            const size_t size = static_cast<size_t>(n);
            std::vector<std::atomic<int>> visits(size);
            std::atomic<int> bad_runs{0};
            std::vector<double> sums(size, 0.0), first(size, 0.0), second(size, 0.0), third(size, 0.0),
                ties(size, 1.0), nans(size, 1.0);
            const int late_row = c.rows > c.step ? c.step : c.rows - 1;
            const int early_row = c.rows > 1 ? 1 : 0;
            for (int at : {late_row * c.row + 2, early_row * c.row + 4, n - 1}) ties[static_cast<size_t>(at)] = 2.0;
            for (int at : {late_row * c.row, early_row * c.row + 3}) nans[static_cast<size_t>(at)] = NAN;
            std::atomic<int>* v = visits.data();
            double* a = sums.data();
            double* b = first.data();
            double* d = second.data();
            double* e = third.data();
            const int row = c.row;
            auto mirror = [row](int t) { return t / row * row + (row - 1 - t % row); };
            device::Largest got[4];
            const auto stage = device::row_stage(
                "rows", device::rows("sums", n, c.row, c.run, c.step,
                                     [&, v, a](int t, int k) {
                                         const int offset = t % c.row;
                                         if (k < 1 || k > c.run || offset % c.run != 0 || offset + k > c.row)
                                             bad_runs.fetch_add(1);
                                         for (int i = 0; i < k && t + i < n; ++i) {
                                             v[t + i].fetch_add(1);
                                             a[t + i] = t + i + 1.0;
                                         }
                                     }),
                device::Maxima{"maxima", n, {d, e, ties.data(), nans.data()}, {&got[0], &got[1], &got[2], &got[3]}},
                device::stage("first", n, [=](int t) { b[t] = 2.0 * a[mirror(t)]; }),
                device::fused("second and third", n, [=](int t) { d[t] = b[mirror(t)] + 1.0; },
                              [=](int t) { e[t] = -d[t]; }));
            ASSERT_EQ(device::run_stages(stage), 0);
            EXPECT_EQ(bad_runs.load(), 0);
            int wrong = 0;
            for (int t = 0; t < n; ++t)
                wrong += visits[static_cast<size_t>(t)].load() != 1 || second[static_cast<size_t>(t)] != 2.0 * t + 3.0;
            EXPECT_EQ(wrong, 0);
            const std::vector<double>* arrays[] = {&second, &third, &ties, &nans};
            for (size_t k = 0; k < 4; ++k) {
                const device::Largest want = scanned_largest(*arrays[k]);
                EXPECT_EQ(got[k].index, want.index) << "array " << k;
                EXPECT_TRUE(got[k].value == want.value || (std::isnan(got[k].value) && std::isnan(want.value)))
                    << "array " << k;
            }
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
