// CPU backend of the batch evaluations (batch_math.h).
//
// exp(x): x = (k + j / 128) ln 2 + r with |r| <= ln 2 / 256; exp(x) =
// 2^(k) 2^(j/128) (1 + r + r^2 P(r)), with the reduction carried in
// double-double and 2^(j/128) from a double-double table.
// pow(x, y) = exp(y log x): x = 2^k m, m in [1, 2); with c the centre of m's
// 1/128-interval and ic = RN(1/c), log m = log(m ic) - log(ic), and m ic - 1
// = r is exact as a double-double, |r| < 2^-8; log(1 + r) is a polynomial of
// degree 8. log x and y log x are carried in double-double.
// pow(x, -1) is the quotient 1 / x with its exact residual.
// All keep the result R + rest (rest the remainder after rounding to
// double) to about 2^-64 relative (the quotient's rest to about 2^-52 of
// itself). Where |rest| stays below 0.47 units in the
// last place of R, R is the correctly rounded value and also the value of
// the scalar function, whose error is below 0.52 units; elsewhere the lane
// falls back to the scalar function.
#include "platform/batch_math.h"

#if defined(LIQ_HAVE_QUADMATH) && defined(__x86_64__) && defined(__GNUC__)

#include <cfloat>
#include <cstdint>
#include <cstring>

#include <quadmath.h>

