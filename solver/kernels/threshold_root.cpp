#include "solver/kernels/threshold_root.h"

#include <cfloat>
#include <cmath>

#include "platform/batch_math.h"

namespace {

// The two powers of m_root_fun at one point and the value they give.
struct RootTerms {
    double pa, pb, f;
};

LIQ_DEVICE inline RootTerms root_terms(ModelConstantsRef mc, double m, double a, double b, double k)
{
    RootTerms t;
    t.pa = batch::single_pow(m + a, mc->ONE_MINUS_RRA);
    t.pb = batch::single_pow(m + b, mc->ONE_MINUS_RRA);
    t.f = t.pa - t.pb + k;
    return t;
}

// Signs of f that follow without evaluating it. With e < 0 and both bases
// positive on the bracket, the exact f is strictly monotone there, and the
// computed f differs from it by at most `err` (a bound on the rounding of the
// bases, the sum and the difference and on the error of pow, a few ulps, with
// a large safety factor). A point p where the exact f exceeds err in
// magnitude therefore fixes the sign of the computed f on one side of p:
// the side away from the zero. That holds where the computed f exceeds 2 err
// in magnitude, or where bounds on the exact f show it.
struct SignCertificates {
    bool decreasing = false;
    double err = INFINITY;
    double left = -INFINITY;  // the computed f has the sign of the left end on m <= left
    double right = INFINITY;  // and that of the right end on m >= right

    // The exact f(p) lies in [lower, upper]; true when that fixes a sign.
    LIQ_DEVICE bool add_enclosure(double p, double lower, double upper)
    {
        const bool positive = lower > err;
        if (!positive && !(upper < -err)) return false;
        // Decreasing: positive to the left of the zero; increasing: negative.
        if (positive == decreasing) {
            if (p > left) left = p;
        } else if (p < right) {
            right = p;
        }
        return true;
    }

