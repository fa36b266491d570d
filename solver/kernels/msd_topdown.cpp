#include "solver/kernels/msd_topdown.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "model/normaldist_mex.h"
#include "platform/batch_math.h"
#include "solver/device_constants.h"
#include "solver/kernels/bond_payoffs.h"
#include "solver/kernels/quadrature.h"
#include "solver/kernels/state_index.h"
#include "solver/kernels/threshold_root.h"

namespace {

// The debt choices of one state: entry j of each array belongs to the same
// exogenous state with next-period debt GRID_B[j].
struct DebtRow {
    const double* qH;
    const double* qL;
    const double* CV;
    const double* dp;
    double b_rem;    // debt still outstanding after the maturing fraction
    double income;   // output minus the debt service due now
    double service;  // payment per unit of debt: maturing fraction plus coupon

    LIQ_DEVICE double cash(int j) const { return qH[j] * (GRID_B[j] - b_rem) + income; }
    LIQ_DEVICE double continuation(int j) const { return BETA * CV[j]; }
    // Each comparison also holds for a NaN operand; a choice that issues no
    // new debt is never barred.
    // (Without branches, so that a block of choices is tested side by side.)
    LIQ_DEVICE bool barred(int j) const { return !(dp[j] <= MAX_DEF_PROB) & !(GRID_B[j] <= b_rem); }
    LIQ_DEVICE double payoff_high(int j) const { return repaid_value_high(qH[j], qL[j], service); }
    LIQ_DEVICE double payoff_low(int j) const { return repaid_value_low(qH[j], qL[j], service); }
};

// W of a choice with discounted continuation v from the power
// p = (m + c)^ONE_MINUS_RRA, where the caller needs the power as well.
LIQ_DEVICE inline double value_from_power(double p, double v) { return U_SCALING * p + v; }

// W(m) of a choice with cash c and discounted continuation v.
LIQ_DEVICE inline double choice_value(double m, double c, double v)
{
    return value_from_power(batch::single_pow(m + c, ONE_MINUS_RRA), v);
}

// Upper bounds on W = U_SCALING * x^e + v at consumption x > 0 that need no
// power, so that choices which cannot win a comparison are skipped. Skipping
// never changes a result: a choice is skipped only when its value, computed
// as stated, would certainly fall below the value it has to beat.
// - With U_SCALING < 0 the utility term is never positive, and adding it to v
//   cannot round above v.
// - With rra > 0 (e < 1, e != 0, U_SCALING of the sign of e) and the power p0
//   known at x0, write x = x0 (1 + d / x0). The Taylor polynomials of
//   (1 + d / x0)^e of degree 1 and 3 bound it from the side that bounds the
//   utility from above (the fourth derivative of t^e has the sign of
//   e (e - 1) (e - 2) (e - 3) everywhere), so u(x) <= u0 + c1 d + min(0,
//   c2 d^2 + c3 d^3), with u0 = U_SCALING p0 and the Taylor coefficients c.
//   The margin, 1e-12 relative, covers the rounding of W and of the bound and
//   the error of pow (a few ulps) many times over.
struct ValueBound {
    double x0 = 0.0, u0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
    bool taylor = false;

    LIQ_DEVICE void set(double x, double p)
    {
        const double e = ONE_MINUS_RRA;
        x0 = x;
        u0 = U_SCALING * p;
        c1 = u0 * e / x;
        c2 = c1 * (e - 1.0) / (2.0 * x);
        c3 = c2 * (e - 2.0) / (3.0 * x);
        const bool concave = (e < 0.0 && U_SCALING < 0.0) || (e > 0.0 && e < 1.0 && U_SCALING > 0.0);
        taylor = concave && x > 0.0 && p >= DBL_MIN && std::isfinite(u0) && std::isfinite(c1) &&
                 std::isfinite(c2) && std::isfinite(c3);
    }

    // u0 + c1 d + min(0, c2 d^2 + c3 d^3) + v, with the size of its terms.
    LIQ_DEVICE double taylor_upper(double x, double v, double& size) const
    {
        const double d = x - x0;
        const double first = c1 * d;
        const double higher = (c2 + c3 * d) * d * d;
        const double correction = higher < 0.0 ? higher : 0.0;
        size = ::fabs(u0) + ::fabs(first) + ::fabs(correction) + ::fabs(v);
        return u0 + first + correction + v;
    }

