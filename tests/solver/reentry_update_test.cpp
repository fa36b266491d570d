// vfi_interpolate and vfi_update2: good-standing values at the written-down
// debt level, and the continuation value and bond prices in default.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pricing_kernel_support.h"
#include "solver/kernels/vfi_interpolate.h"
#include "solver/kernels/vfi_update2.h"

using namespace pricing_test;

namespace {

using ReentryLookup = KernelTest;

// Every input entry encodes its own position, so a lookup that strays to another output, MPR or
// debt index returns a visibly different number. The three maps cover the identity, a shift with a
// repeated index, and all debt levels collapsing onto the last one.
TEST_F(ReentryLookup, ReadsOwnExogenousRowAtReentryIndex)
{
    const std::vector<int32_t> mappings[] = {{0, 1, 2}, {0, 0, 1}, {2, 2, 2}};
    for (const auto& map : mappings) {
        SCOPED_TRACE(::testing::Message() << "map " << map[0] << map[1] << map[2]);
        // The fixture object lives through the whole loop, so the constants are cleared for each
        // map. The grid must be set after this and before padded(), which takes its length from
        // the grid sizes.
        mc = ModelConstants{};
        set_grid(2, 2, 3);
        std::copy(map.begin(), map.end(), mc.GRID_B_REENTER_IDX);
        std::vector<double> CVND_new = padded(), qH_new = padded(), qL_new = padded();
        std::vector<double> CVND_re = padded(), qH_re = padded(), qL_re = padded();
        for (int iy = 0; iy < 2; ++iy)
            for (int impr = 0; impr < 2; ++impr)
                for (int ib = 0; ib < 3; ++ib) {
                    const int i = state(iy, impr, ib);
                    const double c = 100.0 * iy + 10.0 * impr + ib;
                    CVND_new[i] = c;
                    // The offsets of 1000 and 2000 keep the three arrays apart, so swapped
                    // arguments would fail too.
                    qH_new[i] = 1000.0 + c;
                    qL_new[i] = 2000.0 + c;
                }
        launch_states([&](int t) {
            vfi_interpolate(ref(), t, CVND_re.data(), qH_re.data(), qL_re.data(), CVND_new.data(), qH_new.data(),
                            qL_new.data());
        });
        for (int iy = 0; iy < 2; ++iy)
            for (int impr = 0; impr < 2; ++impr)
                for (int ib = 0; ib < 3; ++ib) {
                    const int i = state(iy, impr, ib);
                    // Only the debt digit goes through the map. With map {0, 0, 1}, state (1, 0,
                    // 2) has flat index 8 and must hold 101, the value stored at index 7.
                    const double c = 100.0 * iy + 10.0 * impr + map[static_cast<size_t>(ib)];
                    EXPECT_EQ(CVND_re[i], c) << "state " << i;
                    EXPECT_EQ(qH_re[i], 1000.0 + c) << "state " << i;
                    EXPECT_EQ(qL_re[i], 2000.0 + c) << "state " << i;
                }
        for (const auto* a : {&CVND_re, &qH_re, &qL_re}) EXPECT_TRUE(tail_untouched(*a));
    }
}

class DefaultStateUpdate : public KernelTest {
protected:
    std::vector<double> EVD, CVND_re, EqH, EqL, qH_re, qL_re, CVD_new, qH_D_new, qL_D_new;

    void SetUp() override
    {
        // Four states with debt fastest, so i % 2 is the debt index of state i. The sizes must be
        // in place before padded() is called.
        set_grid(2, 1, 2);
        for (auto* a : {&EVD, &CVND_re, &EqH, &EqL, &qH_re, &qL_re, &CVD_new, &qH_D_new, &qL_D_new}) *a = padded();
    }

    // The same inputs at every state.
    void fill(double evd, double cvnd_re, double eqh, double eql, double qh_re, double ql_re)
    {
        for (int i = 0; i < states(); ++i) {
            EVD[i] = evd;
            CVND_re[i] = cvnd_re;
            EqH[i] = eqh;
            EqL[i] = eql;
            qH_re[i] = qh_re;
            qL_re[i] = ql_re;
        }
    }

