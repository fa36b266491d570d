// The exact policy in the m shock: the sweep of the Bellman step, recording
// its intervals, against its own results and a brute-force choice; the bond
// payoffs of that policy held fixed against the sweep's own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "borrower_kernel_fixture.h"
#include "solver/kernels/policy_payoffs.h"

namespace {

using namespace borrower_test;

struct StatePartition {
    std::vector<RepaidInterval> intervals;
    double def_prob, def_thresh;
    bool no_choice;
};

StatePartition partition_of(ModelConstants& mc, const DebtRow& row, int ib, double VD)
{
    row.install(mc);
    PartitionRecorder count;
    StatePartition p{};
    msd_topdown_partition(ModelConstantsRef(mc), count, p.def_prob, p.def_thresh, 0, 0, ib, VD, row.qH_ND.data(),
                          row.qL_ND.data(), row.qH_D.data(), row.qL_D.data(), row.CVND.data(), row.defprob.data());
    p.intervals.resize(static_cast<size_t>(count.count));
    PartitionRecorder fill;
    fill.out = p.intervals.data();
    fill.capacity = count.count;
    msd_topdown_partition(ModelConstantsRef(mc), fill, p.def_prob, p.def_thresh, 0, 0, ib, VD, row.qH_ND.data(),
                          row.qL_ND.data(), row.qH_D.data(), row.qL_D.data(), row.CVND.data(), row.defprob.data());
    EXPECT_EQ(fill.count, count.count);
    EXPECT_EQ(fill.no_choice, count.no_choice);
    p.no_choice = fill.no_choice;
    return p;
}

// The best admissible choice at shock m, by a plain scan; -1 for default.
int best_at(const ModelConstants& mc, const DebtRow& row, int ib, double VD, double m)
{
    const double b_rem = (1.0 - mc.DEBT_M) * row.grid_b[static_cast<size_t>(ib)];
    int best = -1;
    double best_value = VD;
    for (int j = 0; j < row.size(); ++j) {
        const size_t u = static_cast<size_t>(j);
        if (row.grid_b[u] > b_rem && !(row.defprob[u] <= mc.MAX_DEF_PROB)) continue;
        const double c = row.cash(mc, j, ib);
        if (m + c < mc.C_LB) continue;
        const double w = mc.U_SCALING * std::pow(m + c, mc.ONE_MINUS_RRA) + mc.BETA * row.CVND[u];
        if (w > best_value) {
            best_value = w;
            best = j;
        }
    }
    return best;
}

struct PartitionCase {
    const char* name;
    std::vector<double> cash;       // per choice, in state 0
    std::vector<double> crossing;   // shocks where choice j + 1 overtakes j
    double VD;
    size_t intervals;
    bool no_choice;                 // no choice is admissible at the top
};

class PolicyPartition : public BorrowerKernelTest, public ::testing::WithParamInterface<PartitionCase> {};

TEST_P(PolicyPartition, TilesTheRangeAboveTheThresholdAsTheSweepFindsIt)
{
    const PartitionCase& k = GetParam();
    DebtRow row({0.0, 0.25, 0.5, 0.75});
    row.grid_b.resize(k.cash.size());
    row = DebtRow(row.grid_b);
    mc.GRID_Y_ND[0] = k.cash[0];
    for (size_t j = 1; j < k.cash.size(); ++j) row.set_cash(mc, static_cast<int>(j), 0, k.cash[j]);
    std::vector<double> v(k.cash.size(), 0.0);
    for (size_t j = 0; j + 1 < k.cash.size(); ++j)
        v[j + 1] = v[j] + mc.U_SCALING * (std::pow(k.crossing[j] + k.cash[j], mc.ONE_MINUS_RRA) -
                                          std::pow(k.crossing[j] + k.cash[j + 1], mc.ONE_MINUS_RRA));
    for (size_t j = 0; j < v.size(); ++j) row.set_continuation(mc, static_cast<int>(j), v[j]);
    // Prices in default that make both holders' payoffs there positive.
    row.qH_D[0] = 0.5;
    row.qL_D[0] = 0.375;

    const StatePartition p = partition_of(mc, row, 0, k.VD);
    const Outcome o = solve(mc, row, 0, k.VD);
    // The same sweep: the Bellman step's default probability and threshold.
    EXPECT_EQ(p.def_prob, o.def_prob);
    EXPECT_EQ(p.def_thresh, o.def_thresh);
    ASSERT_EQ(p.intervals.size(), k.intervals);
    EXPECT_EQ(p.no_choice, k.no_choice);

    // Held fixed at the prices it was found at, the policy pays what the
    // sweep's own payoffs say, whichever way a state has no interval.
    const int64_t offsets[] = {0, static_cast<int64_t>(p.intervals.size())};
    const uint8_t no_choice = p.no_choice;
    double payH = NAN, payL = NAN;
    policy_payoffs(ModelConstantsRef(mc), 0, offsets, p.intervals.data(), &p.def_prob, &no_choice, row.qH_ND.data(),
                   row.qL_ND.data(), row.qH_D.data(), row.qL_D.data(), &payH, &payL);
    EXPECT_NEAR(payH, o.payH, 1e-14);
    EXPECT_NEAR(payL, o.payL, 1e-14);

    // Top down, adjacent, from MSD_MUB to the threshold; the masses and the
    // default probability add up to the whole range.
    double top = mc.MSD_MUB;
    double total = p.def_prob * mc.MSD_MMASS;
    for (const RepaidInterval& r : p.intervals) {
        EXPECT_EQ(r.hi, top);
        EXPECT_LE(r.lo, r.hi);
        EXPECT_NEAR(r.mass, mass(mc, r.lo, r.hi), 1e-15);
        EXPECT_DOUBLE_EQ(r.cash, row.cash(mc, r.choice, 0));
        total += r.mass;
        top = r.lo;
        // Away from its ends the interval's choice is the best one.
        const double inner = 1e-6 * (mc.MSD_MUB - mc.MSD_MLB);
        if (r.hi - r.lo > 2 * inner) {
            EXPECT_EQ(best_at(mc, row, 0, k.VD, r.lo + inner), r.choice);
            EXPECT_EQ(best_at(mc, row, 0, k.VD, r.hi - inner), r.choice);
        }
    }
    EXPECT_EQ(top, p.def_thresh);
    EXPECT_NEAR(total, mc.MSD_MMASS, 1e-15);
    if (p.def_thresh > mc.MSD_MLB + 1e-6) EXPECT_EQ(best_at(mc, row, 0, k.VD, p.def_thresh - 1e-6), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PolicyPartition,
    ::testing::Values(
        // Three choices taking over from each other as the shock falls.
        PartitionCase{"switches_without_default", {1.0, 1.02, 1.05}, {0.004, -0.002}, -1e9, 3, false},
        // Default inside the interval of the cash-richest choice.
        PartitionCase{"default_inside_the_last", {1.0, 1.02, 1.05}, {0.004, -0.002}, -1.004, 3, false},
        // Default above every choice at the top: no interval at all.
        PartitionCase{"default_above_every_choice", {1.0, 1.02}, {0.0}, 10.0, 0, false},
        // No choice leaves cash above the floor at the top.
        PartitionCase{"no_admissible_choice", {-1.0, -0.5}, {0.0}, -1e9, 0, true},
        // The second choice never catches up inside the range.
        PartitionCase{"one_choice_throughout", {1.0, 1.02}, {-0.5}, -1e9, 1, false}),
    [](const ::testing::TestParamInfo<PartitionCase>& info) { return std::string(info.param.name); });

TEST(HeldInterval, FirstIntervalWhoseLowerEndTheShockReaches)
{
    const RepaidInterval r[] = {{0.5, 1.0, 0, 0, 3}, {0.2, 0.5, 0, 0, 5}, {0.2, 0.2, 0, 0, 7}, {-1.0, 0.2, 0, 0, 9}};
    EXPECT_EQ(held_interval(r, 0, 4, 0.7), 0);
    EXPECT_EQ(held_interval(r, 0, 4, 0.5), 0);   // an end belongs to the interval above it
    EXPECT_EQ(held_interval(r, 0, 4, 0.2), 1);   // an empty interval is never held
    EXPECT_EQ(held_interval(r, 0, 4, -0.5), 3);
    EXPECT_EQ(held_interval(r, 0, 4, -1.5), -1);  // below the threshold: default
    EXPECT_EQ(held_interval(r, 0, 0, 0.7), -1);   // an all-default state
}

}  // namespace
