#include "solver/kernels/msd_topdown.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "model/normaldist_mex.h"
#include "platform/batch_math.h"
#include "solver/kernels/bond_payoffs.h"
#include "solver/kernels/quadrature.h"
#include "solver/kernels/state_index.h"
#include "solver/kernels/threshold_root.h"

namespace {

// The debt choices of one state: entry j of each array belongs to the same
// exogenous state with next-period debt GRID_B[j].
struct DebtRow {
    ModelConstantsRef mc;
    const double* qH;
    const double* qL;
    const double* CV;
    const double* dp;
    double b_rem;    // debt still outstanding after the maturing fraction
    double income;   // output minus the debt service due now
    double service;  // payment per unit of debt: maturing fraction plus coupon

    LIQ_DEVICE double cash(int j) const { return qH[j] * (mc->GRID_B[j] - b_rem) + income; }
    LIQ_DEVICE double continuation(int j) const { return mc->BETA * CV[j]; }
    // Each comparison also holds for a NaN operand; a choice that issues no
    // new debt is never barred.
    // (Without branches, so that a block of choices is tested side by side.)
    LIQ_DEVICE bool barred(int j) const { return !(dp[j] <= mc->MAX_DEF_PROB) & !(mc->GRID_B[j] <= b_rem); }
    LIQ_DEVICE double payoff_high(int j) const { return repaid_value_high(mc, qH[j], qL[j], service); }
    LIQ_DEVICE double payoff_low(int j) const { return repaid_value_low(mc, qH[j], qL[j], service); }
};

// W of a choice with discounted continuation v from the power
// p = (m + c)^ONE_MINUS_RRA, where the caller needs the power as well.
LIQ_DEVICE inline double value_from_power(ModelConstantsRef mc, double p, double v) { return mc->U_SCALING * p + v; }

// W(m) of a choice with cash c and discounted continuation v.
LIQ_DEVICE inline double choice_value(ModelConstantsRef mc, double m, double c, double v)
{
    return value_from_power(mc, batch::single_pow(m + c, mc->ONE_MINUS_RRA), v);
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

    LIQ_DEVICE void set(ModelConstantsRef mc, double x, double p)
    {
        const double e = mc->ONE_MINUS_RRA;
        x0 = x;
        u0 = mc->U_SCALING * p;
        c1 = u0 * e / x;
        c2 = c1 * (e - 1.0) / (2.0 * x);
        c3 = c2 * (e - 2.0) / (3.0 * x);
        const bool concave = (e < 0.0 && mc->U_SCALING < 0.0) || (e > 0.0 && e < 1.0 && mc->U_SCALING > 0.0);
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
    LIQ_DEVICE bool quick_below(ModelConstantsRef mc, double x, double v, double bound) const
    {
        const double first = c1 * (x - x0);
        const double tangent_size = ::fabs(u0) + ::fabs(first) + ::fabs(v);
        const bool by_sign = (mc->U_SCALING < 0.0) & (v < bound);
        const bool by_tangent = taylor & (u0 + first + v + (1e-12 * tangent_size + 1e-300) < bound);
        return (x > 0.0) & (by_sign | by_tangent);
    }

    LIQ_DEVICE bool below(ModelConstantsRef mc, double x, double v, double bound) const
    {
        if (quick_below(mc, x, v, bound)) return true;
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
LIQ_DEVICE inline double mass_below(ModelConstantsRef mc, double x)
{
    return shock_mass_below(x, mc->MSD_MMEAN, mc->MSD_MSTD);
}

// The floor point m of a held choice, the lowest shock at which it still
// gives consumption C_LB (whether that lies above MSD_MLB: binds), the power
// p and value w of the choice there and the bound on other choices' values
// from there.
struct FloorPoint {
    bool binds;
    double m, p, w;
    ValueBound bound;
};

// The floor point of a held choice with cash c_k and discounted
// continuation v_k.
LIQ_DEVICE FloorPoint floor_point(const DebtRow& row, double c_k, double v_k)
{
    const ModelConstantsRef mc = row.mc;
    FloorPoint f;
    f.binds = mc->C_LB - c_k > mc->MSD_MLB;
    f.m = f.binds ? mc->C_LB - c_k : mc->MSD_MLB;
    f.p = batch::single_pow(f.m + c_k, mc->ONE_MINUS_RRA);
    f.w = value_from_power(mc, f.p, v_k);
    f.bound.set(mc, f.m + c_k, f.p);
    return f;
}

// The filter of the switch search from floor point f of a held choice with
// cash c_k: a challenger needs more cash and a value at the floor point that
// the bound does not rule out.
LIQ_DEVICE bool switch_candidate(const DebtRow& row, int j, const FloorPoint& f, double c_k)
{
    const double c_j = row.cash(j);
    return !row.barred(j) & (c_j > c_k) & !f.bound.quick_below(row.mc, f.m + c_j, row.continuation(j), f.w);
}

// The recorder of the Bellman step: the sweep's calls to it compile to nothing.
struct NoRecord {
    LIQ_DEVICE void repaid(int, double, double, double, double) {}
    LIQ_DEVICE void none_admissible() {}
};

// What a sweep returns: the value of good standing, the payoffs of a bond to
// high- and low-valuation holders, the default probability and threshold.
struct SweepResult {
    double value, payH, payL, def_prob, def_thresh;
};

// The choice held on an interval of the shock range: index k (-1 before
// there is one), cash c (consumption is m + c) and discounted continuation v.
struct HeldChoice {
    int k = -1;
    double c = 0.0;
    double v = 0.0;
};

// What the steps of one sweep share: the state's row, its debt index and
// the value of defaulting, the held choice, the part of the shock range
// still to sweep and the sums over the part done.
struct SweepState {
    DebtRow row;
    int ib;
    double VD;
    double pay_high_default, pay_low_default;  // of the state's own bond in default
    HeldChoice held;
    // [MSD_MLB, m_hi] is left, with w_hi = W_k(m_hi), phi_hi = Phi(m_hi) and
    // phi_mlb = Phi(MSD_MLB); the sums of value and payoffs over the
    // intervals handled, and the default threshold once found.
    double m_hi = 0.0, w_hi = 0.0, phi_hi = 0.0, phi_mlb = 0.0;
    double sum_v = 0.0, sum_h = 0.0, sum_l = 0.0;
    double thresh = 0.0, phi_thresh = 0.0;
};

// The challengers of the last switch search that beat the held choice at
// its floor point; `complete` when they include every candidate of the next
// search. Apart from the other records of the sweep, as is the floor point
// of the first search: byte stores may alias anything in memory, and a
// record they write into would be reloaded in every block of the scans.
struct SwitchMarks {
    ChoiceMarks bits;
    bool complete;
};

LIQ_DEVICE SweepState start_sweep(ModelConstantsRef mc, int iy, int impr, int ib, double VD, const double* qH_ND,
                                  const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                                  const double* defprob)
{
    const int r = state_row(iy, impr, mc->GRIDSIZE_B, mc->GRIDSIZE_MPR);
    const double b = mc->GRID_B[ib];
    const double service = debt_service(mc);
    const DebtRow row{mc,      qH_ND + r, qL_ND + r, CVND + r, defprob + r, (1.0 - mc->DEBT_M) * b,
                      mc->GRID_Y_ND[iy] - b * service, service};
    const double high_default = defaulted_value_high(mc, qH_D[r + ib], qL_D[r + ib]);
    const double low_default = defaulted_value_low(mc, qH_D[r + ib], qL_D[r + ib]);
    return SweepState{row, ib, VD, high_default, low_default};
}

// Step A: the best admissible choice at the top of the shock range: the
// highest value, then less cash, then the lower index. As this is a strict
// order on the candidates, the best one does not depend on the order in
// which they are evaluated; good candidates are evaluated first so that the
// bound at the best so far excludes most of the others.

// The best choice so far at the top, its value there and the bound on the
// values of other choices from there.
struct TopChoice {
    HeldChoice held;
    double best = -INFINITY;
    ValueBound bound;
};

// Whether choice j is admissible at the top, with its cash into cj.
LIQ_DEVICE bool admissible_at_top(const DebtRow& row, int j, double& cj)
{
    cj = row.cash(j);
    return row.mc->MSD_MUB + cj >= row.mc->C_LB && !row.barred(j);
}

// Choice j, with cash cj and discounted continuation vj, becomes the best
// so far when it is better at the top.
LIQ_DEVICE void consider_at_top(ModelConstantsRef mc, TopChoice& t, int j, double cj, double vj)
{
    const HeldChoice& h = t.held;
    const double x = mc->MSD_MUB + cj;
    const double p = batch::single_pow(x, mc->ONE_MINUS_RRA);
    const double w = value_from_power(mc, p, vj);
    if (w > t.best || (h.k >= 0 && w == t.best && (cj < h.c || (cj == h.c && j < h.k)))) {
        t.best = w;
        t.held = HeldChoice{j, cj, vj};
        t.bound.set(mc, x, p);
    }
}

// First `hint` (the state's best choice at the top in the previous pass, or
// -1) when it is admissible, else the admissible choice nearest below the
// current debt index (or above it when there is none). Then, a few times, a
// walk from the best so far along the debt grid, up and down while its bound
// keeps rising, to the choice where the bound peaks: usually the best one.
LIQ_DEVICE void walk_to_top_choice(const DebtRow& row, int ib, int hint, TopChoice& t)
{
    const int nb = row.mc->GRIDSIZE_B;
    double cj;
    int first = -1;
    if (hint >= 0 && hint < nb && admissible_at_top(row, hint, cj)) first = hint;
    for (int j = ib < nb ? ib : nb - 1; j >= 0 && first < 0; --j)
        if (admissible_at_top(row, j, cj)) first = j;
    for (int j = ib + 1; j < nb && first < 0; ++j)
        if (admissible_at_top(row, j, cj)) first = j;
    if (first >= 0) consider_at_top(row.mc, t, first, cj, row.continuation(first));
    for (int round = 0; round < 3 && t.bound.taylor; ++round) {
        int guess = -1;
        double highest = t.best;
        for (int step = -1; step <= 1; step += 2) {
            double last = t.best;
            for (int j = t.held.k + step; j >= 0 && j < nb; j += step) {
                if (!admissible_at_top(row, j, cj)) continue;
                double size;
                const double upper = t.bound.taylor_upper(row.mc->MSD_MUB + cj, row.continuation(j), size);
                if (!(upper > last)) break;
                last = upper;
                if (upper > highest) {
                    highest = upper;
                    guess = j;
                }
            }
        }
        if (guess < 0) break;
        const int k_before = t.held.k;
        admissible_at_top(row, guess, cj);
        consider_at_top(row.mc, t, guess, cj, row.continuation(guess));
        if (t.held.k == k_before) break;
    }
}

// All other choices, skipping those that the bound at the best so far rules
// out. (The filters leave the held choice to the visit, which passes over
// it: testing the index would cost more in the vector units than the one
// visit.) The filter of the first switch search for the choice held after
// the walk is evaluated in the same pass over the row; if the scan keeps that
// choice, as it mostly does, the first switch search only visits the marked
// challengers. Not worth it when the state is likely to default at the top.
// When it marks, first_floor is the floor point of that choice.
LIQ_DEVICE void scan_at_top(const DebtRow& row, double VD, TopChoice& t, SwitchMarks& marks,
                            FloorPoint& first_floor)
{
    const ModelConstantsRef mc = row.mc;
    const HeldChoice walked = t.held;
    const bool mark_first = walked.k >= 0 && VD < t.best;
    if (mark_first) first_floor = floor_point(row, walked.c, walked.v);
    auto keep = [&](int j) {
        const double c_j = row.cash(j);
        return (mc->MSD_MUB + c_j >= mc->C_LB) & !row.barred(j) &
               !t.bound.quick_below(mc, mc->MSD_MUB + c_j, row.continuation(j), t.best);
    };
    auto visit = [&](int j) {
        const double c_j = row.cash(j);
        const double v_j = row.continuation(j);
        if (j == t.held.k || t.bound.below(mc, mc->MSD_MUB + c_j, v_j, t.best)) return;
        consider_at_top(mc, t, j, c_j, v_j);
    };
    if (mark_first) {
        auto mark = [&](int j) { return switch_candidate(row, j, first_floor, walked.c); };
        scan_and_mark(mc->GRIDSIZE_B, keep, visit, mark, &marks.bits);
    } else {
        scan_choices(mc->GRIDSIZE_B, keep, visit);
    }
    // The marks hold every candidate of the coming switch search (and
    // perhaps more).
    marks.complete = mark_first && t.held.k == walked.k;
}

// No admissible choice at the top, or none of finite value: default on the
// whole shock range.
LIQ_DEVICE SweepResult default_everywhere(const SweepState& s)
{
    const ModelConstantsRef mc = s.row.mc;
    return SweepResult{s.VD, s.pay_high_default, max0(s.pay_low_default - mc->HOLDING_COST), 1.0, mc->MSD_MUB};
}

// Step B: sweep downwards from the top with the choice t of Step A; each
// pass handles the shocks just below m_hi on which the held choice k stays.
// w_hi = W_k(m_hi) and phi_hi = Phi(m_hi) are carried over from where they
// were already computed.
LIQ_DEVICE void start_descent(SweepState& s, const TopChoice& t)
{
    const ModelConstantsRef mc = s.row.mc;
    s.held = t.held;
    s.phi_mlb = mc->MSD_PHI_MLB;
    s.m_hi = mc->MSD_MUB;
    s.w_hi = t.best;
    s.phi_hi = mc->MSD_PHI_MUB;
}

// The interval [a, m_hi] (Phi(a) = phi_a) on which k is held and the bonds
// are repaid.
template <class Recorder>
LIQ_DEVICE void add_repaid(SweepState& s, double a, double phi_a, Recorder& record)
{
    const HeldChoice& h = s.held;
    const double p = s.phi_hi - phi_a;
    record.repaid(h.k, a, s.m_hi, p, h.c);
    s.sum_v += gauss_legendre_CENDupdate(s.row.mc, a, s.m_hi, h.c, h.v);
    s.sum_h += p * s.row.payoff_high(h.k);
    s.sum_l += p * s.row.payoff_low(h.k);
}

// Default on [MSD_MLB, x] (Phi(x) = phi_x), which ends the sweep with
// threshold x.
LIQ_DEVICE void add_default_below(SweepState& s, double x, double phi_x)
{
    const double p = phi_x - s.phi_mlb;
    s.sum_v += s.VD * p;
    s.sum_h += p * s.pay_high_default;
    s.sum_l += p * s.pay_low_default;
    s.thresh = x;
    s.phi_thresh = phi_x;
}

// A switch search: the challenger with more cash that overtakes k at the
// highest shock; on equal switch points the one with less cash. `next`
// holds the best one so far with its switch point m (found once there is
// one; k itself at the floor point before), and q the lower end of its
// bisection's last bracket, with pa_q = pow(q + c, ONE_MINUS_RRA) of k once
// it is needed.
struct SwitchSearch {
    bool found;
    double m;
    HeldChoice next;
    double q;
    double pa_q;
    bool pa_q_known;
};

// Visits challenger j of the search from floor point fl. A challenger whose
// bisection provably ends at or below q, while the best one's switch point
// lies above q, cannot be taken and is not bisected. The marks are left on
// the challengers that beat k at the floor point: if k is replaced by one of
// them and the floor point stays where it is (the floor does not bind; it
// cannot start to with more cash), every candidate of the next search beats
// the new choice there, which beats k, so it is among them.
LIQ_DEVICE void visit_challenger(const SweepState& s, ChoiceMarks& marks, const FloorPoint& fl, SwitchSearch& w,
                                 int j)
{
    const DebtRow& row = s.row;
    const ModelConstantsRef mc = row.mc;
    const HeldChoice& h = s.held;
    const double cj = row.cash(j);
    const double vj = row.continuation(j);
    marks.clear(j);
    if (fl.bound.below(mc, fl.m + cj, vj, fl.w)) return;
    const double pj_lo = batch::single_pow(fl.m + cj, mc->ONE_MINUS_RRA);
    if (!(value_from_power(mc, pj_lo, vj) > fl.w)) return;
    marks.set(j);
    const double kj = (h.v - vj) / mc->U_SCALING;
    if (w.m > w.q && w.q > fl.m) {
        if (!w.pa_q_known) w.pa_q = batch::single_pow(w.q + h.c, mc->ONE_MINUS_RRA);
        w.pa_q_known = true;
        const double pb_q = batch::single_pow(w.q + cj, mc->ONE_MINUS_RRA);
        if (bisection_ends_by(mc, w.q, fl.m, s.m_hi, h.c, cj, kj, fl.p, pj_lo, w.pa_q, pb_q)) return;
    }
    const BisectionEnd end = bisect_zero_from(mc, fl.m, s.m_hi, h.c, cj, kj, fl.p, pj_lo);
    if (end.root > w.m || (end.root == w.m && cj < w.next.c)) {
        w.found = true;
        w.m = end.root;
        w.next = HeldChoice{j, cj, vj};
        if (end.last_lo != w.q) w.pa_q_known = false;
        w.q = end.last_lo;
    }
}

// The switch search of the pass with floor point fl, over the marked
// challengers when the marks hold them all, else over the row. The first
// qualifying challenger (the least new debt) is nearly always the one taken,
// so the scan's order is the good one.
LIQ_DEVICE SwitchSearch switch_search(const SweepState& s, SwitchMarks& marks, const FloorPoint& fl)
{
    SwitchSearch w{false, fl.m, s.held, fl.m, NAN, false};
    const int nb = s.row.mc->GRIDSIZE_B;
    auto keep = [&](int j) { return switch_candidate(s.row, j, fl, s.held.c); };
    auto visit = [&](int j) { visit_challenger(s, marks.bits, fl, w, j); };
    if (marks.complete) {
        visit_marked(nb, marks.bits, keep, visit);
    } else {
        for (uint8_t& bits : marks.bits.bits) bits = 0;
        scan_choices(nb, keep, visit);
    }
    marks.complete = w.found && !fl.binds;
    return w;
}

// Default inside the interval, where W_k falls to VD above the switch point
// of the search w (or above the floor point fl when there is none): k is
// held on [m_d, m_hi], the rest defaults, and the sweep ends. False when W_k
// stays at or above VD.
template <class Recorder>
LIQ_DEVICE bool default_inside(SweepState& s, const SwitchSearch& w, const FloorPoint& fl, Recorder& record)
{
    const ModelConstantsRef mc = s.row.mc;
    const HeldChoice& h = s.held;
    const double w_sw = w.found ? choice_value(mc, w.m, h.c, h.v) : fl.w;
    if (s.VD <= w_sw) return false;
    const double m_d = batch::single_pow(mc->ONE_MINUS_RRA * (s.VD - h.v), mc->U_SCALING) - h.c;
    const double phi_d = mass_below(mc, m_d);
    const double p_d = phi_d - s.phi_mlb;
    const double p_r = s.phi_hi - phi_d;
    record.repaid(h.k, m_d, s.m_hi, p_r, h.c);
    s.sum_v += gauss_legendre_CENDupdate(mc, m_d, s.m_hi, h.c, h.v) + s.VD * p_d;
    s.sum_h += p_d * s.pay_high_default + p_r * s.row.payoff_high(h.k);
    s.sum_l += p_d * s.pay_low_default + p_r * s.row.payoff_low(h.k);
    s.thresh = m_d;
    s.phi_thresh = phi_d;
    return true;
}

// The challenger the search w found takes over below its switch point.
template <class Recorder>
LIQ_DEVICE void switch_at(SweepState& s, const SwitchSearch& w, Recorder& record)
{
    const ModelConstantsRef mc = s.row.mc;
    const double phi_sw = mass_below(mc, w.m);
    add_repaid(s, w.m, phi_sw, record);
    s.held = w.next;
    s.m_hi = w.m;
    s.w_hi = choice_value(mc, s.m_hi, s.held.c, s.held.v);
    s.phi_hi = phi_sw;
}

// k is held down to its floor point fl, where the floor binds, and is
// infeasible below it: the best choice that beats it there takes over. k
// itself, if visited, ties with best = W_k there at the same cash and is not
// taken. False when no choice does: the rest defaults, and the sweep ends.
template <class Recorder>
LIQ_DEVICE bool switch_at_floor(SweepState& s, SwitchMarks& marks, const FloorPoint& fl, Recorder& record)
{
    const DebtRow& row = s.row;
    const ModelConstantsRef mc = row.mc;
    const double phi_lo = mass_below(mc, fl.m);
    add_repaid(s, fl.m, phi_lo, record);
    bool taken = false;
    double best = fl.w;
    scan_choices(
        mc->GRIDSIZE_B,
        [&](int j) {
            const double cj = row.cash(j);
            return !row.barred(j) & (fl.m + cj > mc->C_LB) &
                   !fl.bound.quick_below(mc, fl.m + cj, row.continuation(j), best);
        },
        [&](int j) {
            const double cj = row.cash(j);
            const double vj = row.continuation(j);
            if (fl.bound.below(mc, fl.m + cj, vj, best)) return;
            const double w = choice_value(mc, fl.m, cj, vj);
            if (w > best || (w == best && cj < s.held.c)) {
                best = w;
                s.held = HeldChoice{j, cj, vj};
                taken = true;
            }
        });
    if (!taken) {
        add_default_below(s, fl.m, phi_lo);
        return false;
    }
    s.m_hi = fl.m;
    s.w_hi = best;
    s.phi_hi = phi_lo;
    marks.complete = false;
    return true;
}

// k is held down to MSD_MLB without default.
template <class Recorder>
LIQ_DEVICE void hold_to_bottom(SweepState& s, Recorder& record)
{
    const ModelConstantsRef mc = s.row.mc;
    add_repaid(s, mc->MSD_MLB, s.phi_mlb, record);
    s.thresh = mc->MSD_MLB;
    s.phi_thresh = s.phi_mlb;
}

LIQ_DEVICE SweepResult result_of(const SweepState& s)
{
    const ModelConstantsRef mc = s.row.mc;
    return SweepResult{s.sum_v / mc->MSD_MMASS, state_payoff_high(mc, s.sum_h), state_payoff_low(mc, s.sum_l),
                       (s.phi_thresh - s.phi_mlb) / mc->MSD_MMASS, s.thresh};
}

// The sweep of state s, stopped after max_passes passes, telling `record` of
// each interval [lo, hi] of the shock range on which choice k is held and
// the bonds are repaid, with its normal mass and the cash of k:
// record.repaid(k, lo, hi, mass, cash), from the top down. The best choice
// at the top starts from *top_choice and is written there (-1: none), when
// top_choice is not null.
template <class Recorder>
LIQ_DEVICE SweepResult sweep(SweepState& s, int max_passes, Recorder& record, int32_t* top_choice)
{
    TopChoice top;
    SwitchMarks marks;
    FloorPoint first_floor;
    walk_to_top_choice(s.row, s.ib, top_choice ? *top_choice : -1, top);
    scan_at_top(s.row, s.VD, top, marks, first_floor);
    if (top_choice) *top_choice = top.held.k;
    if (!std::isfinite(top.best)) {
        record.none_admissible();
        return default_everywhere(s);
    }
    start_descent(s, top);
    for (int pass = 0;; ++pass) {
        // NaN in all five results turns the solve's errors into NaN, so it
        // can never report convergence.
        if (pass == max_passes) return SweepResult{NAN, NAN, NAN, NAN, NAN};
        // Default on all the rest. This test does not depend on the switch
        // search, so it is made before it.
        if (s.VD >= s.w_hi) {
            add_default_below(s, s.m_hi, s.phi_hi);
            break;
        }
        const FloorPoint fl = pass == 0 && marks.complete ? first_floor : floor_point(s.row, s.held.c, s.held.v);
        const SwitchSearch w = switch_search(s, marks, fl);
        if (default_inside(s, w, fl, record)) break;
        if (w.found) {
            switch_at(s, w, record);
            continue;
        }
        if (!fl.binds) {
            hold_to_bottom(s, record);
            break;
        }
        if (!switch_at_floor(s, marks, fl, record)) break;
    }
    return result_of(s);
}

}  // namespace

// The scans of the choices are compiled a second time for processors with
// AVX2; the sweep is inlined into each version.
LIQ_VECTOR_CLONES LIQ_DEVICE void msd_topdown_limited(ModelConstantsRef mc, double& value, double& payH, double& payL,
                                                      double& def_prob, double& def_thresh, int iy, int impr, int ib,
                                                      const double& VD, const double* qH_ND, const double* qL_ND,
                                                      const double* qH_D, const double* qL_D, const double* CVND,
                                                      const double* defprob, int32_t* top_choice, int max_passes)
{
    NoRecord none;
    SweepState s = start_sweep(mc, iy, impr, ib, VD, qH_ND, qL_ND, qH_D, qL_D, CVND, defprob);
    const SweepResult r = sweep(s, max_passes, none, top_choice);
    value = r.value;
    payH = r.payH;
    payL = r.payL;
    def_prob = r.def_prob;
    def_thresh = r.def_thresh;
}

LIQ_DEVICE void msd_topdown(ModelConstantsRef mc, double& value, double& payH, double& payL, double& def_prob,
                            double& def_thresh, int iy, int impr, int ib, const double& VD, const double* qH_ND,
                            const double* qL_ND, const double* qH_D, const double* qL_D, const double* CVND,
                            const double* defprob, int32_t* top_choice)
{
    // Every pass moves to a choice with more cash, so in exact arithmetic at
    // most GRIDSIZE_B passes happen; the cap only guards against rounding
    // breaking that argument.
    msd_topdown_limited(mc, value, payH, payL, def_prob, def_thresh, iy, impr, ib, VD, qH_ND, qL_ND, qH_D, qL_D, CVND,
                        defprob, top_choice, 2 * mc->GRIDSIZE_B + 2);
}

LIQ_VECTOR_CLONES LIQ_DEVICE void msd_topdown_partition(ModelConstantsRef mc, PartitionRecorder& record,
                                                        double& def_prob, double& def_thresh, int iy, int impr, int ib,
                                                        const double& VD, const double* qH_ND, const double* qL_ND,
                                                        const double* qH_D, const double* qL_D, const double* CVND,
                                                        const double* defprob)
{
    SweepState s = start_sweep(mc, iy, impr, ib, VD, qH_ND, qL_ND, qH_D, qL_D, CVND, defprob);
    const SweepResult r = sweep(s, 2 * mc->GRIDSIZE_B + 2, record, nullptr);
    def_prob = r.def_prob;
    def_thresh = r.def_thresh;
}