    LIQ_DEVICE void add(double p, double fp) { add_enclosure(p, fp - err, fp + err); }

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

LIQ_DEVICE inline double larger(double x, double y) { return x > y ? x : y; }

// The conditions of the certificates on [lo, hi] and the bound `err` on the
// error of the computed f there; false when they do not hold.
LIQ_DEVICE bool certificate_error(ModelConstantsRef mc, double lo, double hi, double a, double b, double k,
                                  const RootTerms& at_lo, double& err)
{
    const double e = mc->ONE_MINUS_RRA;
    if (!(e < 0.0) || a == b || !(lo <= hi) || !(lo + a > 0.0) || !(lo + b > 0.0)) return false;
    if (!(at_lo.pa >= DBL_MIN) || !(at_lo.pb >= DBL_MIN) || !std::isfinite(at_lo.f) || !std::isfinite(hi)) {
        return false;
    }
    // With e < 0 both powers fall as m rises, so their values at lo bound them
    // on the bracket.
    err = 16.0 * (4.0 - e) * DBL_EPSILON * (at_lo.pa + at_lo.pb + ::fabs(k));
    return std::isfinite(err);
}

// The zero of f near lo, estimated from the powers t there: the zero of the
// Taylor polynomial of f at lo of degree four (f^(n)(lo) / n! is
// binom(e, n) (pa / (lo + a)^n - pb / (lo + b)^n)), by Newton steps, kept
// inside [lo, hi]. Only an estimate: nothing rests on its accuracy.
LIQ_DEVICE double estimate_zero(ModelConstantsRef mc, double lo, double hi, double a, double b, const RootTerms& t)
{
    const double e = mc->ONE_MINUS_RRA;
    const double ia = 1.0 / (lo + a);
    const double ib = 1.0 / (lo + b);
    const double inverse[5] = {0.0, 1.0, 0.5, 1.0 / 3.0, 0.25};
    double coef[5];
    coef[0] = t.f;
    double ta = t.pa;
    double tb = t.pb;
    double binom = 1.0;
    for (int n = 1; n <= 4; ++n) {
        ta *= ia;
        tb *= ib;
        binom *= (e - (n - 1)) * inverse[n];
        coef[n] = binom * (ta - tb);
    }
    double d = 0.0;
    for (int step = 0; step < 6; ++step) {
        const double value = coef[0] + d * (coef[1] + d * (coef[2] + d * (coef[3] + d * coef[4])));
        const double slope = coef[1] + d * (2.0 * coef[2] + d * (3.0 * coef[3] + d * 4.0 * coef[4]));
        const double next = d - value / slope;
        if (!std::isfinite(next)) break;
        const bool settled = ::fabs(next - d) <= 0x1p-30 * ::fabs(next);
        d = next;
        if (settled) break;
    }
    const double z = lo + d;
    return z < lo ? lo : (z > hi ? hi : z);
}

// Certificates at two points z - w and z + w around the estimate z of the
// zero, without evaluating f there: with the value t.f and the slope of f
// at m, |f(p) - f(m) - f'(m) (p - m)| <= M2 (p - m)^2 / 2 for the exact f,
// where M2 bounds |f''| on [lo, inf). The computed f(m) and slope differ
// from the exact ones by at most err and slope_err; the bounds carry a
// margin for their own rounding. The points are kept inside [lo, hi]. True
// when both are certified and lie within 2^-20 of the bracket's width of z,
// so that few midpoints remain to be evaluated.
LIQ_DEVICE bool certify_around(SignCertificates& cert, double z, double m, const RootTerms& t, double slope,
                               double slope_err, double M2, double lo, double hi)
{
    const double dz = ::fabs(z - m);
    const double w =
        2.0 * (2.0 * cert.err + slope_err * dz + M2 * dz * dz) / ::fabs(slope) + 4.0 * DBL_EPSILON * ::fabs(z);
    if (!(w <= (hi - lo) * 0x1p-20)) return false;
    bool both = true;
    for (int side = -1; side <= 1; side += 2) {
        double p = z + side * w;
        p = p < lo ? lo : (p > hi ? hi : p);
        const double delta = p - m;
        const double linear = t.f + slope * delta;
        const double spread = cert.err + slope_err * ::fabs(delta) + 0.5 * M2 * delta * delta +
                              8.0 * DBL_EPSILON * (::fabs(t.f) + ::fabs(slope * delta));
        both = std::isfinite(linear) && std::isfinite(spread) &&
               cert.add_enclosure(p, linear - spread, linear + spread) && both;
    }
    return both;
}

// Locates the zero of the monotone f and certifies the signs of f on either
// side of it, so that bisect_zero only has to evaluate f at midpoints that
// fall between the certified points: f at an estimate of the zero from the
// powers at lo, then, up to four times, certificates around the Newton step
// from there by the Taylor bound, or else f at that step. Usually one
// evaluation suffices. Returns false when the conditions for certificates
// do not hold.
LIQ_DEVICE bool certify_signs(ModelConstantsRef mc, SignCertificates& cert, double lo, double hi, double a, double b,
                              double k, const RootTerms& at_lo)
{
    const double e = mc->ONE_MINUS_RRA;
    if (!certificate_error(mc, lo, hi, a, b, k, at_lo, cert.err)) return false;
    cert.decreasing = a < b;
    cert.add(lo, at_lo.f);
    // f''(x) = e (e - 1) ((x + a)^(e - 2) - (x + b)^(e - 2)), two terms of one
    // sign that fall as x rises; the factor 2 covers the rounding of their
    // bound at lo.
    const double M2 =
        2.0 * e * (e - 1.0) * larger(at_lo.pa / ((lo + a) * (lo + a)), at_lo.pb / ((lo + b) * (lo + b)));
    if (!std::isfinite(M2)) return true;

    double m = lo;
    double z = estimate_zero(mc, lo, hi, a, b, at_lo);
    for (int step = 0; step < 4 && z != m; ++step) {
        m = z;
        const RootTerms t = root_terms(mc, m, a, b, k);
        cert.add(m, t.f);
        // The slope at m and a bound on its error (the same safety factor as
        // err).
        const double ta = t.pa / (m + a);
        const double tb = t.pb / (m + b);
        const double slope = e * (ta - tb);
        const double slope_err = 16.0 * (4.0 - e) * -e * DBL_EPSILON * (ta + tb);
        if (!std::isfinite(t.f) || !std::isfinite(slope) || !(::fabs(slope) > 2.0 * slope_err)) return true;
        z = m - t.f / slope;
        z = z < lo ? lo : (z > hi ? hi : z);
        if (certify_around(cert, z, m, t, slope, slope_err, M2, lo, hi)) return true;
    }
    return true;
}

}  // namespace

LIQ_DEVICE double m_root_fun(ModelConstantsRef mc, double m, double a, double b, double k)
{
    return root_terms(mc, m, a, b, k).f;
}

LIQ_DEVICE double bisect_zero(ModelConstantsRef mc, double lo, double hi, double a, double b, double k)
{
    if (mc->MAXITERS_BISECT < 1) return (lo + hi) * 0.5;
    const RootTerms at_lo = root_terms(mc, lo, a, b, k);
    return bisect_zero_from(mc, lo, hi, a, b, k, at_lo.pa, at_lo.pb).root;
}

LIQ_DEVICE BisectionEnd bisect_zero_from(ModelConstantsRef mc, double lo, double hi, double a, double b, double k,
                                         double pa_lo, double pb_lo)
{
    if (mc->MAXITERS_BISECT < 1) return BisectionEnd{(lo + hi) * 0.5, lo};
    // lo only ever moves onto points of the same sign, so f(lo) is needed once.
    // The sign is the sign bit: -0 counts as negative.
    const RootTerms at_lo{pa_lo, pb_lo, pa_lo - pb_lo + k};
    const bool lo_negative = std::signbit(at_lo.f);
    // A long bisection is cheaper when most of its signs are known in
    // advance; the halvings and their result stay exactly the same.
    SignCertificates cert;
    const double tol = mc->ERRTOL_BISECT;
    const int max_iters = mc->MAXITERS_BISECT;
    int n = 0;
    if (max_iters >= 16 && certify_signs(mc, cert, lo, hi, a, b, k, at_lo) && cert.decreasing != lo_negative &&
        std::isfinite(cert.left) && std::isfinite(cert.right)) {
        // The usual case: lo moves at the certified points on the left and hi
        // at those on the right. hi moves exactly when mid >= threshold,
        // which for a point between them the evaluated sign decides; lo and
        // hi stay finite. Selects rather than branches, as the direction of
        // each halving is as good as random; and one comparison finds the
        // points to evaluate, those within reach of the centre (all between
        // the certified points, and a few certified ones next to them,
        // whose evaluated sign is the certified one).
        const double centre = (cert.left + cert.right) * 0.5;
        const double reach =
            (cert.right - cert.left) * 0.5 + 16.0 * DBL_EPSILON * (::fabs(cert.left) + ::fabs(cert.right));
        do {
            const double mid = (lo + hi) * 0.5;
            double threshold = cert.right;
            if (::fabs(mid - centre) <= reach) {
                threshold = std::signbit(m_root_fun(mc, mid, a, b, k)) != lo_negative ? -INFINITY : INFINITY;
            }
            const bool move_hi = mid >= threshold;
            hi = move_hi ? mid : hi;
            lo = move_hi ? lo : mid;
            ++n;
        } while (!(hi - lo <= tol) && n < max_iters);
        return BisectionEnd{(lo + hi) * 0.5, lo};
    }
    do {
        const double mid = (lo + hi) * 0.5;
        bool known;
        bool negative = cert.negative_at(mid, known);
        if (!known) negative = std::signbit(m_root_fun(mc, mid, a, b, k));
        if (negative != lo_negative) {
            hi = mid;
        } else {
            lo = mid;
        }
        ++n;
        // A NaN width keeps the loop going, up to the iteration cap.
    } while (!(hi - lo <= tol) && n < max_iters);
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
LIQ_DEVICE bool bisection_ends_by(ModelConstantsRef mc, double q, double lo, double hi, double a, double b, double k,
                                  double pa_lo, double pb_lo, double pa_q, double pb_q)
{
    const RootTerms at_lo{pa_lo, pb_lo, pa_lo - pb_lo + k};
    double err;
    if (mc->MAXITERS_BISECT < 1 || !(q > lo) || !(q <= hi) || !(a < b) || std::signbit(at_lo.f) ||
        !std::isfinite(lo + hi) || !certificate_error(mc, lo, hi, a, b, k, at_lo, err)) {
        return false;
    }
    return pa_q - pb_q + k < -2.0 * err;
}
