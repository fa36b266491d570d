// vfi_update1: physical and risk-neutral expectations over next (TFP, mpr)
// states at the state's own debt index, bond prices discounted at R.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "pricing_kernel_support.h"
#include "solver/kernels/vfi_update1.h"

using namespace pricing_test;

namespace {

// Transition matrices of one grid shape, rows summing exactly to one.
struct Shape {
    int ny, nmpr, nb;
    std::vector<double> P_y, P_mpr, Q;
};

// Dyadic probabilities keep every sum below exact. P_y and Q differ, P_y and
// P_mpr are not symmetric, and Q differs across mpr states, so a transposed
// matrix or a wrong row shows up.
const Shape kTwoByTwo{2, 2, 2,
                      {0.75, 0.25, 0.125, 0.875},
                      {0.625, 0.375, 0.25, 0.75},
                      {0.5, 0.5, 0.25, 0.75, 0.875, 0.125, 0.0, 1.0}};
const Shape kNoMpr{3, 1, 2,
                   {0.5, 0.25, 0.25, 0.0, 1.0, 0.0, 0.125, 0.375, 0.5},
                   {1.0},
                   {0.25, 0.25, 0.5, 0.5, 0.5, 0.0, 0.0, 0.0, 1.0}};

// Entry at (iy, impr, ib) of every input: it encodes the state, so the
// expectation of code + base is base + 100 E[iy'] + 10 E[impr'] + ib.
double code(int iy, int impr, int ib) { return 100.0 * iy + 10.0 * impr + ib; }

double mean_index(const double* row, int n)
{
    double m = 0.0;
    for (int j = 0; j < n; ++j) m += j * row[j];
    return m;
}

class ExpectationUpdate : public KernelTest {
protected:
    Shape shape;
    std::vector<double> VD, VND, payH, payL, defprob_now, qH_D, qL_D;
    std::vector<double> EVD, CVND_new, qH_ND_new, qL_ND_new, EqH_D, EqL_D, defprob_new;
    std::vector<double> sum_VD, sum_VND, sum_def, sum_payH, sum_payL, sum_high, sum_low;

    void build(const Shape& s)
    {
        mc = ModelConstants{};
        shape = s;
        set_grid(s.ny, s.nmpr, s.nb);
        mc.R = 1.0;
        mc.PROB_HL = 0.25;
        mc.PROB_LH_D = 0.5;
        mc.HOLDING_COST = 1.0;
        for (auto* a : {&VD, &VND, &payH, &payL, &defprob_now, &qH_D, &qL_D, &EVD, &CVND_new, &qH_ND_new,
                        &qL_ND_new, &EqH_D, &EqL_D, &defprob_new, &sum_VD, &sum_VND, &sum_def, &sum_payH,
                        &sum_payL, &sum_high, &sum_low})
            *a = padded();
        for (int iy = 0; iy < s.ny; ++iy)
            for (int impr = 0; impr < s.nmpr; ++impr)
                for (int ib = 0; ib < s.nb; ++ib) {
                    const int i = state(iy, impr, ib);
                    const double c = code(iy, impr, ib);
                    VD[i] = c;
                    VND[i] = 1000.0 + c;
                    defprob_now[i] = 2000.0 + c;
                    payH[i] = 3000.0 + c;
                    payL[i] = 4000.0 + c;
                    // High-valuation value in default 10 + c, low-valuation
                    // 11 + c with the weights and holding cost above.
                    qH_D[i] = 8.0 + c;
                    qL_D[i] = 16.0 + c;
                }
    }

    void SetUp() override { build(kTwoByTwo); }

    // The two kernels in turn, each launched over the states.
    void run()
    {
        launch_states([&](int t) { sums_body(t); });
        launch_states([&](int t) { body(t); });
    }

    MprSums sums()
    {
        return {sum_VD.data(), sum_VND.data(), sum_def.data(), sum_payH.data(),
                sum_payL.data(), sum_high.data(), sum_low.data()};
    }

    // The states t .. t + count - 1 of one row.
    void sums_body(int t, int count = 1)
    {
        vfi_update1_mpr_sums(ref(), t, count, shape.P_mpr.data(), sums(), VD.data(), VND.data(), payH.data(),
                             payL.data(), defprob_now.data(), qH_D.data(), qL_D.data());
    }

    void body(int t, int count = 1)
    {
        vfi_update1(ref(), t, count, shape.P_y.data(), shape.Q.data(), EVD.data(), CVND_new.data(), qH_ND_new.data(),
                    qL_ND_new.data(), EqH_D.data(), EqL_D.data(), defprob_new.data(), sums());
    }

    const double* physical_row(int iy) const { return &shape.P_y[static_cast<size_t>(iy * shape.ny)]; }
    const double* neutral_row(int iy, int impr) const
    {
        return &shape.Q[static_cast<size_t>((iy * shape.nmpr + impr) * shape.ny)];
    }
    double mpr_mean(int impr) const { return mean_index(&shape.P_mpr[static_cast<size_t>(impr * shape.nmpr)], shape.nmpr); }