    // The tests of below() that need no higher term: U_SCALING < 0 with v
    // below the bound, or the tangent. Without branches, so that a block of
    // choices is tested side by side.
    LIQ_DEVICE bool quick_below(double x, double v, double bound) const
    {
        const double first = c1 * (x - x0);
        const double tangent_size = ::fabs(u0) + ::fabs(first) + ::fabs(v);
        const bool by_sign = (U_SCALING < 0.0) & (v < bound);
        const bool by_tangent = taylor & (u0 + first + v + (1e-12 * tangent_size + 1e-300) < bound);
        return (x > 0.0) & (by_sign | by_tangent);
    }

    LIQ_DEVICE bool below(double x, double v, double bound) const
    {
        if (quick_below(x, v, bound)) return true;
        if (!(x > 0.0) || !taylor) return false;
        double size;
        const double upper = taylor_upper(x, v, size);
        return upper + (1e-12 * size + 1e-300) < bound;
    }
};

// Calls visit(j) in increasing j for the choices j of a row of nb for which
// keep(j) holds. keep is a pure filter that only rules out choices visit
// would pass over; it is evaluated for eight choices side by side (vector
// units on the CPU) with the caller's state at the start of their block, so
// the results are those of a plain scan.
constexpr int kBlock = 8;

// One bit per choice of a row: bit j % 8 of bits[j / 8].
struct ChoiceMarks {
    uint8_t bits[kMaxGridB / kBlock];

