// Normal distribution functions against known values of the standard normal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/normaldist_mex.h"

namespace {

// Reference values are written out as literals, so the functions are compared with fixed numbers
// and not with each other.
constexpr double kPhi1 = 0.8413447460685429;          // P(Z <= 1)
constexpr double kTwoSigmaMass = 0.9544997361036416;  // P(|Z| <= 2)
constexpr double kInvSqrt2Pi = 0.3989422804014327;    // density of Z at 0

TEST(NormalCdf, IsOneHalfAtTheMeanForEveryScale)
{
    // A zero deviation stays zero at any scale, so the result must be exactly one half, even for a
    // tiny s.
    for (double s : {1e-12, 0.003, 1.0, 250.0}) EXPECT_EQ(normcdf(0.0, s), 0.5) << "s = " << s;
}

TEST(NormalCdf, MatchesTheStandardNormalAndIsSymmetric)
{
    EXPECT_NEAR(normcdf(1, 1), kPhi1, 2e-16);
    EXPECT_NEAR(normcdf(-1, 1), 1 - kPhi1, 2e-16);
    EXPECT_NEAR(normcdf(1, 1) + normcdf(-1, 1), 1.0, 2e-16);
    // Two rounded values are subtracted here, hence the wider tolerance.
    EXPECT_NEAR(normcdf(2, 1) - normcdf(-2, 1), kTwoSigmaMass, 4e-16);
}

TEST(NormalCdf, DependsOnlyOnDeviationOverScale)
{
    for (double s : {1e-6, 0.003, 0.5, 7.0, 1e4}) EXPECT_NEAR(normcdf(2 * s, s), normcdf(2, 1), 2e-16) << "s = " << s;
}

TEST(NormalCdf, IsZeroAndOneAtInfiniteDeviations)
{
    // The limits must come out exactly, not as NaN or a value just short of them.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(normcdf(inf, 0.5), 1.0);
    EXPECT_EQ(normcdf(-inf, 0.5), 0.0);
}

TEST(NormalPdf, MatchesTheStandardNormalDensity)
{
    EXPECT_NEAR(normpdf(0, 1), kInvSqrt2Pi, 1e-16);
    // exp(-d^2 / 2s^2) / (s sqrt(2 pi)) at a few points, within a few ulps.
    for (double s : {0.003, 1.0, 4.0})
        for (double d : {0.5, 1.0, 3.0}) {
            // d counts standard deviations and x is the deviation itself: d = 1, s = 4 gives x = 4
            // and a density of about 0.0605.
            const double x = d * s;
            const double expected = std::exp(-0.5 * d * d) * kInvSqrt2Pi / s;
            // The tolerance is relative because the density grows as 1/s: its peak is near 133 at
            // s = 0.003 but near 0.1 at s = 4.
            EXPECT_NEAR(normpdf(x, s), expected, 1e-14 * expected) << "d = " << x << ", s = " << s;
            EXPECT_EQ(normpdf(x, s), normpdf(-x, s)) << "d = " << x << ", s = " << s;
        }
}

}  // namespace
