// The cycles of the detrending methods: a line is its own trend, the
// Hodrick-Prescott trend solves its normal equations (against a dense solve)
// and tends to the least-squares line as lambda grows; series too short for
// a curvature penalty and series with a NaN.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/detrend.h"

namespace {

// A series of T points with a trend, a cycle and some noise, the same on
// every run.
std::vector<double> wavy(size_t T)
{
    std::vector<double> x(T);
    for (size_t t = 0; t < T; ++t)
        x[t] = 0.3 + 0.002 * t + 0.02 * std::sin(0.4 * t) + 0.01 * std::cos(2.7 * t * t + 1.0);
    return x;
}

std::vector<double> cycle_of(const std::vector<double>& x, Detrend method, double lambda)
{
    const Detrender d(x.size(), method, lambda);
    std::vector<double> c(x.size());
    d.cycle(x.data(), c.data());
    return c;
}

// The tolerance grows with lambda: I + lambda K'K has a condition number of
// about 16 lambda.
struct LineCase {
    const char* name;
    Detrend method;
    double lambda;
    double tolerance;
};

class LineIsItsOwnTrend : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineIsItsOwnTrend, LeavingNoCycle)
{
    const LineCase& k = GetParam();
    for (size_t T : {3, 4, 120, 1000}) {
        std::vector<double> x(T);
        for (size_t t = 0; t < T; ++t) x[t] = -1.5 + 0.013 * static_cast<double>(t);
        const std::vector<double> c = cycle_of(x, k.method, k.lambda);
        for (size_t t = 0; t < T; ++t) EXPECT_NEAR(c[t], 0.0, k.tolerance) << "T = " << T << ", t = " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LineIsItsOwnTrend,
                         ::testing::Values(LineCase{"hp_quarterly", Detrend::HodrickPrescott, 1600, 1e-10},
                                           LineCase{"hp_stiff", Detrend::HodrickPrescott, 1e8, 1e-6},
                                           LineCase{"linear", Detrend::Linear, 0, 1e-12}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(HodrickPrescott, TrendSolvesItsNormalEquations)
{
    for (size_t T : {3, 7, 60}) {
        const std::vector<double> x = wavy(T);
        const double lambda = 1600;
        Eigen::MatrixXd K = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(T - 2), static_cast<Eigen::Index>(T));
        for (Eigen::Index r = 0; r + 2 < static_cast<Eigen::Index>(T); ++r) K.row(r).segment(r, 3) << 1, -2, 1;
        const Eigen::MatrixXd A =
            Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(T), static_cast<Eigen::Index>(T)) + lambda * K.transpose() * K;
        const Eigen::VectorXd trend = A.lu().solve(Eigen::Map<const Eigen::VectorXd>(x.data(), static_cast<Eigen::Index>(T)));
        const std::vector<double> c = cycle_of(x, Detrend::HodrickPrescott, lambda);
        for (size_t t = 0; t < T; ++t) EXPECT_NEAR(c[t], x[t] - trend(static_cast<Eigen::Index>(t)), 1e-12) << "T = " << T;
    }
}

TEST(HodrickPrescott, TendsToTheLinearTrendAsLambdaGrows)
{
    const std::vector<double> x = wavy(120);
    const std::vector<double> line = cycle_of(x, Detrend::Linear, 0);
    const std::vector<double> stiff = cycle_of(x, Detrend::HodrickPrescott, 1e14);
    const std::vector<double> loose = cycle_of(x, Detrend::HodrickPrescott, 1e-9);
    for (size_t t = 0; t < x.size(); ++t) {
        EXPECT_NEAR(stiff[t], line[t], 1e-6);
        EXPECT_NEAR(loose[t], 0.0, 1e-9);  // no penalty: the trend is the series
    }
}

TEST(LinearTrend, LeavesACycleWithoutMeanOrSlope)
{
    const std::vector<double> c = cycle_of(wavy(37), Detrend::Linear, 0);
    double mean = 0, slope = 0;
    for (size_t t = 0; t < c.size(); ++t) {
        mean += c[t];
        slope += (static_cast<double>(t) - 18.0) * c[t];
    }
    EXPECT_NEAR(mean, 0.0, 1e-14);
    EXPECT_NEAR(slope, 0.0, 1e-12);
}

TEST(Detrender, ShortOrConstantSeriesAndNaN)
{
    for (Detrend method : {Detrend::HodrickPrescott, Detrend::Linear})
        for (size_t T : {1, 2, 3, 60}) {
            const std::vector<double> c = cycle_of(std::vector<double>(T, 0.7), method, 1600);
            for (double v : c) EXPECT_EQ(v, 0.0) << DetrendName(method);
        }
    const std::vector<double> x = wavy(10);
    EXPECT_EQ(cycle_of(x, Detrend::None, 0), x);
    std::vector<double> gap = x;
    gap[4] = NAN;
    for (Detrend method : {Detrend::HodrickPrescott, Detrend::Linear})
        for (double v : cycle_of(gap, method, 1600)) EXPECT_TRUE(std::isnan(v)) << DetrendName(method);
}

}  // namespace