    LIQ_DEVICE void set(int j) { bits[j / kBlock] |= static_cast<uint8_t>(1u << (j % kBlock)); }
    LIQ_DEVICE void clear(int j) { bits[j / kBlock] &= static_cast<uint8_t>(~(1u << (j % kBlock))); }
};

// A second filter of scan_choices that marks nothing.
struct NoMarking {
    LIQ_DEVICE bool operator()(int) const { return false; }
};

// scan_choices with a second pure filter `mark`, evaluated in the same pass
// over the row, whose results it writes to `marks` (when `marks` is null,
// mark must be NoMarking).
template <class Keep, class Visit, class Mark>
LIQ_DEVICE inline void scan_and_mark(int nb, Keep keep, Visit visit, Mark mark, ChoiceMarks* marks)
{
    int j0 = 0;
    for (; j0 + kBlock <= nb; j0 += kBlock) {
        // 8-byte flags, so that the vector width is that of the doubles.
        uint64_t pass[kBlock];
        uint64_t marked[kBlock];
        uint64_t any = 0;
        uint64_t any_marked = 0;
        LIQ_NO_UNROLL
        for (int i = 0; i < kBlock; ++i) {
            pass[i] = keep(j0 + i);
            marked[i] = mark(j0 + i);
            any |= pass[i];
            any_marked |= marked[i];
        }
        if (marks) {
            uint8_t bits = 0;
            if (any_marked)
                for (int i = 0; i < kBlock; ++i) bits |= static_cast<uint8_t>(marked[i] << i);
            marks->bits[j0 / kBlock] = bits;
        }
        if (!any) continue;  // the common case
        for (int i = 0; i < kBlock; ++i)
            if (pass[i]) visit(j0 + i);
    }
    if (marks && j0 < nb) marks->bits[j0 / kBlock] = 0;
    for (int j = j0; j < nb; ++j) {
        if (marks && mark(j)) marks->set(j);
        if (keep(j)) visit(j);
    }
}

template <class Keep, class Visit>
LIQ_DEVICE inline void scan_choices(int nb, Keep keep, Visit visit)
{
    scan_and_mark(nb, keep, visit, NoMarking(), nullptr);
}

// visit(j) in increasing j for the marked choices for which keep(j) holds.
template <class Keep, class Visit>
LIQ_DEVICE inline void visit_marked(int nb, const ChoiceMarks& marks, Keep keep, Visit visit)
{
    for (int j0 = 0; j0 < nb; j0 += kBlock) {
        const unsigned bits = marks.bits[j0 / kBlock];
        if (!bits) continue;
        for (int i = 0; i < kBlock; ++i)
            if (((bits >> i) & 1u) && keep(j0 + i)) visit(j0 + i);
    }
}

// Untruncated normal mass of the m shock below x.
LIQ_DEVICE inline double mass_below(double x) { return normcdf(x - MSD_MMEAN, MSD_MSTD); }

// The floor point m of a held choice, the lowest shock at which it still
// gives consumption C_LB (whether that lies above MSD_MLB: binds), the power
// p and value w of the choice there and the bound on other choices' values
// from there.
struct FloorPoint {
    bool binds;
    double m, p, w;
    ValueBound bound;
};

// The recorder of the Bellman step: the sweep's calls to it compile to nothing.
struct NoRecord {
    LIQ_DEVICE void repaid(int, double, double, double, double) {}
};

// The sweep, stopped after max_passes passes, telling `record` of each
// interval [lo, hi] of the shock range on which choice k is held and the
// bonds are repaid, with its normal mass and the cash of k:
// record.repaid(k, lo, hi, mass, cash), from the top down.
template <class Recorder>
LIQ_DEVICE void sweep(double& value, double& payH, double& payL, double& def_prob, double& def_thresh, int iy,
                      int impr, int ib, const double& VD, const double* qH_ND, const double* qL_ND,
                      const double* qH_D, const double* qL_D, const double* CVND, const double* defprob,
                      int max_passes, Recorder& record)
{
    const int nb = GRIDSIZE_B;
    const int r = (iy * GRIDSIZE_MPR + impr) * nb;
    const double b = GRID_B[ib];
    DebtRow row;
    row.qH = qH_ND + r;
    row.qL = qL_ND + r;
    row.CV = CVND + r;
    row.dp = defprob + r;
    row.service = debt_service();
    row.b_rem = (1.0 - DEBT_M) * b;
    row.income = GRID_Y_ND[iy] - b * row.service;

    const double pay_high_default = defaulted_value_high(qH_D[r + ib], qL_D[r + ib]);
    const double pay_low_default = defaulted_value_low(qH_D[r + ib], qL_D[r + ib]);

    // Step A: the best admissible choice at the top of the shock range: the
    // highest value, then less cash, then the lower index. As this is a strict
    // order on the candidates, the best one does not depend on the order in
    // which they are evaluated; good candidates are evaluated first so that
    // the bound at the best so far excludes most of the others.
    int k = -1;
    double best = -INFINITY;
    double c = 0.0;
    double v = 0.0;
    ValueBound bound;
    auto admissible_at_top = [&](int j, double& cj) {
        cj = row.cash(j);
        return MSD_MUB + cj >= C_LB && !row.barred(j);
    };
    auto consider = [&](int j, double cj, double vj) {
        const double x = MSD_MUB + cj;
        const double p = batch::single_pow(x, ONE_MINUS_RRA);
        const double w = value_from_power(p, vj);
        if (w > best || (k >= 0 && w == best && (cj < c || (cj == c && j < k)))) {
            best = w;
            k = j;
            c = cj;
            v = vj;
            bound.set(x, p);
        }
    };
    // First the admissible choice nearest below the current debt index (or
    // above it when there is none). Then, a few times, a walk from the best
    // so far along the debt grid, up and down while its bound keeps rising,
    // to the choice where the bound peaks: usually the best one.
    double cj;
    int first = -1;
    for (int j = ib < nb ? ib : nb - 1; j >= 0 && first < 0; --j)
        if (admissible_at_top(j, cj)) first = j;
    for (int j = ib + 1; j < nb && first < 0; ++j)
        if (admissible_at_top(j, cj)) first = j;
    if (first >= 0) consider(first, cj, row.continuation(first));
    for (int round = 0; round < 3 && bound.taylor; ++round) {
        int guess = -1;
        double highest = best;
        for (int step = -1; step <= 1; step += 2) {
            double last = best;
            for (int j = k + step; j >= 0 && j < nb; j += step) {
                if (!admissible_at_top(j, cj)) continue;
                double size;
                const double upper = bound.taylor_upper(MSD_MUB + cj, row.continuation(j), size);
                if (!(upper > last)) break;
                last = upper;
                if (upper > highest) {
                    highest = upper;
                    guess = j;
                }
            }
        }
        if (guess < 0) break;
        const int k_before = k;
        admissible_at_top(guess, cj);
        consider(guess, cj, row.continuation(guess));
        if (k == k_before) break;
    }
    // The floor point of a held choice (Step B) and the filter of its switch
    // search: a challenger needs more cash than the held choice and a value
    // at the floor point that the bound does not rule out.
    auto floor_point = [&](double c_k, double v_k) {
        FloorPoint f;
        f.binds = C_LB - c_k > MSD_MLB;
        f.m = f.binds ? C_LB - c_k : MSD_MLB;
        f.p = batch::single_pow(f.m + c_k, ONE_MINUS_RRA);
        f.w = value_from_power(f.p, v_k);
        f.bound.set(f.m + c_k, f.p);
        return f;
    };
    auto switch_candidate = [&](int j, const FloorPoint& f, double c_k) {
        const double c_j = row.cash(j);
        return !row.barred(j) & (c_j > c_k) & !f.bound.quick_below(f.m + c_j, row.continuation(j), f.w);
    };
    // The first switch search's filter for the choice held after the walk is
    // evaluated in the same pass over the row as the scan below; if the scan
    // keeps that choice, as it mostly does, the first switch search only
    // visits the marked challengers. Not worth it when the state is likely
    // to default at the top.
    const int k_walk = k;
    const double c_walk = c;
    const bool mark_first = k >= 0 && VD < best;
    FloorPoint first_floor;
    if (mark_first) first_floor = floor_point(c, v);
    ChoiceMarks marks;
    // All others, skipping the choices that the bound at the best so far
    // rules out. (The filters leave the held choice to the visit, which
    // passes over it: testing the index would cost more in the vector
    // units than the one visit.)
    auto keep_top = [&](int j) {
        const double c_j = row.cash(j);
        return (MSD_MUB + c_j >= C_LB) & !row.barred(j) & !bound.quick_below(MSD_MUB + c_j, row.continuation(j), best);
    };
    auto visit_top = [&](int j) {
        const double c_j = row.cash(j);
        const double v_j = row.continuation(j);
        if (j == k || bound.below(MSD_MUB + c_j, v_j, best)) return;
        consider(j, c_j, v_j);
    };
    if (mark_first) {
        scan_and_mark(
            nb, keep_top, visit_top, [&](int j) { return switch_candidate(j, first_floor, c_walk); }, &marks);
    } else {
        scan_choices(nb, keep_top, visit_top);
    }
    // The marks hold every candidate of the coming switch search (and
    // perhaps more).
    bool marked = mark_first && k == k_walk;
    if (!std::isfinite(best)) {
        value = VD;
        payH = pay_high_default;
        payL = max0(pay_low_default - HOLDING_COST);
        def_prob = 1.0;
        def_thresh = MSD_MUB;
        return;
    }

    // Step B: sweep downwards; each pass handles the shocks just below m_hi on
    // which choice k is held. w_hi = W_k(m_hi) and phi_hi = Phi(m_hi) are
    // carried over from where they were already computed.
    const double phi_mlb = mass_below(MSD_MLB);
    double m_hi = MSD_MUB;
    double w_hi = best;
    double phi_hi = mass_below(MSD_MUB);
    double sum_v = 0.0;
    double sum_h = 0.0;
    double sum_l = 0.0;
    double thresh;
    double phi_thresh;
    // The interval [a, m_hi] on which k is held and the bonds are repaid.
    auto add_repaid = [&](double a, double phi_a) {
        const double p = phi_hi - phi_a;
        record.repaid(k, a, m_hi, p, c);
        sum_v += gauss_legendre_CENDupdate(a, m_hi, c, v);
        sum_h += p * row.payoff_high(k);
        sum_l += p * row.payoff_low(k);
    };
    // Default on [MSD_MLB, x], which ends the sweep with threshold x.
    auto add_default_below = [&](double x, double phi_x) {
        const double p = phi_x - phi_mlb;
        sum_v += VD * p;
        sum_h += p * pay_high_default;
        sum_l += p * pay_low_default;
        thresh = x;
        phi_thresh = phi_x;
    };
    for (int pass = 0;; ++pass) {
        // NaN in all five results turns the solve's errors into NaN, so it
        // can never report convergence.
        if (pass == max_passes) {
            value = payH = payL = def_prob = def_thresh = NAN;
            return;
        }

        // Default on all the rest. This test does not depend on the switch
        // search, so it is made before it.
        if (VD >= w_hi) {
            add_default_below(m_hi, phi_hi);
            break;
        }

        // Floor point: the lowest shock at which k still gives consumption C_LB.
        const FloorPoint fl = pass == 0 && marked ? first_floor : floor_point(c, v);
        const bool floor_binds = fl.binds;
        const double m_lo = fl.m;
        const double p_lo = fl.p;
        const double w_lo = fl.w;
        const ValueBound& bound_lo = fl.bound;

        // Switch search: the challenger with more cash that overtakes k at the
        // highest shock; on equal switch points the one with less cash. A
        // challenger whose bisection provably ends at or below the lower end
        // q_sw of the best one's last bracket, while the best one's switch
        // point lies above q_sw, cannot be taken and is not bisected. The
        // first qualifying challenger (the least new debt) is nearly always
        // the one taken, so the scan's order is the good one.
        double m_sw = m_lo;
        double c_sw = c;
        double v_sw = v;
        int k_sw = k;
        bool found = false;
        double q_sw = m_lo;
        double pa_q = NAN;  // pow(q_sw + c, ONE_MINUS_RRA), once it is needed
        bool pa_q_known = false;
        // The marks are left on the challengers that beat k at m_lo. If k
        // is replaced by one of them and m_lo stays where it is (the floor
        // does not bind; it cannot start to with more cash), every candidate
        // of the next search beats the new choice there, which beats k, so
        // it is among them.
        auto keep_sw = [&](int j) { return switch_candidate(j, fl, c); };
        auto visit_sw = [&](int j) {
            const double cj = row.cash(j);
            const double vj = row.continuation(j);
            marks.clear(j);
            if (bound_lo.below(m_lo + cj, vj, w_lo)) return;
            const double pj_lo = batch::single_pow(m_lo + cj, ONE_MINUS_RRA);
            if (!(value_from_power(pj_lo, vj) > w_lo)) return;
            marks.set(j);
            const double kj = (v - vj) / U_SCALING;
            if (m_sw > q_sw && q_sw > m_lo) {
                if (!pa_q_known) pa_q = batch::single_pow(q_sw + c, ONE_MINUS_RRA);
                pa_q_known = true;
                const double pb_q = batch::single_pow(q_sw + cj, ONE_MINUS_RRA);
                if (bisection_ends_by(q_sw, m_lo, m_hi, c, cj, kj, p_lo, pj_lo, pa_q, pb_q)) return;
            }
            const BisectionEnd end = bisect_zero_from(m_lo, m_hi, c, cj, kj, p_lo, pj_lo);
            if (end.root > m_sw || (end.root == m_sw && cj < c_sw)) {
                m_sw = end.root;
                c_sw = cj;
                v_sw = vj;
                k_sw = j;
                found = true;
                if (end.last_lo != q_sw) pa_q_known = false;
                q_sw = end.last_lo;
            }
        };
        if (marked) {
            visit_marked(nb, marks, keep_sw, visit_sw);
        } else {
            for (uint8_t& bits : marks.bits) bits = 0;
            scan_choices(nb, keep_sw, visit_sw);
        }
        marked = found && !floor_binds;

        // Default inside the interval, where W_k falls to VD.
        const double w_sw = found ? choice_value(m_sw, c, v) : w_lo;
        if (!(VD <= w_sw)) {
            const double m_d = batch::single_pow(ONE_MINUS_RRA * (VD - v), U_SCALING) - c;
            const double phi_d = mass_below(m_d);
            const double p_d = phi_d - phi_mlb;
            const double p_r = phi_hi - phi_d;
            record.repaid(k, m_d, m_hi, p_r, c);
            sum_v += gauss_legendre_CENDupdate(m_d, m_hi, c, v) + VD * p_d;
            sum_h += p_d * pay_high_default + p_r * row.payoff_high(k);
            sum_l += p_d * pay_low_default + p_r * row.payoff_low(k);
            thresh = m_d;
            phi_thresh = phi_d;
            break;
        }

        if (found) {
            const double phi_sw = mass_below(m_sw);
            add_repaid(m_sw, phi_sw);
            k = k_sw;
            c = c_sw;
            v = v_sw;
            m_hi = m_sw;
            w_hi = choice_value(m_hi, c, v);
            phi_hi = phi_sw;
            continue;
        }

        if (floor_binds) {
            const double phi_lo = mass_below(m_lo);
            add_repaid(m_lo, phi_lo);

            // k is infeasible below m_lo: the best choice that beats it there.
            // k itself, if visited, ties with best = w_lo at the same cash and
            // is not taken.
            bool taken = false;
            best = w_lo;
            scan_choices(
                nb,
                [&](int j) {
                    const double cj = row.cash(j);
                    return !row.barred(j) & (m_lo + cj > C_LB) &
                           !bound_lo.quick_below(m_lo + cj, row.continuation(j), best);
                },
                [&](int j) {
                    const double cj = row.cash(j);
                    const double vj = row.continuation(j);
                    if (bound_lo.below(m_lo + cj, vj, best)) return;
                    const double w = choice_value(m_lo, cj, vj);
                    if (w > best || (w == best && cj < c)) {
                        best = w;
                        k = j;
                        c = cj;
                        v = vj;
                        taken = true;
                    }
                });
            if (taken) {
                m_hi = m_lo;
                w_hi = best;
                phi_hi = phi_lo;
                marked = false;
                continue;
            }
            add_default_below(m_lo, phi_lo);
            break;
        }

        // k is held down to MSD_MLB without default.
        add_repaid(MSD_MLB, phi_mlb);
        thresh = MSD_MLB;
        phi_thresh = phi_mlb;
        break;
    }

    value = sum_v / MSD_MMASS;
    payH = state_payoff_high(sum_h);
    payL = state_payoff_low(sum_l);
    def_prob = (phi_thresh - phi_mlb) / MSD_MMASS;
    def_thresh = thresh;
}

}  // namespace

