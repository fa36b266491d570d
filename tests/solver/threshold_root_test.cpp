// m_root_fun and bisect_zero: the indifference function between two debt
// choices and the sign-bit bisection that locates its zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "borrower_kernel_fixture.h"
#include "solver/kernels/threshold_root.h"

namespace {

using borrower_test::BorrowerKernelTest;
using borrower_test::plain_bisection;
using borrower_test::set_exponent;

using MRootFun = BorrowerKernelTest;

TEST_F(MRootFun, KnownValues)
{
    set_exponent(mc, -1.0);
    // 1/(m + 1) - 1/(m + 2) - 1/6: positive at 0, zero at 1, negative at 3.
    EXPECT_GT(m_root_fun(ref(), 0.0, 1.0, 2.0, -1.0 / 6.0), 0.0);
    EXPECT_NEAR(m_root_fun(ref(), 1.0, 1.0, 2.0, -1.0 / 6.0), 0.0, 1e-16);
    EXPECT_DOUBLE_EQ(m_root_fun(ref(), 3.0, 1.0, 2.0, -1.0 / 6.0), 0.25 - 0.2 - 1.0 / 6.0);
    set_exponent(mc, 0.5);
    EXPECT_EQ(m_root_fun(ref(), 0.0, 4.0, 9.0, 1.0), 0.0);    // 2 - 3 + 1
    EXPECT_EQ(m_root_fun(ref(), 5.0, 4.0, 11.0, 0.5), -0.5);  // 3 - 4 + 0.5
}

TEST_F(MRootFun, PowersKeepTheirSpecialValues)
{
    set_exponent(mc, 0.5);
    EXPECT_TRUE(std::isnan(m_root_fun(ref(), -2.0, 1.0, 3.0, 0.0)));  // negative base, non-integer exponent
    set_exponent(mc, -1.0);
    EXPECT_EQ(m_root_fun(ref(), -1.0, 1.0, 2.0, 0.0), INFINITY);  // zero base, negative exponent
}

struct BisectCase {
    const char* name;
    int maxiters;
    double errtol;
    double lo, hi, k;
    double expected, tolerance;
};

class BisectZero : public BorrowerKernelTest, public ::testing::WithParamInterface<BisectCase> {};

// f(m) = 1/(m + 1) - 1/(m + 2) + k on the bracket [lo, hi].
TEST_P(BisectZero, Result)
{
    const BisectCase& c = GetParam();
    set_exponent(mc, -1.0);
    mc.MAXITERS_BISECT = c.maxiters;
    mc.ERRTOL_BISECT = c.errtol;
    const double m = bisect_zero(ref(), c.lo, c.hi, 1.0, 2.0, c.k);
    if (c.tolerance == 0.0) {
        EXPECT_EQ(m, c.expected);
    } else {
        EXPECT_NEAR(m, c.expected, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Brackets, BisectZero,
    ::testing::Values(BisectCase{"converges_to_the_root", 100, 1e-12, 0.0, 3.0, -1.0 / 6.0, 1.0, 1e-12},
                      BisectCase{"no_iterations_gives_the_midpoint", 0, 1e-12, 0.0, 3.0, -1.0 / 6.0, 1.5, 0.0},
                      BisectCase{"negative_cap_gives_the_midpoint", -5, 1e-12, 0.0, 3.0, -1.0 / 6.0, 1.5, 0.0},
                      BisectCase{"one_halving", 1, 1e-12, 0.0, 3.0, -1.0 / 6.0, 0.75, 0.0},
                      BisectCase{"two_halvings", 2, 1e-12, 0.0, 3.0, -1.0 / 6.0, 1.125, 0.0},
                      // The stop test comes after the halving, never before it.
                      BisectCase{"bracket_narrower_than_the_tolerance", 100, 10.0, 0.0, 3.0, -1.0 / 6.0, 0.75, 0.0},
                      // The width test alone stops the loop: 3 / 2^n <= 0.1 at n = 5.
                      BisectCase{"tolerance_stops_first", 100, 0.1, 0.0, 3.0, -1.0 / 6.0, 0.984375, 0.0},
                      BisectCase{"no_sign_change_climbs_to_hi", 100, 1e-12, 0.0, 3.0, 1.0, 3.0, 1e-12},
                      BisectCase{"empty_bracket", 100, 1e-12, 2.5, 2.5, -1.0 / 6.0, 2.5, 0.0}),
    [](const ::testing::TestParamInfo<BisectCase>& info) { return std::string(info.param.name); });

// With e = 3 the powers of tiny numbers underflow to zeros that keep the sign
// of their base, so f is exactly -0 or +0. On [-1e-200, 1e-200] the first
// midpoint is +0; one halving moves hi there exactly when f(0) has a sign bit
// other than f(lo).
struct SignedZeroCase {
    const char* name;
    double a, b;
    double expected;
};

class BisectSignedZero : public BorrowerKernelTest, public ::testing::WithParamInterface<SignedZeroCase> {};

TEST_P(BisectSignedZero, SignBitDecides)
{
    const SignedZeroCase& c = GetParam();
    set_exponent(mc, 3.0);
    mc.MAXITERS_BISECT = 1;
    const double lo = -1e-200, hi = 1e-200;
    ASSERT_EQ(m_root_fun(ref(), (lo + hi) * 0.5, c.a, c.b, -0.0), 0.0);
    EXPECT_EQ(bisect_zero(ref(), lo, hi, c.a, c.b, -0.0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zeros, BisectSignedZero,
    // f(lo) = +0, f(0) = -0: negative zero counts as negative, hi moves.
    ::testing::Values(SignedZeroCase{"minus_zero_is_negative", -1e-200, 0.0, -1e-200 * 0.5},
                      // f(lo) = -0, f(0) = +0: positive zero counts as positive, hi moves.
                      SignedZeroCase{"plus_zero_is_positive", 0.0, 2e-200, -1e-200 * 0.5},
                      // f(lo) = +0, f(0) = +0: same sign, lo moves.
                      SignedZeroCase{"equal_zeros_move_lo", 0.0, 0.0, 1e-200 * 0.5}),
    [](const ::testing::TestParamInfo<SignedZeroCase>& info) { return std::string(info.param.name); });

// The midpoints at which the plain bisection evaluates f.
std::vector<double> midpoints(const ModelConstants& mc, double lo, double hi, double a, double b, double k)
{
    std::vector<double> mids;
    const bool lo_negative = std::signbit(m_root_fun(ModelConstantsRef(mc), lo, a, b, k));
    do {
        const double mid = (lo + hi) * 0.5;
        mids.push_back(mid);
        if (std::signbit(m_root_fun(ModelConstantsRef(mc), mid, a, b, k)) != lo_negative) {
            hi = mid;
        } else {
            lo = mid;
        }
    } while (!(hi - lo <= mc.ERRTOL_BISECT) && static_cast<int>(mids.size()) < mc.MAXITERS_BISECT);
    return mids;
}

// bisect_zero may skip evaluations whose sign it can prove, but its result
// must be that of the plain bisection to the last bit: for zeros anywhere in
// or near the bracket, at its ends, on one of the midpoints it evaluates
// (where rounding decides the sign), for brackets of zero width, flat
// functions (a close to b) and bisections run down to adjacent doubles. So
// must bisect_zero_from, which also reports the lower end of its last
// bracket.
TEST_F(BorrowerKernelTest, BisectZeroMatchesThePlainBisectionBitForBit)
{
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double exponents[] = {-1.0, -4.0, -0.5, -9.0, -1e-3, 0.5};
    int mismatches = 0;
    for (int i = 0; i < 30000; ++i) {
        set_exponent(mc, exponents[i % 6]);
        mc.MAXITERS_BISECT = i % 7 == 0 ? 16 + i % 50 : 100;
        mc.ERRTOL_BISECT = i % 5 == 0 ? 0.0 : std::pow(10.0, -6.0 - 8.0 * unit(gen));
        double a = 0.05 + 2.0 * unit(gen);
        double b = a + (i % 3 == 0 ? 1e-9 : 0.3) * unit(gen);
        if (i % 4 == 1) std::swap(a, b);
        const double lo = -0.006 - 0.01 * unit(gen);
        const double hi = i % 11 == 0 ? lo : lo + 0.02 * unit(gen);
        double zero = lo + (hi - lo) * (1.4 * unit(gen) - 0.2);
        if (i % 13 == 0) zero = lo;
        if (i % 17 == 0) zero = hi;
        double k = std::pow(zero + b, mc.ONE_MINUS_RRA) - std::pow(zero + a, mc.ONE_MINUS_RRA);
        if (i % 8 == 3) {
            const std::vector<double> mids = midpoints(mc, lo, hi, a, b, k);
            zero = mids[mids.size() - 1 - static_cast<size_t>(unit(gen) * 0.999 * std::min<size_t>(mids.size(), 12))];
            k = std::pow(zero + b, mc.ONE_MINUS_RRA) - std::pow(zero + a, mc.ONE_MINUS_RRA);
        }
        if (i % 19 == 0) k = std::nextafter(k, 1.0);
        double want_lo;
        const double want = plain_bisection(mc, lo, hi, a, b, k, &want_lo);
        const double got = bisect_zero(ref(), lo, hi, a, b, k);
        const BisectionEnd end = bisect_zero_from(ref(), lo, hi, a, b, k, std::pow(lo + a, mc.ONE_MINUS_RRA),
                                                  std::pow(lo + b, mc.ONE_MINUS_RRA));
        const double all_got[] = {got, end.root, end.last_lo}, all_want[] = {want, want, want_lo};
        if (std::memcmp(all_got, all_want, sizeof all_got) != 0 && ++mismatches <= 5) {
            ADD_FAILURE() << "e " << mc.ONE_MINUS_RRA << " a " << a << " b " << b << " lo " << lo << " hi " << hi
                          << " k " << k << ": " << got << ", " << end.root << " and last lower end " << end.last_lo
                          << " instead of " << want << " and " << want_lo;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A challenger (cash b2) to a bisection already made on the same bracket
// (cash b1, both against cash a) may be skipped only when its own bisection
// ends at or below the lower end q of the first one's last bracket. Zeros of
// the two at distances from 1e-17 to 1e-3 of each other, equal ones, zeros
// outside the bracket, a cap that stops the halvings early, a tolerance of
// zero, and the cases where the claim cannot be made (e > 0, b2 < a).
TEST_F(BorrowerKernelTest, BisectionEndsByHoldsWheneverItIsClaimed)
{
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double exponents[] = {-1.0, -4.0, -0.5, -9.0, -1e-3, 0.5};
    int wrong = 0, claimed = 0, close_claimed = 0;
    for (int i = 0; i < 40000; ++i) {
        set_exponent(mc, exponents[i % 6]);
        mc.MAXITERS_BISECT = i % 7 == 0 ? 1 + i % 40 : 100;
        mc.ERRTOL_BISECT = i % 5 == 0 ? 0.0 : std::pow(10.0, -6.0 - 8.0 * unit(gen));
        const double a = 0.05 + 2.0 * unit(gen);
        const double b1 = a + (i % 3 == 0 ? 1e-9 : 0.3) * unit(gen);
        double b2 = a + (i % 3 == 1 ? 1e-9 : 0.3) * unit(gen);
        if (i % 23 == 0) b2 = a - 0.1 * unit(gen);
        const double lo = -0.006 - 0.01 * unit(gen);
        const double hi = lo + 0.02 * unit(gen);
        const double z1 = lo + (hi - lo) * (1.2 * unit(gen) - 0.1);
        double z2 = z1 - (hi - lo) * std::pow(10.0, -15.0 + 13.0 * unit(gen)) * (i % 4 == 0 ? -1.0 : 1.0);
        if (i % 9 == 0) z2 = z1;
        const double e = mc.ONE_MINUS_RRA;
        const double k1 = std::pow(z1 + b1, e) - std::pow(z1 + a, e);
        const double k2 = std::pow(z2 + b2, e) - std::pow(z2 + a, e);
        double q;
        const double r1 = plain_bisection(mc, lo, hi, a, b1, k1, &q);
        const double r2 = plain_bisection(mc, lo, hi, a, b2, k2);
        if (!bisection_ends_by(ref(), q, lo, hi, a, b2, k2, std::pow(lo + a, e), std::pow(lo + b2, e),
                               std::pow(q + a, e), std::pow(q + b2, e))) {
            continue;
        }
        ++claimed;
        if (std::fabs(z2 - z1) < 1e-3 * mc.ERRTOL_BISECT) ++close_claimed;
        if (!(r2 <= q) && ++wrong <= 5) {
            ADD_FAILURE() << "e " << e << " a " << a << " b1 " << b1 << " b2 " << b2 << " lo " << lo << " hi " << hi
                          << ": q " << q << " (result " << r1 << "), but the challenger ends at " << r2;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The claim is made often, also for zeros much closer than the tolerance.
    EXPECT_GT(claimed, 5000);
    EXPECT_GT(close_claimed, 100);
}

}  // namespace
