#include "solver/kernels/threshold_root.h"

#include <cfloat>
#include <cmath>

#include "solver/device_constants.h"

namespace {

// The two powers of m_root_fun at one point and the value they give.
struct RootTerms {
    double pa, pb, f;
};

LIQ_DEVICE inline RootTerms root_terms(double m, double a, double b, double k)
{
    RootTerms t;
    t.pa = ::pow(m + a, ONE_MINUS_RRA);
    t.pb = ::pow(m + b, ONE_MINUS_RRA);
    t.f = t.pa - t.pb + k;
    return t;
}

// Signs of f that follow without evaluating it. With e < 0 and both bases
// positive on the bracket, the exact f is strictly monotone there, and the
// computed f differs from it by at most `err` (a bound on the rounding of the
// bases, the sum and the difference and on the error of pow, a few ulps, with
// a large safety factor). A point p where the computed f exceeds 2 err in
// magnitude therefore fixes the sign of the computed f on one side of p:
// the side away from the zero.
struct SignCertificates {
    bool decreasing = false;
    double err = INFINITY;
    double left = -INFINITY;  // the computed f has the sign of the left end on m <= left
    double right = INFINITY;  // and that of the right end on m >= right

    LIQ_DEVICE void add(double p, double fp)
    {
        if (!(::fabs(fp) > 2.0 * err)) return;
        // Decreasing: positive to the left of the zero; increasing: negative.
        if ((fp > 0.0) == decreasing) {
            if (p > left) left = p;
        } else if (p < right) {
            right = p;
        }
    }

    // Sign bit of the computed f at m when it is known, through `known`.
    LIQ_DEVICE bool negative_at(double m, bool& known) const
    {
        known = true;
        if (m <= left) return !decreasing;
        if (m >= right) return decreasing;
        known = false;
        return false;
    }
};

// Locates the zero of the monotone f by Newton steps from lo, then brackets it
// by two evaluations a little to either side, so that bisect_zero only has to
// evaluate f at midpoints that fall between them. Returns false when the
// conditions for certificates do not hold.
// The conditions of the certificates on [lo, hi] and the bound `err` on the
// error of the computed f there; false when they do not hold.
LIQ_DEVICE bool certificate_error(double lo, double hi, double a, double b, double k, const RootTerms& at_lo,
                                  double& err)
{
    const double e = ONE_MINUS_RRA;
    if (!(e < 0.0) || a == b || !(lo <= hi) || !(lo + a > 0.0) || !(lo + b > 0.0)) return false;
    if (!(at_lo.pa >= DBL_MIN) || !(at_lo.pb >= DBL_MIN) || !std::isfinite(at_lo.f) || !std::isfinite(hi)) {
        return false;
    }
    // With e < 0 both powers fall as m rises, so their values at lo bound them
    // on the bracket.
    err = 16.0 * (4.0 - e) * DBL_EPSILON * (at_lo.pa + at_lo.pb + ::fabs(k));
    return std::isfinite(err);
}

LIQ_DEVICE bool certify_signs(SignCertificates& cert, double lo, double hi, double a, double b, double k,
                              const RootTerms& at_lo)
{
    const double e = ONE_MINUS_RRA;
    if (!certificate_error(lo, hi, a, b, k, at_lo, cert.err)) return false;
    cert.decreasing = a < b;
    cert.add(lo, at_lo.f);

    double m = lo;
    RootTerms t = at_lo;
    double slope = 0.0;
    for (int step = 0; step < 4; ++step) {
        slope = e * (t.pa / (m + a) - t.pb / (m + b));
        if (!(slope != 0.0) || !std::isfinite(slope)) return true;
        double next = m - t.f / slope;
        next = next < lo ? lo : (next > hi ? hi : next);
        if (!(next != m)) break;
        m = next;
        t = root_terms(m, a, b, k);
        cert.add(m, t.f);
        if (::fabs(t.f) <= 8.0 * cert.err) break;
    }
    const double width = 8.0 * cert.err / ::fabs(slope) + 8.0 * DBL_EPSILON * ::fabs(m);
    if (!std::isfinite(width)) return true;
    for (int side = -1; side <= 1; side += 2) {
        const double p = m + side * width;
        if (p >= lo && p <= hi) cert.add(p, root_terms(p, a, b, k).f);
    }
    return true;
}

}  // namespace