    void run()
    {
        // The constants are read at launch, so a test sets mc and calls fill() before run().
        // Outputs are not reset between runs.
        launch_states([&](int t) {
            vfi_update2(ref(), t, CVD_new.data(), EVD.data(), CVND_re.data(), qH_D_new.data(), qL_D_new.data(),
                        EqH.data(), EqL.data(), qH_re.data(), qL_re.data());
        });
    }
};

TEST_F(DefaultStateUpdate, MixesStayingInDefaultWithReentry)
{
    // R = 1 makes the discount 1 / (1 + R) exactly one half, which keeps most expected numbers
    // exact in binary. For sure re-entry the price is the recovery fraction times the re-entry
    // price: 0.5 * 0.75 = 0.375.
    const struct {
        const char* name;
        double lambda, fraction, r;
        double evd, cvnd_re, eqh, eql, qh_re, ql_re;
        double cvd, qh, ql;
    } cases[] = {
        {"never re-enters", 0.0, 0.5, 1.0, 3.0, 7.0, 4.0, 2.0, 0.75, 0.5, 3.0, 2.0, 1.0},
        {"never re-enters, non-dyadic rate", 0.0, 0.5, 0.04, 3.0, 7.0, 4.0, 2.0, 0.75, 0.5, 3.0, 4.0 / 1.04,
         2.0 / 1.04},
        {"re-enters for sure", 1.0, 0.5, 1.0, 3.0, 7.0, 4.0, 2.0, 0.75, 0.5, 7.0, 0.375, 0.25},
        // 0.75 * 3 + 0.25 * 7; 0.125 * 0.75 + 0.75 * 4 / 2; 0.125 * 0.5 + 0.75 * 2 / 2.
        {"quarter re-entry", 0.25, 0.5, 1.0, 3.0, 7.0, 4.0, 2.0, 0.75, 0.5, 4.0, 1.59375, 0.8125},
        // The first iteration: nothing is expected to come from staying in default.
        {"first iteration", 0.25, 0.5, 1.0, 3.0, 7.0, 0.0, 0.0, 0.75, 0.5, 4.0, 0.09375, 0.0625},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mc.REENTERPROB = c.lambda;
        mc.R = c.r;
        mc.GRID_RECOVERY_FRAC[0] = mc.GRID_RECOVERY_FRAC[1] = c.fraction;
        fill(c.evd, c.cvnd_re, c.eqh, c.eql, c.qh_re, c.ql_re);
        run();
        for (int i = 0; i < states(); ++i) {
            EXPECT_DOUBLE_EQ(CVD_new[i], c.cvd) << "state " << i;
            EXPECT_DOUBLE_EQ(qH_D_new[i], c.qh) << "state " << i;
            EXPECT_DOUBLE_EQ(qL_D_new[i], c.ql) << "state " << i;
        }
    }
    // One check after the loop covers every case, since the outputs are never refilled and a stray
    // write in any run would remain.
    for (const auto* a : {&CVD_new, &qH_D_new, &qL_D_new}) EXPECT_TRUE(tail_untouched(*a));
}

TEST_F(DefaultStateUpdate, FusedTermsKeepExactProducts)
{
    // Each case makes the fused product exactly 2^-60 or 2^-61 away from the
    // added term, so rounding the product first would give 0.
    const double e30 = std::ldexp(1.0, -30);
    // (1 - lambda) EVD = 1 - 2^-60 against lambda CVND_reenter = -1.
    mc.REENTERPROB = e30;
    // 1 - lambda is 1 - 2^-30, and times 1 + 2^-30 it gives 1 - 2^-60, which a double would round
    // to 1.
    fill(1.0 + e30, -1.0 / e30, 0.0, 0.0, 0.0, 0.0);
    run();
    EXPECT_EQ(CVD_new[0], -std::ldexp(1.0, -60));

    // (f lambda) q = -(0.5 - 2^-61) against (1 - lambda) EqH / (1 + R) = 0.5.
    mc.REENTERPROB = 0.5;
    // R is still zero here, so the staying term is 0.5 * 1 / 1. The result is positive, so the
    // floor at zero does not hide it. Only debt index 0 gets a recovery fraction, hence the checks
    // on state 0 alone.
    mc.GRID_RECOVERY_FRAC[0] = 1.0 - e30;
    fill(0.0, 0.0, 1.0, 1.0, -(1.0 + e30), -(1.0 + e30));
    run();
    EXPECT_EQ(qH_D_new[0], std::ldexp(1.0, -61));
    EXPECT_EQ(qL_D_new[0], std::ldexp(1.0, -61));
}

TEST_F(DefaultStateUpdate, RecoveryFractionOfOwnDebtIndex)
{
    // With certain re-entry the staying term vanishes and the price is just the fraction times 1
    // or 2.
    mc.REENTERPROB = 1.0;
    mc.GRID_RECOVERY_FRAC[0] = 0.5;
    mc.GRID_RECOVERY_FRAC[1] = 0.25;
    fill(0.0, 0.0, 0.0, 0.0, 1.0, 2.0);
    run();
    for (int i = 0; i < states(); ++i) {
        EXPECT_EQ(qH_D_new[i], mc.GRID_RECOVERY_FRAC[i % 2]) << "state " << i;
        EXPECT_EQ(qL_D_new[i], 2.0 * mc.GRID_RECOVERY_FRAC[i % 2]) << "state " << i;
    }
}

TEST_F(DefaultStateUpdate, PricesNeverNegativeWhileValuesMayBe)
{
    mc.REENTERPROB = 0.25;
    mc.R = 0.04;
    mc.GRID_RECOVERY_FRAC[0] = mc.GRID_RECOVERY_FRAC[1] = 0.5;
    // Negative stay-in-default expectation on one side, negative re-entry
    // price on the other.
    fill(-3.0, -7.0, -4.0, 2.0, 0.75, -20.0);
    // The value is 0.75 * -3 + 0.25 * -7 = -4. Before the floor, qH is 0.09375 - 3 / 1.04 and qL
    // is -2.5 + 1.5 / 1.04, both below zero although one term of each is positive.
    run();
    for (int i = 0; i < states(); ++i) {
        EXPECT_EQ(CVD_new[i], -4.0);
        EXPECT_EQ(qH_D_new[i], 0.0);
        EXPECT_EQ(qL_D_new[i], 0.0);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit needs its own check.
        EXPECT_FALSE(std::signbit(qH_D_new[i]));
        EXPECT_FALSE(std::signbit(qL_D_new[i]));
    }
}

}  // namespace
