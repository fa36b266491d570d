// device::max_element, the reduction behind the iteration's errors: the
// largest entry, with NaN above every number so that a NaN anywhere keeps the
// solve from converging.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/device_reduce.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ErrorReduction, LargestEntryWithNaNAboveEverything)
{
    const struct {
        const char* name;
        std::vector<double> values;
        double largest;  // NaN: the result must be NaN
    } cases[] = {
        {"one entry", {0.25}, 0.25},
        {"largest in the middle", {1.0, 3.0, 2.0}, 3.0},
        {"largest last", {1.0, 2.0, 3.0}, 3.0},
        {"all equal", {2.0, 2.0, 2.0}, 2.0},
        {"negative entries", {-3.0, -1.0, -2.0}, -1.0},
        {"infinity", {1.0, kInf, 2.0}, kInf},
        {"only minus infinity", {-kInf, -kInf}, -kInf},
        {"NaN first", {kNaN, 1.0, 2.0}, kNaN},
        {"NaN in the middle", {1.0, kNaN, 2.0}, kNaN},
        {"NaN last, after infinity", {1.0, kInf, kNaN}, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double got = device::max_element(c.values.data(), static_cast<int>(c.values.size()));
        if (std::isnan(c.largest)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.largest);
        }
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
        EXPECT_EQ(device::max_element(changes.data(), n), 1.5);
        changes[static_cast<size_t>(at)] = kNaN;
        EXPECT_TRUE(std::isnan(device::max_element(changes.data(), n)));
    }
}

}  // namespace
