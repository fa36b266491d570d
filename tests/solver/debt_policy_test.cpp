// vfi_iterate_policy: debt choice at the mean m shock, with the consumption
// floor, the default-probability cap on new issuance and its tie-breaks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "pricing_kernel_support.h"
#include "solver/kernels/vfi_iterate_policy.h"

using namespace pricing_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Row = std::array<double, 4>;

// Debt grid 0, 1, 2, 3; the tested state is (iy, impr, ib) = (1, 0, 2) with
// output 2.5, so with m = 0.5 and z = 0.5 its cash after debt service is 1 and
// its non-maturing debt is 1: consumption is q (b' - 1) + 1. Utility is -1/c
// (rra = 2) and the value v = 0.5 W - 1/c.
struct DebtPolicy : KernelTest {
    std::vector<double> qH_ND, defprob, CVND;

    void SetUp() override
    {
        set_grid(2, 2, 4);
        for (int i = 0; i < 4; ++i) mc.GRID_B[i] = i;
        mc.GRID_Y_ND[0] = 100.0;
        mc.GRID_Y_ND[1] = 2.5;
        mc.DEBT_M = 0.5;
        mc.DEBT_Z = 0.5;
        mc.BETA = 0.5;
        mc.ONE_MINUS_RRA = -1.0;
        mc.U_SCALING = -1.0;
        mc.MAX_DEF_PROB = 0.6;
        qH_ND = padded();
        defprob = padded();
        CVND = padded();
        // Other rows favour the largest debt choice, so reading a wrong row shows.
        for (int i = 0; i < states(); ++i) {
            qH_ND[static_cast<size_t>(i)] = 0.5;
            defprob[static_cast<size_t>(i)] = 0.0;
            CVND[static_cast<size_t>(i)] = i % 4 == 3 ? 10.0 : -10.0;
        }
    }

    int32_t choose(const Row& q, const Row& p, const Row& W, double c_lb, double mmean)
    {
        mc.C_LB = c_lb;
        mc.MSD_MMEAN = mmean;
        for (int k = 0; k < 4; ++k) {
            const size_t i = static_cast<size_t>(state(1, 0, k));
            qH_ND[i] = q[static_cast<size_t>(k)];
            defprob[i] = p[static_cast<size_t>(k)];
            CVND[i] = W[static_cast<size_t>(k)];
        }
        std::vector<int32_t> idx(static_cast<size_t>(launch_threads()), -7);
        launch_states(
            [&](int t) { vfi_iterate_policy(ref(), t, idx.data(), qH_ND.data(), defprob.data(), CVND.data()); });
        for (size_t t = static_cast<size_t>(states()); t < idx.size(); ++t) EXPECT_EQ(idx[t], -7) << "thread " << t;
        return idx[static_cast<size_t>(state(1, 0, 2))];
    }
};

TEST_F(DebtPolicy, Choices)
{
    const Row half{0.5, 0.5, 0.5, 0.5};  // consumption 0.5, 1, 1.5, 2
    const Row zero{0.0, 0.0, 0.0, 0.0};
    const struct {
        const char* name;
        Row q, p, W;
        double c_lb, mmean;
        int32_t expected;
    } cases[] = {
        {"more consumption is better", half, zero, zero, 0.1, 0.0, 3},
        {"value beats consumption", half, zero, {0.0, 4.0, 0.0, 0.0}, 0.1, 0.0, 1},
        {"cap bars issuance", half, {0.0, 0.0, 1.0, 1.0}, zero, 0.1, 0.0, 1},
        {"probability at the cap is admitted", half, {0.0, 0.0, 0.6, 0.6}, zero, 0.1, 0.0, 3},
        {"NaN probability bars issuance", half, {0.0, 0.0, kNaN, kNaN}, zero, 0.1, 0.0, 1},
        {"no issuance beyond the non-maturing debt: cap ignored", half, {1.0, kNaN, 1.0, 1.0}, zero, 0.1, 0.0, 1},
        {"every consumption below the floor", half, zero, zero, 2.5, 0.0, -1},
        {"issuance barred, the rest below the floor", half, {0.0, 0.0, 1.0, 1.0}, zero, 1.25, 0.0, -1},
        {"floor applies to consumption at the mean shock", half, {0.0, 0.0, 1.0, 1.0}, zero, 1.25, 0.25, 1},
        {"consumption exactly at the floor", half, {0.0, 0.0, 1.0, 1.0}, zero, 1.0, 0.0, 1},
        {"NaN consumption skipped", {0.5, kNaN, kNaN, kNaN}, zero, zero, 0.1, 0.0, 0},
        {"NaN value never chosen", half, zero, {0.0, 0.0, kNaN, kNaN}, 0.1, 0.0, 1},
        // Consumption 0.5, 1, 2, 1: candidates 2 and 3 both have value -0.5.
        {"equal values: smaller consumption", {0.5, 0.5, 1.0, 0.0}, zero, {-10.0, -10.0, 0.0, 1.0}, 0.1, 0.0, 3},
        // Consumption 0.5, 1, 1, 1: candidates 2 and 3 tie in value and
        // consumption; the tie-break compares consumption before the shock.
        {"equal values and consumption: lower index", {0.5, 0.5, 0.0, 0.0}, zero, {-10.0, -10.0, 1.0, 1.0}, 0.1,
         0.25, 2},
        // Every admissible value is -inf: the first admissible candidate
        // stands, later ones have more consumption.
        {"all values minus infinity", half, zero, {-kInf, -kInf, -kInf, -kInf}, 0.1, 0.0, 0},
        {"minus infinity first, finite later", half, zero, {-kInf, -kInf, -kInf, 0.0}, 0.1, 0.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose(c.q, c.p, c.W, c.c_lb, c.mmean), c.expected);
    }
}

}  // namespace
