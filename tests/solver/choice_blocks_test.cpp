// The bounds of blocks of debt choices (choice_blocks.h), by which the scans
// of msd_topdown pass over whole blocks: the cash bound holds for every
// choice of a block, and on rows made to mislead a wrong bound the sweep
// with the blocks gives the bits of the sweep without them (solve() in the
// fixture compares the two on every call).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "borrower_kernel_fixture.h"
#include "solver/kernels/choice_blocks.h"

namespace {

using namespace borrower_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A row of 32 choices on an even grid of [0, 0.93]: four blocks.
std::vector<double> grid32()
{
    std::vector<double> g(32);
    for (int j = 0; j < 32; ++j) g[static_cast<size_t>(j)] = 0.03 * j;
    return g;
}

// Every choice's cash, as msd_topdown rounds it, against the block's bound;
// current debt below, inside and above the block's grid points, prices that
// fall, rise, zigzag or tie along the block.
TEST_F(BorrowerKernelTest, CashBoundHoldsForEveryChoiceOfTheBlock)
{
    const std::vector<double> grid = {0.1, 0.13, 0.17, 0.2, 0.31, 0.33, 0.4, 0.5};
    const struct {
        const char* name;
        std::vector<double> q;
    } prices[] = {
        {"falling", {0.99, 0.97, 0.9, 0.85, 0.7, 0.66, 0.5, 0.3}},
        {"rising", {0.1, 0.2, 0.25, 0.3, 0.5, 0.55, 0.6, 0.9}},
        {"zigzag", {0.9, 0.1, 0.8, 0.0, 0.7, 0.3, 0.95, 0.2}},
        {"equal", {0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6}},
    };
    std::mt19937_64 gen(20);
    std::uniform_real_distribution<double> any(0.0, 1.0);
    DebtRow row(grid);
    row.install(mc);
    for (const auto& p : prices) {
        for (double b_rem : {0.0, 0.1, 0.15, 0.2, 0.32, 0.5, 0.55, 3.0}) {
            SCOPED_TRACE(::testing::Message() << p.name << " prices, b_rem " << b_rem);
            for (int trial = 0; trial < 50; ++trial) {
                // Prices perturbed in their last bits, so that roundings differ.
                std::vector<double> q = p.q;
                for (double& x : q) x *= 1.0 + 1e-15 * (any(gen) - 0.5);
                row.qH_ND = q;
                ChoiceBlock block{};
                choice_block_bounds(ModelConstantsRef(mc), 0, row.qH_ND.data(), row.CVND.data(), &block);
                const double income = 0.7 + any(gen);
                const double bound = block_cash_bound(block, b_rem, income);
                for (size_t j = 0; j < grid.size(); ++j) {
                    const double cash = q[j] * (grid[j] - b_rem) + income;
                    ASSERT_LE(cash, bound) << "choice " << j;
                }
            }
        }
    }
    // A NaN price or continuation, or a negative price: no bound.
    for (int which = 0; which < 3; ++which) {
        row.qH_ND = prices[0].q;
        row.CVND.assign(grid.size(), -1.0);
        if (which == 0) row.qH_ND[3] = kNaN;
        if (which == 1) row.CVND[5] = kNaN;
        if (which == 2) row.qH_ND[7] = -0.01;
        ChoiceBlock block{};
        choice_block_bounds(ModelConstantsRef(mc), 0, row.qH_ND.data(), row.CVND.data(), &block);
        EXPECT_TRUE(std::isnan(block_cash_bound(block, 0.2, 1.0))) << "case " << which;
    }
}

// Rows on which a bound that missed a case would rule out the block of the
// best choice, solved in every state (bit for bit against the sweep without
// the blocks, inside solve()).
struct MisleadingRow {
    const char* name;
    void (*prepare)(ModelConstants&, DebtRow&);
};

class ChoiceBlocksRows : public BorrowerKernelTest, public ::testing::WithParamInterface<MisleadingRow> {};

TEST_P(ChoiceBlocksRows, SameBitsAsWithoutTheBlocksInEveryState)
{
    DebtRow row(grid32());
    row.install(mc);
    for (size_t j = 0; j < 32; ++j) {
        row.qH_ND[j] = 0.95 - 0.4 * row.grid_b[j];
        row.qL_ND[j] = row.qH_ND[j] - 0.05;
        row.qH_D[j] = 0.3;
        row.qL_D[j] = 0.2;
        row.CVND[j] = -2.0 - 0.6 * row.grid_b[j];
        row.defprob[j] = 0.02 + 0.2 * row.grid_b[j];
    }
    GetParam().prepare(mc, row);
    row.install(mc);
    for (int ib = 0; ib < row.size(); ++ib) {
        SCOPED_TRACE(::testing::Message() << "state " << ib);
        const double VD = -3.5 - 0.5 * row.grid_b[static_cast<size_t>(ib)];
        solve(mc, row, ib, VD);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChoiceBlocksRows,
    ::testing::Values(
        MisleadingRow{"smooth_prices", [](ModelConstants&, DebtRow&) {}},
        // The debt policy falls in b: the continuation peaks at a high debt
        // point for little debt now and at a low one for much debt.
        MisleadingRow{"policy_falls_in_debt",
                      [](ModelConstants&, DebtRow& row) {
                          for (size_t j = 0; j < 32; ++j) {
                              const double b = row.grid_b[j];
                              row.CVND[j] = -2.4 + 0.5 * std::exp(-200.0 * (b - 0.8) * (b - 0.8)) +
                                            0.45 * std::exp(-200.0 * (b - 0.1) * (b - 0.1));
                          }
                      }},
        // Prices rising along the blocks: buying debt back at the lowest
        // price leaves the most cash.
        MisleadingRow{"prices_rising_in_debt",
                      [](ModelConstants&, DebtRow& row) {
                          for (size_t j = 0; j < 32; ++j) row.qH_ND[j] = 0.3 + 0.6 * row.grid_b[j];
                      }},
        MisleadingRow{"prices_zigzag",
                      [](ModelConstants&, DebtRow& row) {
                          for (size_t j = 0; j < 32; ++j) row.qH_ND[j] = j % 2 ? 0.2 : 0.95 - 0.3 * row.grid_b[j];
                      }},
        // Choices 3 and 27 tie at the top in every state (the same price and
        // continuation on the same debt point); ties go to less cash, then to
        // the lower index.
        MisleadingRow{"exact_tie_across_blocks",
                      [](ModelConstants&, DebtRow& row) {
                          row.grid_b[27] = row.grid_b[3];
                          row.qH_ND[27] = row.qH_ND[3];
                          for (size_t j = 0; j < 32; ++j) row.CVND[j] = -2.5;
                          row.CVND[3] = row.CVND[27] = -2.0;
                      }},
        // The best choices of the smooth row are barred or inadmissible, or
        // their block holds a NaN.
        MisleadingRow{"best_choices_barred",
                      [](ModelConstants&, DebtRow& row) {
                          for (size_t j = 8; j < 20; ++j) row.defprob[j] = 0.9;
                      }},
        MisleadingRow{"consumption_floor_binds_at_the_top",
                      [](ModelConstants& mc, DebtRow&) { mc.C_LB = 0.9; }},
        MisleadingRow{"nan_in_a_block",
                      [](ModelConstants&, DebtRow& row) {
                          row.qH_ND[9] = kNaN;
                          row.CVND[18] = kNaN;
                      }},
        // Positive utility (rra 1/2) and rra 5.
        MisleadingRow{"rra_half", [](ModelConstants& mc, DebtRow&) { set_exponent(mc, 0.5); }},
        MisleadingRow{"rra5", [](ModelConstants& mc, DebtRow&) { set_exponent(mc, -4.0); }}),
    [](const ::testing::TestParamInfo<MisleadingRow>& info) { return std::string(info.param.name); });

// A challenger that overtakes the choice held at the top inside the shock
// range, alone in a block that the bound at the top rules out: the block
// must still be scanned for the first switch search. State 2 of a row whose
// other choices (no price, continuation -100) never count; choice 2 holds
// consumption 0.1 at the floor point, choice 31 has 2 (MSD_MUB - MSD_MLB)
// more cash and a continuation between the one that beats choice 2 at the
// floor point and the most that the tangent at the top rules out.
TEST_F(BorrowerKernelTest, ChallengerInABlockRuledOutAtTheTopIsFound)
{
    DebtRow row(grid32());
    row.install(mc);
    const int ib = 2;
    const double b = row.grid_b[ib];
    mc.GRID_Y_ND[0] = 0.05 + b * ((1.0 - mc.DEBT_M) * mc.DEBT_Z + mc.DEBT_M);  // income 0.05
    row.CVND.assign(32, -100.0);
    const double width = mc.MSD_MUB - mc.MSD_MLB;
    const double c_k = 0.1 - mc.MSD_MLB;
    const double c_j = c_k + 2.0 * width;
    row.set_cash(mc, 2, ib, c_k);
    row.set_cash(mc, 31, ib, c_j);
    const double v_k = -1.0;
    auto u = [&](double x) { return mc.U_SCALING * std::pow(x, mc.ONE_MINUS_RRA); };
    const double x_k = mc.MSD_MUB + c_k;
    const double lowest = u(mc.MSD_MLB + c_k) + v_k - u(mc.MSD_MLB + c_j);
    const double highest = u(x_k) + v_k - (u(x_k) + mc.ONE_MINUS_RRA * u(x_k) / x_k * (c_j - c_k));
    ASSERT_LT(lowest + 0.01, highest);
    row.set_continuation(mc, 2, v_k);
    row.set_continuation(mc, 31, 0.5 * (lowest + highest));
    solve(mc, row, ib, -1e9);
    // Choice 2 is held at the top, choice 31 below.
    RepaidInterval intervals[4];
    PartitionRecorder record{intervals, 4, 0};
    double def_prob, def_thresh;
    msd_topdown_partition(ModelConstantsRef(mc), record, def_prob, def_thresh, 0, 0, ib, -1e9, row.qH_ND.data(),
                          row.qL_ND.data(), row.qH_D.data(), row.qL_D.data(), row.CVND.data(), row.defprob.data());
    ASSERT_EQ(record.count, 2);
    EXPECT_EQ(intervals[0].choice, 2);
    EXPECT_EQ(intervals[1].choice, 31);
}

// Random rows: prices and continuations with no order along the debt grid,
// some choices barred, near-ties from repeated entries.
TEST_F(BorrowerKernelTest, SameBitsAsWithoutTheBlocksOnRandomRows)
{
    std::mt19937_64 gen(2020);
    std::uniform_real_distribution<double> any(0.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(::testing::Message() << "row " << trial);
        DebtRow row(grid32());
        for (size_t j = 0; j < 32; ++j) {
            row.qH_ND[j] = trial % 2 ? any(gen) : 0.95 - 0.5 * row.grid_b[j] * any(gen);
            row.qL_ND[j] = 0.8 * row.qH_ND[j];
            row.qH_D[j] = 0.3;
            row.qL_D[j] = 0.2;
            row.CVND[j] = -2.0 - 0.6 * row.grid_b[j] - 0.2 * any(gen);
            row.defprob[j] = any(gen);
            if (j > 0 && any(gen) < 0.2) {
                row.qH_ND[j] = row.qH_ND[j - 1];
                row.CVND[j] = row.CVND[j - 1];
            }
        }
        row.install(mc);
        for (int ib = 0; ib < row.size(); ib += 3) solve(mc, row, ib, -4.0);
    }
}

}  // namespace