namespace batch {
namespace {

// The bands around the rounding boundaries, in units in the last place, left
// to the scalar function: its error beyond half a unit (exp 0.011; pow 0.011
// plus up to 0.03 growing with |y log x| up to 710), plus ours, with room.
constexpr double kExpBand = 0.015;
constexpr double kPowBandPerLog = 5e-5;

// The batch loops are compiled for x86-64-v3 (AVX2 and FMA) as well, picked
// when the module loads. An AVX-512 (v4) version was measured 1.5 times
// slower on an AMD Zen 4 processor (512-bit operations and gathers take two
// passes through 256-bit units there), so it is not built.
#if defined(__x86_64__) && defined(__GNUC__)
#define LIQ_BATCH_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LIQ_BATCH_CLONES
#endif

struct Tables {
    double exp_hi[128], exp_lo[128];                // 2^(j/128)
    double inv_centre[128], log_hi[128], log_lo[128];  // ic_j and -log(ic_j)
    double ln2_hi, ln2_lo;                           // ln2_hi has 12 zero low bits
    double ln2n_hi, ln2n_mid, ln2n_lo;               // ln2 / 128, ln2n_hi of 36 bits
};

double clear_low_bits(double x, int bits)
{
    uint64_t u;
    std::memcpy(&u, &x, 8);
    u &= ~((uint64_t{1} << bits) - 1);
    std::memcpy(&x, &u, 8);
    return x;
}

Tables build_tables()
{
    Tables t;
    for (int j = 0; j < 128; ++j) {
        const __float128 e = exp2q(static_cast<__float128>(j) / 128);
        t.exp_hi[j] = static_cast<double>(e);
        t.exp_lo[j] = static_cast<double>(e - t.exp_hi[j]);
        t.inv_centre[j] = static_cast<double>(1 / (1 + (static_cast<__float128>(j) + static_cast<__float128>(0.5)) / 128));
        const __float128 l = -logq(static_cast<__float128>(t.inv_centre[j]));
        t.log_hi[j] = static_cast<double>(l);
        t.log_lo[j] = static_cast<double>(l - t.log_hi[j]);
    }
    const __float128 ln2 = logq(static_cast<__float128>(2));
    t.ln2_hi = clear_low_bits(static_cast<double>(ln2), 12);
    t.ln2_lo = static_cast<double>(ln2 - t.ln2_hi);
    const __float128 ln2n = ln2 / 128;
    t.ln2n_hi = clear_low_bits(static_cast<double>(ln2n), 17);
    t.ln2n_mid = static_cast<double>(ln2n - t.ln2n_hi);
    t.ln2n_lo = static_cast<double>(ln2n - t.ln2n_hi - t.ln2n_mid);
    return t;
}

const Tables kT = build_tables();

inline uint64_t bits_of(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, 8);
    return u;
}

inline double from_bits(uint64_t u)
{
    double x;
    std::memcpy(&x, &u, 8);
    return x;
}

// exp(x + xl) for |x| < 700 and |xl| small against ulp(x), with `ok` cleared
// where the result is not certain to be the scalar function's (a band of
// `band` units around the rounding boundaries).
inline double exp_lane(double x, double xl, double band, bool& ok)
{
    const double shift = 0x1.8p52;
    const double z = x * (128.0 / 0.6931471805599453);
    const double t = z + shift;
    const double kd = t - shift;
    // k = kd as an integer, in unsigned (two's complement) arithmetic.
    const uint64_t k = bits_of(t) - bits_of(shift);
    const double a = x - kd * kT.ln2n_hi;  // both exact
    const double pm = kd * kT.ln2n_mid;
    const double pm_lo = __builtin_fma(kd, kT.ln2n_mid, -pm);
    const double s = a - pm;
    const double sb = s - a;
    const double s_err = (a - (s - sb)) + (-pm - sb);
    const double r_lo = s_err - pm_lo - kd * kT.ln2n_lo + xl;
    // exp(s + r_lo) - 1 = s + q_lo
    double p = __builtin_fma(s, 1.0 / 720, 1.0 / 120);
    p = __builtin_fma(p, s, 1.0 / 24);
    p = __builtin_fma(p, s, 1.0 / 6);
    p = __builtin_fma(p, s, 0.5);
    const double q_lo = __builtin_fma(s * s, p, __builtin_fma(s, r_lo, r_lo));
    const uint64_t j = k & 127;
    const double th = kT.exp_hi[j];
    const double tl = kT.exp_lo[j];
    const double m_hi = th * s;
    const double m_lo = __builtin_fma(th, s, -m_hi);
    const double s1 = th + m_hi;
    const double e1 = m_hi - (s1 - th);
    const double tail = e1 + m_lo + (tl + __builtin_fma(th, q_lo, tl * s));
    const double R = s1 + tail;
    const double rest = tail - (R - s1);
    // R is in [0.99, 2.01]: one unit in its last place from its exponent.
    const uint64_t rb = bits_of(R);
    const double ulp = from_bits((rb & 0x7ff0000000000000ULL) - (uint64_t{52} << 52));
    const double limit = (0.5 - band) * ulp;
    // A power of two has a finer unit below it.
    ok = ok & (rest < limit) & (rest > -limit) & ((rb & 0x000fffffffffffffULL) != 0);
    // 2^floor(k / 128), within [-1010, 1010] for |x| < 700.
    const uint64_t e = (((k + (uint64_t{1} << 20)) >> 7) - (uint64_t{1} << 13)) + 1023;
    return R * from_bits(e << 52);
}

// log x as hi + lo for a positive normal finite x.
inline void log_lane(double x, double& hi, double& lo)
{
    const uint64_t u = bits_of(x);
    const double k = static_cast<double>(static_cast<int>(u >> 52) - 1023);
    const uint64_t j = (u >> 45) & 127;
    const double m = from_bits((u & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    const double ic = kT.inv_centre[j];
    const double p_hi = m * ic;
    const double r_lo = __builtin_fma(m, ic, -p_hi);
    const double r = p_hi - 1.0;  // exact: p_hi is within 2^-8 of 1
    const double sq = r * r;
    const double sq_lo = __builtin_fma(r, r, -sq);
    const double a = r - 0.5 * sq;
    const double a_err = (r - a) - 0.5 * sq;
    // log(1 + r) = r - r^2 / 2 + r^3 Q(r)
    double q = __builtin_fma(r, -1.0 / 8, 1.0 / 7);
    q = __builtin_fma(q, r, -1.0 / 6);
    q = __builtin_fma(q, r, 1.0 / 5);
    q = __builtin_fma(q, r, -1.0 / 4);
    q = __builtin_fma(q, r, 1.0 / 3);
    const double low1 = a_err + r_lo - 0.5 * sq_lo - r * r_lo + (r * sq) * q;
    const double K = k * kT.ln2_hi;  // exact
    const double s = K + kT.log_hi[j];
    const double bb = s - K;
    const double e = (K - (s - bb)) + (kT.log_hi[j] - bb);
    const double t = s + a;
    const double bb2 = t - s;
    const double e2 = (s - (t - bb2)) + (a - bb2);
    const double low = e + e2 + kT.log_lo[j] + k * kT.ln2_lo + low1;
    hi = t + low;
    const double bb3 = hi - t;
    lo = (t - (hi - bb3)) + (low - bb3);
}

// x^-1 (rra 2): the correctly rounded quotient q = 1 / x. The residual
// 1 - x q, exact by fma, gives 1 / x - q = (1 - x q) / x to about 2^-52
// relative; where that leaves the exact value clear of a rounding boundary,
// the scalar pow rounds it to q as well. For x in [2^-40, 2^40], |y log x|
// is below 28.
constexpr double kReciprocalBand = kExpBand + kPowBandPerLog * 28.0;

inline double reciprocal_lane(double x, bool& ok)
{
    const double q = 1.0 / x;
    const double rest = __builtin_fma(-x, q, 1.0) * q;
    const uint64_t qb = bits_of(q);
    const double ulp = from_bits((qb & 0x7ff0000000000000ULL) - (uint64_t{52} << 52));
    const double limit = (0.5 - kReciprocalBand) * ulp;
    ok = ok & (x >= 0x1p-40) & (x <= 0x1p40) & (rest < limit) & (rest > -limit) &
         ((qb & 0x000fffffffffffffULL) != 0);
    return q;
}

// The lanes of a batch padded to a multiple of eight and aligned to 64 bytes,
// so that the vector loop needs no scalar iterations before or after it. (A
// constant count of eight would have the loop unrolled before it is
// vectorised.) The outputs alias nothing else, the tables included.
constexpr int kLanes = 8;

LIQ_BATCH_CLONES void exp_lanes(const double* __restrict x, double* __restrict out, uint64_t* __restrict ok, int count)
{
    x = static_cast<const double*>(__builtin_assume_aligned(x, 64));
    out = static_cast<double*>(__builtin_assume_aligned(out, 64));
    ok = static_cast<uint64_t*>(__builtin_assume_aligned(ok, 64));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        // Lanes outside the range compute garbage, without a trap, and are
        // recomputed by the scalar function; no select keeps the loop
        // straight for the vectoriser.
        const double xi = x[i];
        bool good = ::fabs(xi) < 700.0;
        out[i] = exp_lane(xi, 0.0, kExpBand, good);
        ok[i] = good;
    }
}

LIQ_BATCH_CLONES void pow_lanes(const double* __restrict x, double y, double* __restrict out, uint64_t* __restrict ok,
                                int count)
{
    x = static_cast<const double*>(__builtin_assume_aligned(x, 64));
    out = static_cast<double*>(__builtin_assume_aligned(out, 64));
    ok = static_cast<uint64_t*>(__builtin_assume_aligned(ok, 64));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const double xi = x[i];
        bool good = (xi >= DBL_MIN) & (xi <= DBL_MAX) & (::fabs(y) < 1024.0);
        double hi, lo;
        log_lane(xi, hi, lo);
        const double h = y * hi;
        const double hl = __builtin_fma(y, hi, -h) + y * lo;
        good = good & (::fabs(h) < 700.0);
        const double band = kExpBand + kPowBandPerLog * ::fabs(h);
        out[i] = exp_lane(h, hl, band, good);
        ok[i] = good;
    }
}

LIQ_BATCH_CLONES void reciprocal_lanes(const double* __restrict x, double* __restrict out, uint64_t* __restrict ok,
                                       int count)
{
    x = static_cast<const double*>(__builtin_assume_aligned(x, 64));
    out = static_cast<double*>(__builtin_assume_aligned(out, 64));
    ok = static_cast<uint64_t*>(__builtin_assume_aligned(ok, 64));
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        bool good = true;
        out[i] = reciprocal_lane(x[i], good);
        ok[i] = good;
    }
}

