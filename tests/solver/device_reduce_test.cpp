// The device reductions behind the iteration's errors: the largest change
// with its position (the first of equal largest entries, NaN above every
// number, whatever the number of threads) and the count of states above a
// tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <omp.h>

#include "platform/device_reduce.h"

namespace {

TEST(DeviceReduce, LargestEntryAndItsFirstPosition)
{
    const struct {
        const char* what;
        std::vector<double> values;
        double largest;  // NaN: the result must be NaN
        int index;
    } cases[] = {
        {"one entry", {0.25}, 0.25, 0},
        {"largest last", {1.0, 2.0, 3.0}, 3.0, 2},
        {"equal largest: the lowest position", {1.0, 3.0, 2.0, 3.0}, 3.0, 1},
        {"all equal", {2.0, 2.0, 2.0}, 2.0, 0},
        {"infinity", {1.0, INFINITY, 2.0}, INFINITY, 1},
        {"a NaN above infinity", {1.0, INFINITY, NAN}, NAN, 2},
        {"several NaNs: the first", {1.0, NAN, 5.0, NAN}, NAN, 1},
    };
    for (const auto& c : cases) {
        const device::Largest got = device::max_element(c.values.data(), static_cast<int>(c.values.size()));
        if (std::isnan(c.largest))
            EXPECT_TRUE(std::isnan(got.value)) << c.what;
        else
            EXPECT_EQ(got.value, c.largest) << c.what;
        EXPECT_EQ(got.index, c.index) << c.what;
    }
}

TEST(DeviceReduce, PositionDoesNotDependOnTheNumberOfThreads)
{
    // A state space's worth of changes with the largest value three times,
    // the first of them in the last thread's share when the work is split.
    const int n = 51000;
    std::vector<double> changes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) changes[static_cast<size_t>(i)] = std::fabs(std::sin(0.001 * i));
    for (int at : {45000, 47000, 50999}) changes[static_cast<size_t>(at)] = 1.5;
    const int threads = omp_get_max_threads();
    for (int t : {1, 2, 3, 8}) {
        omp_set_num_threads(t);
        const device::Largest got = device::max_element(changes.data(), n);
        EXPECT_EQ(got.value, 1.5) << t << " threads";
        EXPECT_EQ(got.index, 45000) << t << " threads";
    }
    changes[46000] = NAN;
    for (int t : {1, 8}) {
        omp_set_num_threads(t);
        EXPECT_EQ(device::max_element(changes.data(), n).index, 46000) << t << " threads";
    }
    omp_set_num_threads(threads);
}

TEST(DeviceReduce, CountsEntriesAboveTheBoundAndNaN)
{
    const std::vector<double> v = {0.5, 2.0, NAN, 1.0, 3.0, -INFINITY, INFINITY};
    const int n = static_cast<int>(v.size());
    EXPECT_EQ(device::count_above(v.data(), n, 1.0), 4);  // 2, NaN, 3, Inf; 1.0 itself is within
    EXPECT_EQ(device::count_above(v.data(), n, 10.0), 2);
    EXPECT_EQ(device::count_above(v.data(), n, -1.0), 6);
    EXPECT_EQ(device::count_above(v.data(), n, INFINITY), 1);  // only the NaN
}

}  // namespace
