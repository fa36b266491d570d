// msd_topdown against the sweep in its plain form, on the states of short
// solves. The Bellman step skips choices, evaluations and bisections that
// provably cannot change its results; the plain sweep evaluates every
// admissible choice, bisects every qualifying challenger and evaluates the
// indifference function at every midpoint. Both must give the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "borrower_kernel_fixture.h"
#include "model/normaldist_mex.h"
#include "modules/mex/mex_parameters.h"
#include "parameter_structs.h"
#include "solver/kernels/default_value.h"
#include "solver/kernels/quadrature.h"
#include "solver/kernels/state_index.h"
#include "solver/model_constants.h"
#include "solver/solve.h"

namespace {

using borrower_test::Outcome;
using borrower_test::plain_bisection;

// The mass is not normalised to the shock range. plain_sweep works with differences of this
// function and divides by MSD_MMASS once, at the end.
double mass_below(const ModelConstants& mc, double x) { return normcdf(x - mc.MSD_MMEAN, mc.MSD_MSTD); }

// Rises in m for a fixed choice, which is what lets the sweep replace a scan over shocks with a
// few cut-off points. A choice enters only through its cash c and its continuation value v.
double value_at(const ModelConstants& mc, double m, double c, double v)
{
    return mc.U_SCALING * std::pow(m + c, mc.ONE_MINUS_RRA) + v;
}

// The sweep of state (iy, impr, ib) as the model states it.
Outcome plain_sweep(const ModelConstants& mc, const Solution& s, int iy, int impr, int ib)
{
    const int nb = mc.GRIDSIZE_B;
    // Start of the row of nb debt choices for (iy, impr). With GRIDSIZE_MPR 3 and nb 60, iy 2 and
    // impr 1 give (2 * 3 + 1) * 60 = 420, and ib 5 is then element 425.
    const size_t r = static_cast<size_t>((iy * mc.GRIDSIZE_MPR + impr) * nb);
    const size_t own = r + static_cast<size_t>(ib);
    const double* qH = s.qH_ND.data() + r;
    const double* qL = s.qL_ND.data() + r;
    const double* CV = s.CVND.data() + r;
    const double* dp = s.defprob.data() + r;
    const double VD = default_value(ModelConstantsRef(mc), iy, s.CVD[own]);
    const double b = mc.GRID_B[ib];
    const double service = (1.0 - mc.DEBT_M) * mc.DEBT_Z + mc.DEBT_M;
    const double b_rem = (1.0 - mc.DEBT_M) * b;
    const double income = mc.GRID_Y_ND[iy] - b * service;
    auto cash = [&](int j) { return qH[j] * (mc.GRID_B[j] - b_rem) + income; };
    auto cont = [&](int j) { return mc.BETA * CV[j]; };
    // The negated comparisons make a NaN default probability count as too high. A choice that does
    // not exceed the debt left after repayment, b_rem, is allowed whatever its default
    // probability.
    auto barred = [&](int j) { return !(dp[j] <= mc.MAX_DEF_PROB) && !(mc.GRID_B[j] <= b_rem); };
    auto pay_high = [&](int j) {
        return (1.0 - mc.DEBT_M) * ((1.0 - mc.PROB_HL) * qH[j] + mc.PROB_HL * qL[j]) + service;
    };
    auto pay_low = [&](int j) {
        return (1.0 - mc.DEBT_M) * ((1.0 - mc.PROB_LH_ND) * qL[j] + mc.PROB_LH_ND * qH[j]) + service;
    };
    // Default payoffs use the state's own debt position, not a choice j, so they are constant over
    // the sweep.
    const double high_default = (1.0 - mc.PROB_HL) * s.qH_D[own] + mc.PROB_HL * s.qL_D[own];
    const double low_default = (1.0 - mc.PROB_LH_D) * s.qL_D[own] + mc.PROB_LH_D * s.qH_D[own];

    // Best choice at the highest shock, where the sweep starts. Equal values go to the choice with
    // less cash, so the result does not depend on the grid order of tied choices with different
    // cash.
    int k = -1;
    double best = -INFINITY, c = 0.0, v = 0.0;
    for (int j = 0; j < nb; ++j) {
        const double cj = cash(j);
        if (!(mc.MSD_MUB + cj >= mc.C_LB) || barred(j)) continue;
        const double w = value_at(mc, mc.MSD_MUB, cj, cont(j));
        if (w > best || (k >= 0 && w == best && cj < c)) {
            best = w;
            k = j;
            c = cj;
            v = cont(j);
        }
    }
    // With no admissible choice of finite value even at the top shock, the whole range is default:
    // probability 1 and the threshold at MSD_MUB.
    if (!std::isfinite(best)) return Outcome{VD, high_default, max0(low_default - mc.HOLDING_COST), 1.0, mc.MSD_MUB};

    const double phi_mlb = mass_below(mc, mc.MSD_MLB);
    double m_hi = mc.MSD_MUB, sum_v = 0.0, sum_h = 0.0, sum_l = 0.0, thresh = 0.0, phi_thresh = 0.0;
    // Adds the stretch from a to m_hi under the current choice. It reads k, c, v and m_hi by
    // reference, so it must run before any of them moves on.
    auto repaid = [&](double a) {
        const double p = mass_below(mc, m_hi) - mass_below(mc, a);
        sum_v += gauss_legendre_CENDupdate(ModelConstantsRef(mc), a, m_hi, c, v);
        sum_h += p * pay_high(k);
        sum_l += p * pay_low(k);
    };
    auto default_below = [&](double x) {
        const double p = mass_below(mc, x) - phi_mlb;
        sum_v += VD * p;
        sum_h += p * high_default;
        sum_l += p * low_default;
        thresh = x;
        phi_thresh = mass_below(mc, x);
    };
    // Each pass settles the top stretch of what is left, then either stops or lowers m_hi and goes
    // on with another choice. The cap bounds the loop: 122 passes for nb 60.
    for (int pass = 0; pass < 2 * nb + 2; ++pass) {
        // m_lo is the lowest shock the current choice can reach without consumption falling under
        // C_LB. With C_LB 0.75, c 0.745 and MSD_MLB -0.01, the floor binds and m_lo is 0.005.
        const bool floor_binds = mc.C_LB - c > mc.MSD_MLB;
        const double m_lo = floor_binds ? mc.C_LB - c : mc.MSD_MLB;
        const double w_lo = value_at(mc, m_lo, c, v);
        double m_sw = m_lo, c_sw = c, v_sw = v;
        int k_sw = k;
        bool found = false;
        // Only a choice with more cash can overtake as the shock falls, because extra cash is
        // worth more when consumption is low. Among those already ahead at m_lo, the one with the
        // highest crossing takes over first; tied crossings go to less cash.
        for (int j = 0; j < nb; ++j) {
            const double cj = cash(j);
            if (j == k || barred(j) || !(cj > c) || !(value_at(mc, m_lo, cj, cont(j)) > w_lo)) continue;
            // The last argument is the constant side of the indifference condition: equating both
            // values and dividing by U_SCALING leaves (m + cj)^e - (m + c)^e = (v - cont(j)) /
            // U_SCALING, with e = ONE_MINUS_RRA.
            const double m_star = plain_bisection(mc, m_lo, m_hi, c, cj, (v - cont(j)) / mc.U_SCALING);
            if (m_star > m_sw || (m_star == m_sw && cj < c_sw)) {
                m_sw = m_star;
                c_sw = cj;
                v_sw = cont(j);
                k_sw = j;
                found = true;
            }
        }
        // Repayment value falls with the shock, so if default is at least as good at m_hi, it is
        // so for the whole remainder under this choice.
        if (VD >= value_at(mc, m_hi, c, v)) {
            default_below(m_hi);
            break;
        }
        // Default overtakes inside the stretch. m_d inverts value_at for VD, which relies on
        // U_SCALING being 1 / ONE_MINUS_RRA. Each sum takes both parts in one addition; splitting
        // them over repaid and default_below could round differently and break the bitwise
        // comparison.
        if (!(VD <= (found ? value_at(mc, m_sw, c, v) : w_lo))) {
            const double m_d = std::pow(mc.ONE_MINUS_RRA * (VD - v), mc.U_SCALING) - c;
            const double p_d = mass_below(mc, m_d) - phi_mlb;
            const double p_r = mass_below(mc, m_hi) - mass_below(mc, m_d);
            sum_v += gauss_legendre_CENDupdate(ModelConstantsRef(mc), m_d, m_hi, c, v) + VD * p_d;
            sum_h += p_d * high_default + p_r * pay_high(k);
            sum_l += p_d * low_default + p_r * pay_low(k);
            thresh = m_d;
            phi_thresh = mass_below(mc, m_d);
            break;
        }
        if (found) {
            repaid(m_sw);
            k = k_sw;
            c = c_sw;
            v = v_sw;
            m_hi = m_sw;
            continue;
        }
        if (floor_binds) {
            repaid(m_lo);
            // k changes while the loop runs, so the choice stopped by the floor is remembered
            // separately. The strict test against C_LB asks for a choice that can go below m_lo;
            // if none is taken, everything below m_lo counts as default.
            const int k_floor = k;
            bool taken = false;
            best = w_lo;
            for (int j = 0; j < nb; ++j) {
                const double cj = cash(j);
                if (j == k_floor || barred(j) || !(m_lo + cj > mc.C_LB)) continue;
                const double w = value_at(mc, m_lo, cj, cont(j));
                if (w > best || (w == best && cj < c)) {
                    best = w;
                    k = j;
                    c = cj;
                    v = cont(j);
                    taken = true;
                }
            }
            if (taken) {
                m_hi = m_lo;
                continue;
            }
            default_below(m_lo);
            break;
        }
        // Repayment holds down to the bottom of the range, so the threshold sits at MSD_MLB and
        // the default probability comes out as exactly zero.
        repaid(mc.MSD_MLB);
        thresh = mc.MSD_MLB;
        phi_thresh = phi_mlb;
        break;
    }
    return Outcome{sum_v / mc.MSD_MMASS, max0(sum_h) / mc.MSD_MMASS, max0(sum_l - mc.HOLDING_COST) / mc.MSD_MMASS,
                   (phi_thresh - phi_mlb) / mc.MSD_MMASS, thresh};
}

// The settings are applied over the baseline struct, so a case lists only the fields it changes.
struct SolvedCase {
    const char* name;
    int passes;
    std::vector<std::pair<const char*, double>> settings;
};

class PlainSweep : public ::testing::TestWithParam<SolvedCase> {};

// Every state of the solve's last pass: its five results, bit for bit.
TEST_P(PlainSweep, SameBitsOnEveryStateOfAShortSolve)
{
    testmex::Array p = fixtures::baseline_struct();
    for (const auto& [key, value] : GetParam().settings) fixtures::set_scalar(p, key, value);
    // Set after the case's own settings so that these win. An error measure that cannot be
    // negative never meets a tolerance of -1, which leaves the iteration limit to end the solve.
    fixtures::set_scalar(p, "maxiters", GetParam().passes - 1);
    fixtures::set_scalar(p, "errtolV", -1);
    fixtures::set_scalar(p, "errtolQ", -1);
    Solution s;
    std::string failure;
    ASSERT_EQ(SolveFromView(ViewOfStruct(p.get()), 0, 0, s, failure), SolveOutcome::Solved) << failure;
    SolveConstants constants;
    ASSERT_EQ(UploadConstants(s.parms, 0, constants), 0);
    const ModelConstants& mc = constants.values;
    const ModelConstantsRef ref = constants.ref();

    const int n = mc.GRIDSIZE_Y * mc.GRIDSIZE_MPR * mc.GRIDSIZE_B;
    // The search at the top starts from the best choice of the state below,
    // as the states of a row would see it if they ran in turn.
    int32_t below = -1;
    int mismatches = 0;
    // States must run in ascending order, since below carries the choice found at one state into
    // the search of the next.
    for (int t = 0; t < n; ++t) {
        const StateIndex st = decompose_state(t, mc.GRIDSIZE_B, mc.GRIDSIZE_MPR);
        const double VD = default_value(ref, st.iy, s.CVD[static_cast<size_t>(t)]);
        Outcome got{};
        msd_topdown(ref, got.value, got.payH, got.payL, got.def_prob, got.def_thresh, st.iy, st.impr, st.ib, VD,
                    s.qH_ND.data(), s.qL_ND.data(), s.qH_D.data(), s.qL_D.data(), s.CVND.data(), s.defprob.data(),
                    &below);
        const Outcome want = plain_sweep(mc, s, st.iy, st.impr, st.ib);
        // memcmp is stricter than ==: it tells 0.0 from -0.0 and accepts NaNs with identical bits.
        // The counter rises only on a mismatch, and just the first five are printed, as got /
        // want.
        if (std::memcmp(&got, &want, sizeof got) != 0 && ++mismatches <= 5) {
            ADD_FAILURE() << "state " << t << " (iy " << st.iy << ", impr " << st.impr << ", ib " << st.ib
                          << "): value " << got.value << " / " << want.value << ", threshold " << got.def_thresh
                          << " / " << want.def_thresh;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << n << " states";
}

// The last argument turns each case name into the test's suffix, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calibrations, PlainSweep,
    ::testing::Values(
        // Past the change of damping regime, where most states switch at
        // least once and some default inside their range.
        SolvedCase{"baseline", 240, {}},
        SolvedCase{"rra5_wide_shock", 150,
                   {{"gridsize_tfp", 11}, {"gridsize_mpr", 3}, {"gridsize_b", 60}, {"rra", 5}, {"beta", 0.97},
                    {"msd_mstd", 0.005}, {"msd_mlb", -0.01}, {"msd_mub", 0.01}, {"msd_mDval", -0.01}}},
        // Positive utility (rra below 1): the bounds that need rra > 1 are off.
        SolvedCase{"rra_half", 150, {{"gridsize_tfp", 11}, {"gridsize_mpr", 2}, {"gridsize_b", 60}, {"rra", 0.5}}},
        // A consumption floor inside the shock range for the poorest states,
        // and a coarse bisection that the iteration cap stops.
        SolvedCase{"floor_and_short_bisection", 150,
                   {{"gridsize_tfp", 11}, {"gridsize_mpr", 2}, {"gridsize_b", 60}, {"clb", 0.75},
                    {"maxiters_bisect", 18}}}),
    [](const ::testing::TestParamInfo<SolvedCase>& info) { return std::string(info.param.name); });

}  // namespace
