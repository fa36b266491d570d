// msd_topdown: the borrower's problem in one state with the m shock
// integrated out, by the top-down sweep over the shock range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "borrower_kernel_fixture.h"

namespace {

using namespace borrower_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Payoffs of the current debt in default with qH_D = 0.4 and qL_D = 0.3.
constexpr double kHighDefault = 0.395;  // 0.95 * 0.4 + 0.05 * 0.3
constexpr double kLowDefault = 0.315;   // 0.85 * 0.3 + 0.15 * 0.4

// Repayment payoffs of a choice with qH_ND = 0.6, qL_ND = 0.5:
// 0.9375 * (price after the valuation shock) + 0.091796875 of debt service.
constexpr double kHighRepay = 0.649609375;
constexpr double kLowRepay = 0.636484375;

// Brute-force reference: the pointwise best of defaulting and the admissible,
// feasible choices on a fine midpoint grid of the shock range, weighted by the
// normal density. Independent of the sweep, its bisections and quadrature.
Outcome brute_force(const ModelConstants& mc, const DebtRow& row, int ib, double VD, int points = 200000)
{
    const double b = row.grid_b[static_cast<size_t>(ib)];
    const double b_rem = (1.0 - mc.DEBT_M) * b;
    const double service = (1.0 - mc.DEBT_M) * mc.DEBT_Z + mc.DEBT_M;
    const double high_default =
        (1.0 - mc.PROB_HL) * row.qH_D[static_cast<size_t>(ib)] + mc.PROB_HL * row.qL_D[static_cast<size_t>(ib)];
    const double low_default =
        (1.0 - mc.PROB_LH_D) * row.qL_D[static_cast<size_t>(ib)] + mc.PROB_LH_D * row.qH_D[static_cast<size_t>(ib)];
    const double h = (mc.MSD_MUB - mc.MSD_MLB) / points;
    double sum_v = 0, sum_h = 0, sum_l = 0, sum_d = 0, highest_default = mc.MSD_MLB;
    for (int i = 0; i < points; ++i) {
        const double m = mc.MSD_MLB + (i + 0.5) * h;
        const double z = (m - mc.MSD_MMEAN) / mc.MSD_MSTD;
        const double weight = h * std::exp(-0.5 * z * z) / (mc.MSD_MSTD * std::sqrt(2.0 * M_PI));
        int best = -1;
        double best_value = -INFINITY;
        for (int j = 0; j < row.size(); ++j) {
            const size_t u = static_cast<size_t>(j);
            const bool issues = row.grid_b[u] > b_rem;
            if (issues && !(row.defprob[u] <= mc.MAX_DEF_PROB)) continue;
            const double c = row.cash(mc, j, ib);
            if (m + c < mc.C_LB) continue;
            const double w = mc.U_SCALING * std::pow(m + c, mc.ONE_MINUS_RRA) + mc.BETA * row.CVND[u];
            if (w > best_value) {
                best_value = w;
                best = j;
            }
        }
        if (best < 0 || VD >= best_value) {
            sum_v += weight * VD;
            sum_h += weight * high_default;
            sum_l += weight * low_default;
            sum_d += weight;
            highest_default = m + 0.5 * h;
        } else {
            const size_t u = static_cast<size_t>(best);
            sum_v += weight * best_value;
            sum_h += weight *
                     ((1.0 - mc.DEBT_M) * ((1.0 - mc.PROB_HL) * row.qH_ND[u] + mc.PROB_HL * row.qL_ND[u]) + service);
            sum_l +=
                weight *
                ((1.0 - mc.DEBT_M) * ((1.0 - mc.PROB_LH_ND) * row.qL_ND[u] + mc.PROB_LH_ND * row.qH_ND[u]) + service);
        }
    }
    return Outcome{sum_v / mc.MSD_MMASS, std::max(0.0, sum_h) / mc.MSD_MMASS,
                   std::max(0.0, sum_l - mc.HOLDING_COST) / mc.MSD_MMASS, sum_d / mc.MSD_MMASS, highest_default};
}

void expect_matches_brute_force(const ModelConstants& mc, const Outcome& got, const Outcome& ref)
{
    const double grid_step = (mc.MSD_MUB - mc.MSD_MLB) / 200000;
    EXPECT_NEAR(got.value, ref.value, 1e-9 * std::fabs(ref.value) + 1e-12);
    EXPECT_NEAR(got.payH, ref.payH, 1e-5);
    EXPECT_NEAR(got.payL, ref.payL, 1e-5);
    EXPECT_NEAR(got.def_prob, ref.def_prob, 1e-5);
    EXPECT_NEAR(got.def_thresh, ref.def_thresh, 2 * grid_step);
}

// A row in state ib = 0 (no debt now, so cash is y + qH_ND * b'), with cash
// and discounted continuation values given per choice.
DebtRow row_of(ModelConstants& mc, const std::vector<double>& grid, const std::vector<double>& cash,
               const std::vector<double>& cont)
{
    DebtRow row(grid);
    mc.GRID_Y_ND[0] = cash[0];
    for (int j = 0; j < row.size(); ++j) {
        if (j > 0) row.set_cash(mc, j, 0, cash[static_cast<size_t>(j)]);
        row.set_continuation(mc, j, cont[static_cast<size_t>(j)]);
    }
    return row;
}

// Continuation values that make choice j and j + 1 equally good at shock
// crossing[j]: with rising cash and concave utility each choice then takes
// over from the one before as the shock falls below its crossing.
std::vector<double> crossing_continuations(const ModelConstants& mc, const std::vector<double>& cash,
                                           const std::vector<double>& crossing)
{
    std::vector<double> v(cash.size(), 0.0);
    for (size_t j = 0; j + 1 < cash.size(); ++j) {
        const double m = crossing[j];
        v[j + 1] = v[j] + mc.U_SCALING *
                              (std::pow(m + cash[j], mc.ONE_MINUS_RRA) - std::pow(m + cash[j + 1], mc.ONE_MINUS_RRA));
    }
    return v;
}

// --- No admissible choice at the top -------------------------------------

struct AllDefaultCase {
    const char* name;
    void (*prepare)(ModelConstants&, DebtRow&);
};

class MsdTopdownAllDefault : public BorrowerKernelTest, public ::testing::WithParamInterface<AllDefaultCase> {};

TEST_P(MsdTopdownAllDefault, DefaultsOverTheWholeRangeWithoutScaling)
{
    DebtRow row({0.0, 0.5, 1.0});
    row.qH_D[0] = 0.4;
    row.qL_D[0] = 0.3;
    mc.GRID_Y_ND[0] = -1.0;
    GetParam().prepare(mc, row);
    const double VD = -3.25;
    const Outcome o = solve(mc, row, 0, VD);
    EXPECT_EQ(o.value, VD);
    EXPECT_EQ(o.def_prob, 1.0);
    EXPECT_EQ(o.def_thresh, mc.MSD_MUB);
    // The default payoffs are not divided by MSD_MMASS (about 0.954) here.
    EXPECT_DOUBLE_EQ(o.payH, kHighDefault);
    EXPECT_DOUBLE_EQ(o.payL, kLowDefault - mc.HOLDING_COST);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MsdTopdownAllDefault,
    ::testing::Values(
        // Output -1 leaves every choice below the consumption floor.
        AllDefaultCase{"every_choice_below_the_floor", [](ModelConstants&, DebtRow&) {}},
        // New issues would give cash, but their default probabilities
        // (above the cap, and NaN) bar them.
        AllDefaultCase{"new_issues_barred",
                       [](ModelConstants&, DebtRow& r) {
                           r.qH_ND = {0.0, 4.0, 4.0};
                           r.defprob = {0.0, 0.9, kNaN};
                       }},
        AllDefaultCase{"infinite_value_at_the_top",
                       [](ModelConstants& mc, DebtRow& r) {
                           mc.GRID_Y_ND[0] = 1.0;
                           r.CVND[0] = INFINITY;
                       }}),
    [](const ::testing::TestParamInfo<AllDefaultCase>& info) { return std::string(info.param.name); });

// --- One debt choice ------------------------------------------------------

struct SingleChoiceCase {
    const char* name;
    double cash, VD;
    double thresh;  // NaN: the floor point -1/256
    double def_prob;  // NaN: the mass below the floor point
    bool smooth;      // consumption stays well above C_LB, so the value can be checked
};

class MsdTopdownSingleChoice : public BorrowerKernelTest, public ::testing::WithParamInterface<SingleChoiceCase> {};

// With rra = 2 and continuation 2, W(m) = 2 - 1/(m + c).
TEST_P(MsdTopdownSingleChoice, EndsOfTheSweep)
{
    const SingleChoiceCase& k = GetParam();
    DebtRow row({0.0});
    row.qH_ND[0] = 0.6;
    row.qL_ND[0] = 0.5;
    row.qH_D[0] = 0.4;
    row.qL_D[0] = 0.3;
    row.set_continuation(mc, 0, 2.0);
    mc.GRID_Y_ND[0] = k.cash;
    const Outcome o = solve(mc, row, 0, k.VD);

    const double floor_point = -0.00390625;
    const double thresh = std::isnan(k.thresh) ? floor_point : k.thresh;
    const double def_prob = std::isnan(k.def_prob) ? mass(mc, mc.MSD_MLB, floor_point) / mc.MSD_MMASS : k.def_prob;
    EXPECT_EQ(o.def_thresh, thresh);
    if (def_prob == 0.0) {
        EXPECT_EQ(o.def_prob, 0.0);
    } else {
        EXPECT_NEAR(o.def_prob, def_prob, 1e-15);
    }
    EXPECT_NEAR(o.payH, def_prob * kHighDefault + (1 - def_prob) * kHighRepay, 1e-15);
    // The holding cost is paid once out of the mass-weighted sum.
    EXPECT_NEAR(o.payL, def_prob * kLowDefault + (1 - def_prob) * kLowRepay - mc.HOLDING_COST / mc.MSD_MMASS, 1e-15);
    if (k.smooth) expect_matches_brute_force(mc, o, brute_force(mc, row, 0, k.VD));
}

INSTANTIATE_TEST_SUITE_P(
    Shocks, MsdTopdownSingleChoice,
    ::testing::Values(
        // MSD_MUB + c = 1, so W(MSD_MUB) = 1 exactly: a tie defaults.
        SingleChoiceCase{"default_at_the_top", 0.9921875, 1.0, 0.0078125, 1.0, true},
        // W(0) = 1 exactly: the threshold is where W meets VD.
        SingleChoiceCase{"default_inside", 1.0, 1.0, 0.0, 0.5, true},
        SingleChoiceCase{"repays_down_to_the_bottom", 1.0, -1e9, -0.0078125, 0.0, true},
        // Consumption reaches C_LB at m = -1/256 and there is no other choice.
        SingleChoiceCase{"floor_binds_then_default", 0x1p-20 + 0.00390625, -1e9, kNaN, kNaN, false}),
    [](const ::testing::TestParamInfo<SingleChoiceCase>& info) { return std::string(info.param.name); });

// --- Choice at the top ----------------------------------------------------

struct TopTieCase {
    const char* name;
    double qH1, qH2, cont2;
    double held_payH;
};

class MsdTopdownTopTie : public BorrowerKernelTest, public ::testing::WithParamInterface<TopTieCase> {};

// Linear utility (rra = 0): W(m) = m + c + v. Choices 1 and 2 tie at the top
// and, with linear utility, at every shock, so the tie-break at the top
// decides the choice held throughout; the payoff shows which one it is.
TEST_P(MsdTopdownTopTie, LessCashThenLowerIndex)
{
    const TopTieCase& k = GetParam();
    set_exponent(mc, 1.0);
    DebtRow row({0.0, 0.5, 1.0});
    mc.GRID_Y_ND[0] = 1.0;
    row.qH_ND = {0.0, k.qH1, k.qH2};
    row.set_continuation(mc, 0, -50.0);
    row.set_continuation(mc, 2, k.cont2);
    const Outcome o = solve(mc, row, 0, -100.0);
    EXPECT_EQ(o.def_thresh, mc.MSD_MLB);
    EXPECT_DOUBLE_EQ(o.payH, k.held_payH);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, MsdTopdownTopTie,
    ::testing::Values(
        // Cash 1.5 and 1.25 with continuations 0 and 0.25: choice 2 has less cash.
        TopTieCase{"less_cash_wins", 1.0, 0.25, 0.25, 0.314453125},
        // Both leave cash 1.25 with continuation 0: the lower index stays.
        TopTieCase{"equal_cash_lower_index", 0.5, 0.25, 0.0, 0.537109375}),
    [](const ::testing::TestParamInfo<TopTieCase>& info) { return std::string(info.param.name); });

// With rra = 2 two choices tie at the top exactly when MSD_MUB + c is 0.5 for
// one and 1 for the other and the first has continuation 1 more. The state's
// own debt index is evaluated first, so the rows put the choice that must win
// on either side of it. Without halvings the richer choice, if it is not held
// at the top, takes over at the midpoint 0.
struct CurvedTieCase {
    const char* name;
    int ib;
    double y;
    std::vector<double> qH, cont, qL;
    double high_top, high_bottom;  // payoffs of the choices held above and below 0
};

class MsdTopdownCurvedTie : public BorrowerKernelTest, public ::testing::WithParamInterface<CurvedTieCase> {};

TEST_P(MsdTopdownCurvedTie, LessCashThenLowerIndex)
{
    const CurvedTieCase& k = GetParam();
    mc.MAXITERS_BISECT = 0;
    DebtRow row({0.0, 0.5});
    mc.GRID_Y_ND[0] = k.y;
    row.qH_ND = k.qH;
    row.qL_ND = k.qL;
    for (int j = 0; j < 2; ++j) row.set_continuation(mc, j, k.cont[static_cast<size_t>(j)]);
    const Outcome o = solve(mc, row, k.ib, -1e9);
    EXPECT_NEAR(o.payH,
                (mass(mc, 0.0, mc.MSD_MUB) * k.high_top + mass(mc, mc.MSD_MLB, 0.0) * k.high_bottom) / mc.MSD_MMASS,
                1e-14 * k.high_bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, MsdTopdownCurvedTie,
    ::testing::Values(
        // No debt: choice 0 (cash 0.4921875) is evaluated first, choice 1
        // (cash 0.9921875) ties with it and must not replace it.
        CurvedTieCase{"less_cash_evaluated_first", 0, 0.4921875, {0.0, 1.0}, {1.0, 0.0}, {0.0, 0.0},
                      0.091796875, 0.982421875},
        // Debt 0.5: choice 1 (cash 0.9921875 at price 16) is evaluated first;
        // choice 0 (cash 0.4921875) ties and replaces it.
        CurvedTieCase{"less_cash_evaluated_second", 1, 0.5380859375, {0.0, 16.0}, {1.0, 0.0}, {0.0, 0.0},
                      0.091796875, 14.341796875},
        // Debt 0.5, both choices at price 0 with the same cash and value:
        // choice 1 is evaluated first, choice 0 replaces it by its index.
        CurvedTieCase{"equal_cash_lower_index", 1, 0.5380859375, {0.0, 0.0}, {0.0, 0.0}, {0.5, 0.0},
                      0.115234375, 0.115234375}),
    [](const ::testing::TestParamInfo<CurvedTieCase>& info) { return std::string(info.param.name); });

// --- Switch points --------------------------------------------------------

// Without halvings every switch point is the midpoint of its bracket, so all
// challengers tie: the one with less cash is taken, and among equal cash the
// lower index. Choice 0 (cash 1) is held at the top; choice 1 has cash 1.5,
// choices 2 and 3 have cash 1.25 and the same value; all beat choice 0 at the
// bottom, and choice 1 beats choices 2 and 3 there.
TEST_F(BorrowerKernelTest, MsdTopdownSwitchesAtMidpointsToTheChallengerWithLessCash)
{
    mc.MAXITERS_BISECT = 0;
    const std::vector<double> v01 = crossing_continuations(mc, {1.0, 1.25, 1.5}, {0.004, -0.002});
    DebtRow row = row_of(mc, {0.0, 1.0, 0.5, 0.25}, {1.0, 1.5, 1.25, 1.25}, {0.0, v01[2], v01[1], v01[1]});
    ASSERT_EQ(row.qH_ND, (std::vector<double>{0.0, 0.5, 0.5, 1.0}));
    row.qL_ND = {0.1, 0.2, 0.3, 0.4};
    const Outcome o = solve(mc, row, 0, -1e9);

    // Payoffs to a high-valuation holder of choices 0, 1 and 2.
    const double high0 = 0.096484375, high1 = 0.546484375, high2 = 0.551171875;
    // Choice 0 on [0, MUB], choice 2 on [-1/256, 0], choice 1 below.
    const double expected = (mass(mc, 0.0, mc.MSD_MUB) * high0 + mass(mc, -0.00390625, 0.0) * high2 +
                             mass(mc, mc.MSD_MLB, -0.00390625) * high1) /
                            mc.MSD_MMASS;
    EXPECT_NEAR(o.payH, expected, 1e-15);
    EXPECT_EQ(o.def_thresh, mc.MSD_MLB);
    EXPECT_EQ(o.def_prob, 0.0);
}

// --- Barred choices -------------------------------------------------------

struct BarCase {
    const char* name;
    double choice_debt, choice_defprob;
    bool admissible;
};

class MsdTopdownBarring : public BorrowerKernelTest, public ::testing::WithParamInterface<BarCase> {};

// State ib = 2 carries debt 1, of which 0.9375 stays outstanding. All three
// choices leave the same cash; choice 1 is worth more than choice 0, and
// choice 2 (debt 1, certain default) most of all, but is barred. The payoff
// tells whether choice 1 or the fallback choice 0 is held.
TEST_P(MsdTopdownBarring, OnlyNewIssuesAboveTheCapAreBarred)
{
    const BarCase& k = GetParam();
    DebtRow row({0.0, k.choice_debt, 1.0});
    mc.GRID_Y_ND[0] = 2.0;
    row.qL_ND = {0.0, 1.0, 0.5};
    row.defprob = {0.0, k.choice_defprob, 1.0};
    row.set_continuation(mc, 0, 0.0);
    row.set_continuation(mc, 1, 1.0);
    row.set_continuation(mc, 2, 5.0);
    const Outcome o = solve(mc, row, 2, -1e9);
    EXPECT_DOUBLE_EQ(o.payH, k.admissible ? 0.138671875 : 0.091796875);
    EXPECT_EQ(o.def_prob, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MsdTopdownBarring,
    ::testing::Values(BarCase{"buy_back_with_certain_default", 0.5, 1.0, true},
                      BarCase{"rollover_of_the_outstanding_debt", 0.9375, 1.0, true},
                      BarCase{"issue_at_the_cap", 1.5, 0.75, true},
                      BarCase{"issue_above_the_cap", 1.5, 0.7500001, false},
                      BarCase{"issue_with_nan_default_probability", 1.5, kNaN, false},
                      BarCase{"buy_back_with_nan_default_probability", 0.5, kNaN, true}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// --- Consumption floor ----------------------------------------------------

// C_LB = 0.25; the held choice (cash C_LB + 1/256) reaches the floor at
// m = -1/256. A choice with cash 1 would beat defaulting below that point
// (W about -4.5 against VD = -4.75) but not the held choice at it (W = -4):
// the borrower defaults below the floor point.
TEST_F(BorrowerKernelTest, MsdTopdownFloorWithoutABetterChoiceDefaultsBelowIt)
{
    mc.C_LB = 0.25;
    DebtRow row = row_of(mc, {0.0, 0.5}, {0.25 + 0.00390625, 1.0}, {0.0, -3.5});
    row.qH_D[0] = 0.4;
    row.qL_D[0] = 0.3;
    const Outcome o = solve(mc, row, 0, -4.75);
    const double floor_point = -0.00390625;
    EXPECT_EQ(o.def_thresh, floor_point);
    EXPECT_NEAR(o.def_prob, mass(mc, mc.MSD_MLB, floor_point) / mc.MSD_MMASS, 1e-15);
    const double high_repay = 0.091796875;  // qH_ND = qL_ND = 0 for the held choice
    EXPECT_NEAR(o.payH,
                (mass(mc, floor_point, mc.MSD_MUB) * high_repay + mass(mc, mc.MSD_MLB, floor_point) * kHighDefault) /
                    mc.MSD_MMASS,
                1e-15);
}

// A challenger beats the held choice at its floor point by 1e-6 but loses one
// ulp above it, where the held choice's utility -1/(m + c) has risen by 6e-5.
// Bisected to the last bit (no tolerance), its switch point is the floor point
// itself, so the switch search does not take it; the search at the floor
// point does, and it is held down to the bottom.
TEST_F(BorrowerKernelTest, MsdTopdownChallengerCrossingAtTheFloorPointIsTakenAtTheFloor)
{
    mc.ERRTOL_BISECT = 0.0;
    mc.MAXITERS_BISECT = 200;
    set_shock(mc, -0.6, 0.25, 0.0, 0.25);
    const double c_held = 0.5, c_challenger = 0.7;
    const double floor_point = mc.C_LB - c_held;  // even significand: the bisection ends on it
    const double v_challenger = -1.0 / mc.C_LB + 1.0 / (floor_point + c_challenger) + 1e-6;
    DebtRow row = row_of(mc, {0.0, 1.0}, {c_held, c_challenger}, {0.0, v_challenger});
    row.qL_ND = {0.0, 1.0};
    const Outcome o = solve(mc, row, 0, -1e300);
    EXPECT_EQ(o.def_thresh, mc.MSD_MLB);
    EXPECT_EQ(o.def_prob, 0.0);
    const double high_held = 0.091796875;         // qH_ND = qL_ND = 0
    const double high_challenger = 0.316796875;   // qH_ND = 0.2, qL_ND = 1
    EXPECT_NEAR(o.payH,
                (mass(mc, floor_point, mc.MSD_MUB) * high_held + mass(mc, mc.MSD_MLB, floor_point) * high_challenger) /
                    mc.MSD_MMASS,
                1e-14);
}

// --- Payoffs --------------------------------------------------------------

TEST_F(BorrowerKernelTest, MsdTopdownLowPayoffFlooredAtZero)
{
    DebtRow row({0.0});
    mc.GRID_Y_ND[0] = 1.0;
    mc.HOLDING_COST = 1.0;  // above any mass-weighted payoff
    Outcome o = solve(mc, row, 0, -1e9);
    EXPECT_EQ(o.payL, 0.0);
    EXPECT_FALSE(std::signbit(o.payL));
    o = solve(mc, row, 0, 1e9);  // defaults over the whole range with L_D = 0
    EXPECT_EQ(o.def_prob, 1.0);
    EXPECT_EQ(o.payL, 0.0);

    mc.HOLDING_COST = 0.002;
    row.qL_ND[0] = kNaN;  // a NaN payoff sum floors at 0, the value is unaffected
    o = solve(mc, row, 0, -1e9);
    EXPECT_EQ(o.payH, 0.0);
    EXPECT_EQ(o.payL, 0.0);
    EXPECT_TRUE(std::isfinite(o.value));
}

// Every price 1 and no coupon, so every payoff is 1; five choices of which
// four are held in turn as the shock falls, the last until default at -0.005.
// The sweep takes four passes: three switches, then default inside.
struct FourPassRow {
    DebtRow row{{0.0, 0.25, 0.5, 0.75, 1.0}};
    double VD;

    explicit FourPassRow(ModelConstants& mc)
    {
        mc.DEBT_Z = 0.0;
        const std::vector<double> cash = {1.0, 1.25, 1.5, 1.75, 2.0};  // 1 + b' at price 1
        const std::vector<double> v = crossing_continuations(mc, cash, {0.006, 0.002, -0.003, -0.02});
        mc.GRID_Y_ND[0] = 1.0;
        for (int j = 0; j < row.size(); ++j) {
            const size_t u = static_cast<size_t>(j);
            row.qH_ND[u] = row.qL_ND[u] = row.qH_D[u] = row.qL_D[u] = 1.0;
            row.set_continuation(mc, j, v[u]);
        }
        VD = -1.0 / (-0.005 + cash[3]) + v[3];
    }
};

// The payoffs are the total mass of the intervals handled, which must tile
// the shock range.
TEST_F(BorrowerKernelTest, MsdTopdownIntervalsTileTheShockRange)
{
    const FourPassRow f(mc);
    const Outcome o = solve(mc, f.row, 0, f.VD);
    ASSERT_GT(o.def_thresh, mc.MSD_MLB);
    ASSERT_LT(o.def_thresh, -0.003);
    EXPECT_NEAR(o.payH, 1.0, 4e-16);
    EXPECT_NEAR(o.payL, 1.0 - mc.HOLDING_COST / mc.MSD_MMASS, 4e-16);
    expect_matches_brute_force(mc, o, brute_force(mc, f.row, 0, f.VD));
}

// --- Pass cap ---------------------------------------------------------------

// A sweep cut off before it finishes leaves NaN in all five results; a cap at
// or above the passes it needs leaves the result of msd_topdown bit for bit.
TEST_F(BorrowerKernelTest, MsdTopdownSweepCutOffByThePassCapGivesNaN)
{
    const FourPassRow f(mc);
    const Outcome full = solve(mc, f.row, 0, f.VD);
    ASSERT_GT(full.def_thresh, mc.MSD_MLB);
    const struct {
        int max_passes;
        bool finishes;
    } cases[] = {{0, false}, {1, false}, {3, false}, {4, true}, {5, true}, {12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "max_passes " << c.max_passes);
        Outcome o{};
        msd_topdown_limited(ref(), o.value, o.payH, o.payL, o.def_prob, o.def_thresh, 0, 0, 0, f.VD, f.row.qH_ND.data(),
                            f.row.qL_ND.data(), f.row.qH_D.data(), f.row.qL_D.data(), f.row.CVND.data(),
                            f.row.defprob.data(), nullptr, c.max_passes);
        const double got[] = {o.value, o.payH, o.payL, o.def_prob, o.def_thresh};
        const double want[] = {full.value, full.payH, full.payL, full.def_prob, full.def_thresh};
        for (int k = 0; k < 5; ++k) {
            if (c.finishes) {
                EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(double)), 0) << "result " << k;
            } else {
                EXPECT_TRUE(std::isnan(got[k])) << "result " << k;
            }
        }
    }
}

// --- Against the brute-force reference -----------------------------------

struct EnvelopeCase {
    const char* name;
    double e;                      // 1 - rra
    int ib;                        // current debt: grid point 0 (none) or 2
    double default_at;             // VD = value of the choice held at this shock; NaN: never default
    int barred;                    // choice barred by its default probability, or -1
};

class MsdTopdownEnvelope : public BorrowerKernelTest, public ::testing::WithParamInterface<EnvelopeCase> {};

// Six choices whose consecutive crossings fall at 0.006, 0.002, -0.003 and,
// for the last two, below the range; payoffs differ between choices.
TEST_P(MsdTopdownEnvelope, AgreesWithPointwiseBestChoice)
{
    const EnvelopeCase& k = GetParam();
    set_exponent(mc, k.e);
    const std::vector<double> grid = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    const std::vector<double> cash = {0.9, 1.0, 1.1, 1.2, 1.3, 1.4};
    const std::vector<double> v = crossing_continuations(mc, cash, {0.006, 0.002, -0.003, -0.02, -0.03});
    DebtRow row(grid);
    // With no debt now, choice 0 (no issue) leaves exactly the output as cash.
    mc.GRID_Y_ND[0] = k.ib == 0 ? cash[0] : 1.0;
    for (int j = 0; j < row.size(); ++j) {
        const size_t u = static_cast<size_t>(j);
        if (k.ib != 0 || j != 0) row.set_cash(mc, j, k.ib, cash[u]);
        row.set_continuation(mc, j, v[u]);
        row.qL_ND[u] = 0.3 + 0.1 * j;
        row.qH_D[u] = 0.2;
        row.qL_D[u] = 0.1;
        row.defprob[u] = j == k.barred ? 0.9 : 0.5;
    }
    // VD is the value at default_at of the choice held there: choice 3 below
    // the crossing at -0.003, choice 1 between 0.002 and 0.006.
    double VD = -1e9;
    if (!std::isnan(k.default_at)) {
        const int held = k.default_at < -0.003 ? 3 : 1;
        const double c = row.cash(mc, held, k.ib);
        VD =
            mc.U_SCALING * std::pow(k.default_at + c, mc.ONE_MINUS_RRA) + mc.BETA * row.CVND[static_cast<size_t>(held)];
    }
    const Outcome o = solve(mc, row, k.ib, VD);
    expect_matches_brute_force(mc, o, brute_force(mc, row, k.ib, VD));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MsdTopdownEnvelope,
    ::testing::Values(EnvelopeCase{"rra2_three_switches", -1.0, 0, kNaN, -1},
                      EnvelopeCase{"rra2_default_after_switches", -1.0, 0, -0.005, -1},
                      EnvelopeCase{"rra2_default_between_switches", -1.0, 0, 0.004, -1},
                      EnvelopeCase{"rra2_barred_challenger_skipped", -1.0, 0, kNaN, 2},
                      EnvelopeCase{"rra_half_positive_utility", 0.5, 0, -0.005, -1},
                      EnvelopeCase{"rra5_with_debt_due", -4.0, 2, kNaN, 4},
                      EnvelopeCase{"rra5_with_debt_due_and_default", -4.0, 2, -0.005, -1}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

}  // namespace