// The scans of the choices are compiled a second time for processors with
// AVX2; the sweep is inlined into each version.
LIQ_VECTOR_CLONES LIQ_DEVICE void msd_topdown_limited(double& value, double& payH, double& payL, double& def_prob,
                                    double& def_thresh, int iy, int impr, int ib, const double& VD,
                                    const double* qH_ND, const double* qL_ND, const double* qH_D,
                                    const double* qL_D, const double* CVND, const double* defprob, int max_passes)
{
    NoRecord none;
    sweep(value, payH, payL, def_prob, def_thresh, iy, impr, ib, VD, qH_ND, qL_ND, qH_D, qL_D, CVND, defprob,
          max_passes, none);
}

LIQ_DEVICE void msd_topdown(double& value, double& payH, double& payL, double& def_prob, double& def_thresh,
                            int iy, int impr, int ib, const double& VD, const double* qH_ND, const double* qL_ND,
                            const double* qH_D, const double* qL_D, const double* CVND, const double* defprob)
{
    // Every pass moves to a choice with more cash, so in exact arithmetic at
    // most GRIDSIZE_B passes happen; the cap only guards against rounding
    // breaking that argument.
    msd_topdown_limited(value, payH, payL, def_prob, def_thresh, iy, impr, ib, VD, qH_ND, qL_ND, qH_D, qL_D, CVND,
                        defprob, 2 * GRIDSIZE_B + 2);
}

LIQ_VECTOR_CLONES LIQ_DEVICE void msd_topdown_partition(PartitionRecorder& record, double& def_prob, double& def_thresh, int iy,
                                      int impr, int ib, const double& VD, const double* qH_ND, const double* qL_ND,
                                      const double* qH_D, const double* qL_D, const double* CVND,
                                      const double* defprob)
{
    double value;
    double payH;
    double payL;
    sweep(value, payH, payL, def_prob, def_thresh, iy, impr, ib, VD, qH_ND, qL_ND, qH_D, qL_D, CVND, defprob,
          2 * GRIDSIZE_B + 2, record);
}