LIQ_DEVICE double m_root_fun(double m, double a, double b, double k) { return root_terms(m, a, b, k).f; }

LIQ_DEVICE double bisect_zero(double lo, double hi, double a, double b, double k)
{
    if (MAXITERS_BISECT < 1) return (lo + hi) * 0.5;
    const RootTerms at_lo = root_terms(lo, a, b, k);
    return bisect_zero_from(lo, hi, a, b, k, at_lo.pa, at_lo.pb).root;
}

LIQ_DEVICE BisectionEnd bisect_zero_from(double lo, double hi, double a, double b, double k, double pa_lo,
                                         double pb_lo)
{
    if (MAXITERS_BISECT < 1) return BisectionEnd{(lo + hi) * 0.5, lo};
    // lo only ever moves onto points of the same sign, so f(lo) is needed once.
    // The sign is the sign bit: -0 counts as negative.
    const RootTerms at_lo{pa_lo, pb_lo, pa_lo - pb_lo + k};
    const bool lo_negative = std::signbit(at_lo.f);
    // A long bisection is cheaper when most of its signs are known in
    // advance; the halvings and their result stay exactly the same.
    SignCertificates cert;
    if (MAXITERS_BISECT >= 16) certify_signs(cert, lo, hi, a, b, k, at_lo);
    int n = 0;
    do {
        const double mid = (lo + hi) * 0.5;
        bool known;
        bool negative = cert.negative_at(mid, known);
        if (!known) negative = std::signbit(m_root_fun(mid, a, b, k));
        if (negative != lo_negative) {
            hi = mid;
        } else {
            lo = mid;
        }
        ++n;
        // A NaN width keeps the loop going, up to the iteration cap.
    } while (!(hi - lo <= ERRTOL_BISECT) && n < MAXITERS_BISECT);
    return BisectionEnd{(lo + hi) * 0.5, lo};
}

// Why a bisection g of f on [lo, hi] ends at or below q when q > lo is the
// lower end of the last bracket of a bisection w on the same [lo, hi]
// (another function, the same halvings): both start from the same bracket,
// so they halve at the same midpoints, step by step, until the first step at
// which one moves lo and the other hi; until then their brackets, counts and
// stop tests are the same. Every midpoint at which w moved hi is at least
// its last upper end, so at least q; every midpoint at which it moved lo is
// at most q, and q itself is the last of these (lo only moves onto
// midpoints, and q > lo). If g moves hi at every midpoint m >= q, it follows
// w at each of w's hi moves, and departs from it at one of w's lo moves, at
// the latest at q: there g moves hi to a midpoint mid <= q, so its last
// bracket lies below mid and its result, the rounded midpoint of that
// bracket, is at most mid <= q. (Midpoints stay inside their brackets, as
// rounding is monotone and lo + hi is finite.)
//
// g moves hi at m when the sign bit of the computed f(m) differs from that at
// lo. With f(lo) not negative and a < b, f is decreasing; by the bound of the
// certificates, a computed f(q) below -2 err makes the exact f below -err on
// [q, hi] and every computed f(m) there negative.
LIQ_DEVICE bool bisection_ends_by(double q, double lo, double hi, double a, double b, double k, double pa_lo,
                                  double pb_lo, double pa_q, double pb_q)
{
    const RootTerms at_lo{pa_lo, pb_lo, pa_lo - pb_lo + k};
    double err;
    if (MAXITERS_BISECT < 1 || !(q > lo) || !(q <= hi) || !(a < b) || std::signbit(at_lo.f) ||
        !std::isfinite(lo + hi) || !certificate_error(lo, hi, a, b, k, at_lo, err)) {
        return false;
    }
    return pa_q - pb_q + k < -2.0 * err;
}
