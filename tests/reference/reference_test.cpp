// Short solves of five calibrations against the results that the solver gave
// before its CPU backend was rewritten for speed (written by
// tests/reference/reference_tool with that build). Every returned array must
// stay within 1e-12 (relative above magnitude 1, absolute below) and the
// debt policy must be the same in every state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "reference_solutions.h"

namespace {

TEST(StoredReference, ShortSolvesKeepTheEarlierResults)
{
    for (const reference::Calibration& c : reference::calibrations()) {
        if (c.passes == 0) continue;  // not stored
        SCOPED_TRACE(::testing::Message() << c.name << ": " << c.what);
        reference::Solution stored;
        ASSERT_EQ(reference::read(std::string(LIQ_REFERENCE_DIR) + "/" + c.name + ".bin", stored), 0);
        ASSERT_EQ(stored.passes, c.passes);
        reference::Solution fresh;
        ASSERT_EQ(reference::solve(c, fresh), 0);
        EXPECT_EQ(fresh.scalars[0], stored.scalars[0]) << "passes";
        const reference::Comparison r = reference::compare(fresh, stored);
        EXPECT_LE(r.worst, 1e-12) << "at " << r.worst_where;
        EXPECT_TRUE(r.policy_differences.empty()) << r.policy_differences.size() << " states, the first "
                                                  << (r.policy_differences.empty() ? -1 : r.policy_differences[0]);
    }
}

// The comparison itself: what counts as a deviation.
TEST(StoredReference, DeviationIsRelativeAboveOneAndAbsoluteBelow)
{
    const double inf = INFINITY;
    const double nan = NAN;
    const struct {
        double a, b, expected;
    } cases[] = {
        {1.0, 1.0, 0.0},          {100.0 + 1e-10, 100.0, 1e-12}, {0.5 + 1e-12, 0.5, 1e-12},
        {-3.0, -3.0 - 3e-12, 1e-12}, {nan, nan, 0.0},           {inf, inf, 0.0},
        {nan, 1.0, inf},          {1.0, -inf, inf},
    };
    for (const auto& c : cases) {
        const double d = reference::deviation(c.a, c.b);
        if (std::isinf(c.expected))
            EXPECT_EQ(d, c.expected) << c.a << " vs " << c.b;
        else
            EXPECT_NEAR(d, c.expected, 1e-15) << c.a << " vs " << c.b;
    }
}

}  // namespace
