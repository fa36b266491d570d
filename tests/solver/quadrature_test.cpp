// CENDupdatefun and gauss_legendre_CENDupdate: the density-weighted value of a
// debt choice and its fixed 21-point Gauss-Legendre rule.
#include <gtest/gtest.h>

#include <cmath>

#include "borrower_kernel_fixture.h"
#include "model/normaldist_mex.h"
#include "solver/kernels/quadrature.h"

namespace {

using borrower_test::BorrowerKernelTest;
using borrower_test::set_exponent;

// Standard normal probability of lying within one standard deviation.
constexpr double kOneSigmaMass = 0.68268949213708589717;

class GaussLegendreRule : public BorrowerKernelTest {
protected:
    // Utility (m + c)^e with unit scale, so the integrand is the density times
    // a power of m + c.
    void power_integrand(double e)
    {
        mc.ONE_MINUS_RRA = e;
        mc.U_SCALING = 1.0;
    }
};

TEST_F(GaussLegendreRule, IntegrandFusesScaleAndContinuation)
{
    // U * (m + c) + v with U = m + c = 1 + 2^-30 and v = -1: 2^-60 survives
    // only when the product is not rounded before the addition.
    mc.ONE_MINUS_RRA = 1.0;
    mc.U_SCALING = 1.0 + 0x1p-30;
    mc.MSD_MMEAN = 0.0;
    mc.MSD_MSTD = 1.0;
    EXPECT_EQ(CENDupdatefun(ref(), 0.0, 1.0 + 0x1p-30, -1.0), normpdf(0.0, 1.0) * (0x1p-29 + 0x1p-60));
}

TEST_F(GaussLegendreRule, IntegrandIsDensityTimesValue)
{
    set_exponent(mc, -1.0);  // rra = 2: utility -1/(m + c)
    mc.MSD_MMEAN = 0.25;
    mc.MSD_MSTD = 0.5;
    // density at one standard deviation from the mean times (-1/2 + 3)
    EXPECT_DOUBLE_EQ(CENDupdatefun(ref(), 0.75, 1.25, 3.0), 0.48394144903828673 * 2.5);
}

// The integrand is infinite exactly where m + c = 0; with c = -x this is a
// node only when x is a node to the last bit. On [-1, 1] the nodes are the
// abscissae themselves.
TEST_F(GaussLegendreRule, AbscissaeToTheLastBit)
{
    power_integrand(-1.0);
    mc.MSD_MMEAN = 0.0;
    mc.MSD_MSTD = 1.0;
    for (double x : {0.0, 0.1455618541608951, -0.1455618541608951, 0.9937521706203895, -0.9937521706203895}) {
        EXPECT_EQ(gauss_legendre_CENDupdate(ref(), -1.0, 1.0, -x, 0.0), INFINITY) << "node " << x;
        if (x != 0.0) {
            EXPECT_TRUE(std::isfinite(gauss_legendre_CENDupdate(ref(), -1.0, 1.0, -std::nextafter(x, 2.0), 0.0)))
                << "one ulp from node " << x;
        }
    }
}

// A density too narrow to reach a neighbouring node isolates one weight: the
// integral is that weight times the density at its own node.
TEST_F(GaussLegendreRule, WeightsToTheLastBit)
{
    power_integrand(0.0);
    const double stdev = 1e-4;
    const struct {
        double node, weight;
    } cases[] = {{0.0, 0.1460811336496904},
                 {0.9937521706203895, 0.0160172282577743},
                 {-0.9937521706203895, 0.0160172282577743}};
    for (const auto& c : cases) {
        mc.MSD_MMEAN = c.node;
        mc.MSD_MSTD = stdev;
        EXPECT_EQ(gauss_legendre_CENDupdate(ref(), -1.0, 1.0, 1.0, 0.0), c.weight * normpdf(0.0, stdev))
            << "node " << c.node;
    }
}

// With a standard deviation of 1e9 the density is the same double at every
// node, so the rule integrates plain powers of m; the weights, rounded to 16
// decimals, allow a few 1e-15 of relative error.
TEST_F(GaussLegendreRule, ExactForPolynomialsUpToDegree41)
{
    mc.MSD_MMEAN = 0.0;
    mc.MSD_MSTD = 1e9;
    const double density = normpdf(0.0, mc.MSD_MSTD);
    for (int d = 0; d <= 41; ++d) {
        power_integrand(d);
        const double on_unit = gauss_legendre_CENDupdate(ref(), 0.0, 1.0, 0.0, 0.0) / density;
        EXPECT_NEAR(on_unit, 1.0 / (d + 1), 5e-15 / (d + 1)) << "degree " << d;
        const double symmetric = gauss_legendre_CENDupdate(ref(), -1.0, 1.0, 0.0, 0.0) / density;
        EXPECT_NEAR(symmetric, d % 2 == 0 ? 2.0 / (d + 1) : 0.0, 1e-14 / (d + 1)) << "degree " << d;
    }
    // Degree 42 is beyond a 21-point rule: the error, about 1.5e-11 relative,
    // shows the test can tell.
    power_integrand(42);
    const double beyond = gauss_legendre_CENDupdate(ref(), -1.0, 1.0, 0.0, 0.0) / density;
    EXPECT_GT(std::fabs(beyond - 2.0 / 43.0), 1e-12 * 2.0 / 43.0);
}

struct OneSigmaCase {
    double mean, stdev, c, v;
};

// rra = 0: the value is m + c + v, and m - mean integrates to zero over an
// interval symmetric about the mean.
TEST_F(GaussLegendreRule, LinearUtilityOverOneStandardDeviation)
{
    set_exponent(mc, 1.0);
    for (const OneSigmaCase& k : {OneSigmaCase{0.0, 0.05, 1.0, 2.0}, OneSigmaCase{0.3, 0.05, 1.0, 2.0},
                                  OneSigmaCase{-0.02, 0.004, 0.5, -3.0}}) {
        mc.MSD_MMEAN = k.mean;
        mc.MSD_MSTD = k.stdev;
        const double expected = (k.c + k.v + k.mean) * kOneSigmaMass;
        EXPECT_NEAR(gauss_legendre_CENDupdate(ref(), k.mean - k.stdev, k.mean + k.stdev, k.c, k.v), expected,
                    4e-15 * std::fabs(expected))
            << "mean " << k.mean << " stdev " << k.stdev;
    }
}

TEST_F(GaussLegendreRule, EmptyAndReversedIntervals)
{
    mc.MSD_MMEAN = 0.0;
    mc.MSD_MSTD = 0.0039;
    EXPECT_EQ(gauss_legendre_CENDupdate(ref(), 0.003, 0.003, 1.0, 2.0), 0.0);
    const double forward = gauss_legendre_CENDupdate(ref(), -0.004, 0.006, 0.9, -2.0);
    EXPECT_NE(forward, 0.0);
    EXPECT_NEAR(gauss_legendre_CENDupdate(ref(), 0.006, -0.004, 0.9, -2.0), -forward, 1e-15 * std::fabs(forward));
}

TEST_F(GaussLegendreRule, NegativeBaseWithFractionalExponentIsNaN)
{
    set_exponent(mc, 0.5);
    mc.MSD_MMEAN = 0.5;
    mc.MSD_MSTD = 1.0;
    // m + c < 0 at the nodes below 0.5: no clamping of the base.
    EXPECT_TRUE(std::isnan(gauss_legendre_CENDupdate(ref(), 0.0, 1.0, -0.5, 0.0)));
}

}  // namespace