    // Expected code under the physical and the risk-neutral measure.
    double physical_code(int iy, int impr, int ib) const
    {
        return 100.0 * mean_index(physical_row(iy), shape.ny) + 10.0 * mpr_mean(impr) + ib;
    }
    double neutral_code(int iy, int impr, int ib) const
    {
        return 100.0 * mean_index(neutral_row(iy, impr), shape.ny) + 10.0 * mpr_mean(impr) + ib;
    }

    template <class Check>
    void for_each_state(Check check)
    {
        for (int iy = 0; iy < shape.ny; ++iy)
            for (int impr = 0; impr < shape.nmpr; ++impr)
                for (int ib = 0; ib < shape.nb; ++ib) {
                    SCOPED_TRACE(::testing::Message() << "iy=" << iy << " impr=" << impr << " ib=" << ib);
                    check(iy, impr, ib, state(iy, impr, ib));
                }
    }
};

TEST_F(ExpectationUpdate, ReadsNextStatesAtOwnDebtIndexUnderTheRightMeasure)
{
    for (const Shape* s : {&kTwoByTwo, &kNoMpr}) {
        SCOPED_TRACE(::testing::Message() << "ny=" << s->ny << " nmpr=" << s->nmpr);
        build(*s);
        run();
        for_each_state([&](int iy, int impr, int ib, int i) {
            const double p = physical_code(iy, impr, ib);
            const double q = neutral_code(iy, impr, ib);
            EXPECT_EQ(EVD[i], p);
            EXPECT_EQ(CVND_new[i], 1000.0 + p);
            EXPECT_EQ(defprob_new[i], 2000.0 + p);
            EXPECT_EQ(qH_ND_new[i], (3000.0 + q) / 2.0);
            EXPECT_EQ(qL_ND_new[i], (4000.0 + q) / 2.0);
            EXPECT_EQ(EqH_D[i], 10.0 + q);
            EXPECT_EQ(EqL_D[i], 11.0 + q);
        });
    }
}

TEST_F(ExpectationUpdate, HandComputedState)
{
    run();
    // (iy, impr, ib) = (1, 0, 1): E_P[iy'] = 0.875, E_Q[iy'] = 0.125,
    // E[impr'] = 0.375.
    const int i = state(1, 0, 1);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(EVD[i], 92.25);
    EXPECT_EQ(qH_ND_new[i], (3000.0 + 12.5 + 3.75 + 1.0) / 2.0);
}

TEST_F(ExpectationUpdate, LaunchWritesNothingPastTheStates)
{
    run();
    for (auto* a : {&EVD, &CVND_new, &qH_ND_new, &qL_ND_new, &EqH_D, &EqL_D, &defprob_new, &sum_VD, &sum_VND,
                    &sum_def, &sum_payH, &sum_payL, &sum_high, &sum_low})
        EXPECT_TRUE(tail_untouched(*a));
}

TEST_F(ExpectationUpdate, UnitPayoffPricesAtTheRiskFreeDiscount)
{
    mc.R = 0.04;
    for (int i = 0; i < states(); ++i) payH[i] = 1.0;
    run();
    for (int i = 0; i < states(); ++i) EXPECT_DOUBLE_EQ(qH_ND_new[i], 1.0 / 1.04);
}

TEST_F(ExpectationUpdate, HolderTransitionWeightsInDefault)
{
    // qH_D = 8 + c, qL_D = 16 + c and a holding cost of 1: the next-state
    // values in default are weighted by the holders' transition probabilities.
    const struct {
        double prob_hl, prob_lh, high_base, low_base;
    } cases[] = {
        {0.0, 0.0, 8.0, 15.0},   // holders keep their type
        {1.0, 1.0, 16.0, 7.0},   // both switch for sure
        {0.25, 0.5, 10.0, 11.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mc.PROB_HL=" << c.prob_hl << " mc.PROB_LH_D=" << c.prob_lh);
        mc.PROB_HL = c.prob_hl;
        mc.PROB_LH_D = c.prob_lh;
        run();
        for_each_state([&](int iy, int impr, int ib, int i) {
            EXPECT_EQ(EqH_D[i], c.high_base + neutral_code(iy, impr, ib));
            EXPECT_EQ(EqL_D[i], c.low_base + neutral_code(iy, impr, ib));
        });
    }
}

TEST_F(ExpectationUpdate, HoldingCostFloorsEachNextStateAtZero)
{
    // Low-valuation value in default is max(0, c - 50): zero in every
    // next state with iy' = 0, c - 50 where iy' = 1.
    mc.HOLDING_COST = 62.0;
    run();
    for_each_state([&](int iy, int impr, int ib, int i) {
        const double to_high_tfp = neutral_row(iy, impr)[1];
        EXPECT_EQ(EqL_D[i], to_high_tfp * (50.0 + 10.0 * mpr_mean(impr) + ib));
    });

    mc.HOLDING_COST = 1.0e6;
    run();
    for (int i = 0; i < states(); ++i) {
        EXPECT_EQ(EqL_D[i], 0.0);
        EXPECT_FALSE(std::signbit(EqL_D[i]));
    }
}

TEST_F(ExpectationUpdate, ZeroProbabilityNextStatesStillPropagateNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Q row of (iy, impr) = (1, 1) gives next TFP index 0 probability 0.
    payH[state(0, 0, 0)] = nan;
    // mpr row 0 gives next mpr index 1 probability 0.
    shape.P_mpr = {1.0, 0.0, 0.25, 0.75};
    VD[state(1, 1, 1)] = nan;
    run();
    EXPECT_TRUE(std::isnan(qH_ND_new[state(1, 1, 0)]));
    EXPECT_FALSE(std::isnan(qH_ND_new[state(1, 1, 1)]));
    EXPECT_FALSE(std::isnan(qL_ND_new[state(1, 1, 0)]));
    EXPECT_TRUE(std::isnan(EVD[state(0, 0, 1)]));
    EXPECT_FALSE(std::isnan(EVD[state(0, 0, 0)]));
    EXPECT_FALSE(std::isnan(CVND_new[state(0, 0, 1)]));
}

TEST_F(ExpectationUpdate, EachTermIsOneFusedMultiplyAdd)
{
    // Two terms whose second product is exactly 1 - 2^-60 and whose first is
    // -1: only fused accumulation leaves -2^-60, whether the terms are mpr
    // states (inner sum) or TFP states (outer sum).
    const double e30 = std::ldexp(1.0, -30);
    const Shape inner{2, 2, 1, {1.0, 0.0, 0.0, 1.0}, {e30, 1.0 - e30, 0.5, 0.5}, std::vector<double>(8, 0.5)};
    const Shape outer{2, 1, 1, {e30, 1.0 - e30, 0.5, 0.5}, {1.0}, std::vector<double>(4, 0.5)};
    for (const Shape* s : {&inner, &outer}) {
        SCOPED_TRACE(::testing::Message() << "nmpr=" << s->nmpr);
        build(*s);
        // Flat states 0 and 1 are the two next states that state 0 weighs
        // by e30 and 1 - e30.
        std::fill(VD.begin(), VD.begin() + states(), 0.0);
        VD[0] = -1.0 / e30;
        VD[1] = 1.0 + e30;
        run();
        EXPECT_EQ(EVD[0], -std::ldexp(1.0, -60));
    }
}

// The stages of a pass run each row in runs of kRowRun states on a team of
// threads, the expectations column by column; 37 debt points leave a short
// run at the end of each row, and the chunks split rows and columns.
TEST_F(ExpectationUpdate, RowRunsOnATeamMatchSerialStatesBitForBit)
{
    Shape s{5, 3, 37, {}, {}, {}};
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto stochastic = [&](int rows, int cols) {
        std::vector<double> m(static_cast<size_t>(rows * cols));
        for (int r = 0; r < rows; ++r) {
            double sum = 0.0;
            for (int c = 0; c < cols; ++c) sum += m[static_cast<size_t>(r * cols + c)] = u(gen);
            for (int c = 0; c < cols; ++c) m[static_cast<size_t>(r * cols + c)] /= sum;
        }
        return m;
    };
    s.P_y = stochastic(s.ny, s.ny);
    s.P_mpr = stochastic(s.nmpr, s.nmpr);
    s.Q = stochastic(s.ny * s.nmpr, s.ny);
    build(s);
    mc.R = 0.0123;
    mc.PROB_HL = 0.1;
    mc.PROB_LH_D = 0.37;
    mc.HOLDING_COST = 0.3;
    for (auto* a : {&VD, &VND, &payH, &payL, &defprob_now, &qH_D, &qL_D})
        for (int i = 0; i < states(); ++i) (*a)[i] = u(gen) * 2.0 - 0.5;

    std::vector<std::vector<double>*> outputs{&EVD, &CVND_new, &qH_ND_new, &qL_ND_new, &EqH_D, &EqL_D, &defprob_new};
    for (int t = 0; t < states(); ++t) sums_body(t);
    for (int t = 0; t < states(); ++t) body(t);
    std::vector<std::vector<double>> serial;
    for (auto* a : outputs) {
        serial.push_back(*a);
        std::fill(a->begin(), a->end(), kUntouched);
    }
    ASSERT_EQ(device::run_stages(device::rows("vfi_update1_mpr_sums", states(), s.nb, kRowRun, s.ny * s.nmpr,
                                              [&](int t, int count) { sums_body(t, count); }),
                                 device::rows("vfi_update1", states(), s.nb, kRowRun, s.nmpr,
                                              [&](int t, int count) { body(t, count); })),
              0);
    for (size_t k = 0; k < outputs.size(); ++k)
        EXPECT_EQ(std::memcmp(outputs[k]->data(), serial[k].data(), serial[k].size() * sizeof(double)), 0)
            << "output " << k;
}

}  // namespace
