// initValueFuns and update_compute_errors: zero starting values, damped blend
// of fresh values with the absolute change left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pricing_kernel_support.h"
#include "solver/kernels/init_value_funs.h"
#include "solver/kernels/update_compute_errors.h"

using namespace pricing_test;

namespace {

class DampedBlend : public KernelTest {
protected:
    void SetUp() override { set_grid(3, 2, 5); }

    // Blends old value a with fresh value b at every state; returns the blended
    // value and the change left in the fresh array, which every state must share.
    struct Result {
        double blended, change;
    };

    Result blend(double a, double b, double weight) const
    {
        std::vector<double> old_values = padded(), new_values = padded();
        for (int i = 0; i < states(); ++i) {
            old_values[static_cast<size_t>(i)] = a;
            new_values[static_cast<size_t>(i)] = b;
        }
        launch_states([&](int t) { update_compute_errors(t, old_values.data(), new_values.data(), weight); });
        EXPECT_TRUE(tail_untouched(old_values));
        EXPECT_TRUE(tail_untouched(new_values));
        auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
        for (int i = 1; i < states(); ++i) {
            EXPECT_TRUE(same(old_values[static_cast<size_t>(i)], old_values[0])) << "state " << i;
            EXPECT_TRUE(same(new_values[static_cast<size_t>(i)], new_values[0])) << "state " << i;
        }
        return {old_values[0], new_values[0]};
    }
};

using InitialValues = DampedBlend;

TEST_F(InitialValues, ZeroInTheSevenIteratedArrays)
{
    std::vector<std::vector<double>> arrays(7, padded());
    for (auto& a : arrays)
        for (int i = 0; i < states(); ++i) a[static_cast<size_t>(i)] = -1.5;
    launch_states([&](int t) {
        initValueFuns(t, arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data(), arrays[4].data(),
                      arrays[5].data(), arrays[6].data());
    });
    for (size_t k = 0; k < arrays.size(); ++k) {
        for (int i = 0; i < states(); ++i) {
            const double x = arrays[k][static_cast<size_t>(i)];
            EXPECT_EQ(x, 0.0) << "array " << k << " state " << i;
            EXPECT_FALSE(std::signbit(x)) << "array " << k << " state " << i;
        }
        EXPECT_TRUE(tail_untouched(arrays[k])) << "array " << k;
    }
}

TEST_F(DampedBlend, WeightOnOldValue)
{
    const struct {
        double weight, a, b, blended, change;
    } cases[] = {
        {0.0, 3.0, 5.0, 5.0, 2.0},   // fresh value replaces the old one
        {1.0, 3.0, 5.0, 3.0, 2.0},   // old value kept, change still reported
        {0.25, 3.0, 5.0, 4.5, 2.0},
        {0.5, 5.0, 3.0, 4.0, 2.0},   // change is absolute
        {0.5, -1.0, 1.0, 0.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "w=" << c.weight << " a=" << c.a << " b=" << c.b);
        const Result r = blend(c.a, c.b, c.weight);
        EXPECT_EQ(r.blended, c.blended);
        EXPECT_EQ(r.change, c.change);
    }
}

TEST_F(DampedBlend, OldValueTimesWeightIsFused)
{
    // a w = 1 - 2^-60 exactly and (1 - w) b = -1: only a fused multiply-add
    // keeps the -2^-60; rounding a w first gives 0.
    const Result r = blend(1.0 + std::ldexp(1.0, -30), -std::ldexp(1.0, 30), 1.0 - std::ldexp(1.0, -30));
    EXPECT_EQ(r.blended, -std::ldexp(1.0, -60));
    EXPECT_EQ(r.change, std::ldexp(1.0, 30) + 1.0);
}

TEST_F(DampedBlend, EqualValuesGiveExactlyZeroChange)
{
    for (double w : {0.0, 0.3, 1.0}) {
        const Result r = blend(0.1, 0.1, w);
        EXPECT_EQ(r.change, 0.0) << "w=" << w;
        EXPECT_FALSE(std::signbit(r.change)) << "w=" << w;
        EXPECT_NEAR(r.blended, 0.1, 1e-16) << "w=" << w;
    }
}

TEST_F(DampedBlend, NaNInEitherArrayPropagates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double w : {0.0, 0.5, 1.0}) {
        for (const Result& r : {blend(nan, 1.0, w), blend(1.0, nan, w)}) {
            EXPECT_TRUE(std::isnan(r.blended)) << "w=" << w;
            EXPECT_TRUE(std::isnan(r.change)) << "w=" << w;
        }
    }
}

}  // namespace