// The batch padded to whole groups of lanes.
struct Padded {
    alignas(64) double x[kMaxBatch];
    alignas(64) double out[kMaxBatch];
    alignas(64) uint64_t ok[kMaxBatch];  // 8 bytes, like the values: one vector width for all

    int lanes;

    Padded(const double* values, int n) : lanes((n + kLanes - 1) / kLanes * kLanes)
    {
        for (int i = 0; i < lanes; ++i) x[i] = i < n ? values[i] : 1.0;
    }
};

}  // namespace

void pow(const double* x, double y, double* out, int n)
{
    Padded b(x, n);
    if (y == -1.0) {
        reciprocal_lanes(b.x, b.out, b.ok, b.lanes);
    } else {
        pow_lanes(b.x, y, b.out, b.ok, b.lanes);
    }
    for (int i = 0; i < n; ++i) out[i] = b.ok[i] ? b.out[i] : ::pow(x[i], y);
}

LIQ_BATCH_CLONES double single_pow(double x, double y)
{
    if (y == -1.0) {
        bool ok = true;
        const double q = reciprocal_lane(x, ok);
        if (ok) return q;
    }
    return ::pow(x, y);
}

void exp(const double* x, double* out, int n)
{
    Padded b(x, n);
    exp_lanes(b.x, b.out, b.ok, b.lanes);
    for (int i = 0; i < n; ++i) out[i] = b.ok[i] ? b.out[i] : ::exp(x[i]);
}

}  // namespace batch

#else

// Elsewhere (no quad-precision library for the tables, or no x86-64 vector
// clones): the scalar functions, one value at a time.
namespace batch {

void pow(const double* x, double y, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = ::pow(x[i], y);
}

void exp(const double* x, double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = ::exp(x[i]);
}

double single_pow(double x, double y) { return ::pow(x, y); }

}  // namespace batch

#endif
