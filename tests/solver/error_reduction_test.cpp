// The device reductions behind the iteration's errors: device::max_element
// and the Maxima stage of a pass (on the CPU the threads' blocks folded in
// order), the largest entry with NaN above every number, so that a NaN
// anywhere keeps the solve from converging, and its position (the first of
// equal largest entries, whatever the number of threads); device::count_above,
// the states whose change exceeds a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <omp.h>

#include "platform/device_launch.h"
#include "platform/device_reduce.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ErrorReduction, LargestEntryWithNaNAboveEverythingAndItsFirstPosition)
{
    const struct {
        const char* name;
        std::vector<double> values;
        double largest;  // NaN: the result must be NaN
        int index;
    } cases[] = {
        {"one entry", {0.25}, 0.25, 0},
        {"largest in the middle", {1.0, 3.0, 2.0}, 3.0, 1},
        {"largest last", {1.0, 2.0, 3.0}, 3.0, 2},
        {"all equal", {2.0, 2.0, 2.0}, 2.0, 0},
        {"equal largest: the lowest position", {1.0, 3.0, 2.0, 3.0}, 3.0, 1},
        {"negative entries", {-3.0, -1.0, -2.0}, -1.0, 1},
        {"infinity", {1.0, kInf, 2.0}, kInf, 1},
        {"only minus infinity", {-kInf, -kInf}, -kInf, 0},
        {"NaN first", {kNaN, 1.0, 2.0}, kNaN, 0},
        {"NaN in the middle", {1.0, kNaN, 2.0}, kNaN, 1},
        {"NaN last, after infinity", {1.0, kInf, kNaN}, kNaN, 2},
        {"several NaNs: the first", {1.0, kNaN, 5.0, kNaN}, kNaN, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const device::Largest got = device::max_element(c.values.data(), static_cast<int>(c.values.size()));
        if (std::isnan(c.largest)) {
            EXPECT_TRUE(std::isnan(got.value)) << got.value;
        } else {
            EXPECT_EQ(got.value, c.largest);
        }
        EXPECT_EQ(got.index, c.index);
    }
}

// A state space's worth of changes, the largest (or a NaN) at either end or
// inside.
TEST(ErrorReduction, FindsTheLargestAnywhereInALongArray)
{
    const int n = 51000;
    for (int at : {0, 1, 12345, n - 1}) {
        SCOPED_TRACE(::testing::Message() << "at " << at);
        std::vector<double> changes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) changes[static_cast<size_t>(i)] = std::fabs(std::sin(0.001 * i));
        changes[static_cast<size_t>(at)] = 1.5;
        EXPECT_EQ(device::max_element(changes.data(), n).value, 1.5);
        EXPECT_EQ(device::max_element(changes.data(), n).index, at);
        changes[static_cast<size_t>(at)] = kNaN;
        EXPECT_TRUE(std::isnan(device::max_element(changes.data(), n).value));
        EXPECT_EQ(device::max_element(changes.data(), n).index, at);
    }
}

TEST(ErrorReduction, PositionDoesNotDependOnTheNumberOfThreads)
{
    // The largest value three times, the first of them in the last thread's
    // share when the work is split.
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
    omp_set_num_threads(threads);
}

// The stage a pass ends with, on arrays whose largest entries repeat across
// the threads' shares; each thread count must give the positions of a scan.
TEST(ErrorReduction, MaximaStageGivesTheFirstLargestWhateverTheThreads)
{
    const int n = 1000;
    std::vector<double> ties(static_cast<size_t>(n), 1.0), nans(static_cast<size_t>(n), 1.0),
        falling(static_cast<size_t>(n)), lowest(static_cast<size_t>(n), -kInf);
    for (int at : {700, 701, 999}) ties[static_cast<size_t>(at)] = 2.0;
    for (int at : {300, 998}) nans[static_cast<size_t>(at)] = kNaN;
    nans[10] = kInf;
    for (int i = 0; i < n; ++i) falling[static_cast<size_t>(i)] = -i;
    const struct {
        const char* name;
        const std::vector<double>* values;
        int index;
    } arrays[] = {{"ties in later shares", &ties, 700},
                  {"NaNs after an infinity", &nans, 300},
                  {"all equal", &lowest, 0},
                  {"largest first", &falling, 0}};
    const int threads = omp_get_max_threads();
    for (int t : {1, 2, 3, 7, 16}) {
        omp_set_num_threads(t);
        device::Largest got[4];
        device::Maxima m{"maxima", n, {}, {}};
        for (size_t k = 0; k < 4; ++k) {
            m.arrays.push_back(arrays[k].values->data());
            m.out.push_back(&got[k]);
        }
        ASSERT_EQ(device::run_stages(m), 0);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(got[k].index, arrays[k].index) << arrays[k].name << ", " << t << " threads";
            const double expected = (*arrays[k].values)[static_cast<size_t>(arrays[k].index)];
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(got[k].value)) << arrays[k].name;
            else
                EXPECT_EQ(got[k].value, expected) << arrays[k].name << ", " << t << " threads";
        }
    }
    omp_set_num_threads(threads);
}

TEST(ErrorReduction, CountsEntriesAboveTheBoundAndNaN)
{
    const std::vector<double> v = {0.5, 2.0, kNaN, 1.0, 3.0, -kInf, kInf};
    const int n = static_cast<int>(v.size());
    EXPECT_EQ(device::count_above(v.data(), n, 1.0), 4);  // 2, NaN, 3, Inf; 1.0 itself is within
    EXPECT_EQ(device::count_above(v.data(), n, 10.0), 2);
    EXPECT_EQ(device::count_above(v.data(), n, -1.0), 6);
    EXPECT_EQ(device::count_above(v.data(), n, kInf), 1);  // only the NaN
}

}  // namespace
