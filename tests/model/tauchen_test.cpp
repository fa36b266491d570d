// Tauchen discretisation: grids, transition properties, the risk-neutral tilt
// and the refusals with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/tauchen3_mex.h"
#include "testmex_support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUntouched = -12345.0;

void expect_distribution_rows(const std::vector<double>& P, size_t n, double tol)
{
    for (size_t i = 0; i < P.size() / n; ++i) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j) {
            EXPECT_GE(P[i * n + j], 0.0) << "row " << i << ", column " << j;
            sum += P[i * n + j];
        }
        EXPECT_NEAR(sum, 1.0, tol) << "row " << i;
    }
}

struct Process {
    double c0, rho, sigma;
    int32_t n;
    double lower, upper;
};

class Tauchen1dGrid : public ::testing::TestWithParam<Process> {};

TEST_P(Tauchen1dGrid, IsEvenFromLowerToUpperWithDistributionRows)
{
    const Process p = GetParam();
    std::vector<double> grid(p.n), P(p.n * p.n);
    testmex::clear_console();
    ASSERT_EQ(tauchen1d(grid.data(), P.data(), p.c0, p.rho, p.sigma, p.n, p.lower, p.upper), 0);
    EXPECT_EQ(testmex::console(), "");

    const double step = (p.upper - p.lower) / (p.n - 1);
    EXPECT_EQ(grid.front(), p.lower);
    EXPECT_NEAR(grid.back(), p.upper, 4 * std::numeric_limits<double>::epsilon() * std::fabs(p.upper - p.lower));
    for (size_t i = 1; i < grid.size(); ++i) EXPECT_NEAR(grid[i] - grid[i - 1], step, 1e-12 * step) << "point " << i;
    expect_distribution_rows(P, p.n, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Processes, Tauchen1dGrid,
                         ::testing::Values(Process{0, 0.9, 0.01, 3, -0.06, 0.06}, Process{0, 0.948503, 0.027092, 21, -0.26, 0.26},
                                           Process{0.3, 0.9, 1.0, 7, -1.5, 7.5}, Process{0, -0.5, 0.2, 2, -0.3, 0.3},
                                           Process{1.0, 0.0, 0.5, 64, -1.0, 3.0}));

TEST(Tauchen1d, RowsAreNormalCellProbabilitiesAroundTheConditionalMean)
{
    // Grid {-1, 1}: the cells meet at 0. Row 0 has conditional mean -0.5.
    std::vector<double> grid(2), P(4);
    ASSERT_EQ(tauchen1d(grid.data(), P.data(), 0, 0.5, 1, 2, -1, 1), 0);
    const double phi_half = 0.6914624612740131;  // P(Z <= 0.5)
    EXPECT_NEAR(P[0], phi_half, 1e-15);
    EXPECT_NEAR(P[1], 1 - phi_half, 1e-15);
    EXPECT_NEAR(P[2], 1 - phi_half, 1e-15);
    EXPECT_NEAR(P[3], phi_half, 1e-15);

    // Grid {-1, 0, 1} with i.i.d. draws: every row is P(Z < -0.5), P(|Z| < 0.5), P(Z > 0.5).
    std::vector<double> grid3(3), P3(9);
    ASSERT_EQ(tauchen1d(grid3.data(), P3.data(), 0, 0, 1, 3, -1, 1), 0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(P3[i * 3 + 0], 1 - phi_half, 1e-15);
        EXPECT_NEAR(P3[i * 3 + 1], 2 * phi_half - 1, 1e-15);
        EXPECT_NEAR(P3[i * 3 + 2], 1 - phi_half, 1e-15);
    }
}

TEST(Tauchen1d, RefusesInvalidInputsWithoutWritingAnything)
{
    const std::vector<Process> bad = {
        {0, 1.0, 0.1, 5, -1, 1},    {0, -1.0, 0.1, 5, -1, 1},  {0, kNaN, 0.1, 5, -1, 1},
        {0, 0.5, 0.0, 5, -1, 1},    {0, 0.5, -0.1, 5, -1, 1},  {0, 0.5, kNaN, 5, -1, 1},
        {0, 0.5, 0.1, 1, -1, 1},    {0, 0.5, 0.1, 0, -1, 1},   {0, 0.5, 0.1, 5, 0.5, 1},
        {0, 0.5, 0.1, 5, -1, -0.5}, {0, 0.5, 0.1, 5, 0, 1},    {0, 0.5, 0.1, 5, -1, 0},
        {0, 0.5, 0.1, 5, kNaN, 1},  {0, 0.5, 0.1, 5, -1, kNaN}, {kNaN, 0.5, 0.1, 5, -1, 1},
        {2.0, 0.5, 0.1, 5, -1, 1},  // unconditional mean 4 lies above the grid
    };
    for (const Process& p : bad) {
        std::vector<double> grid(5, kUntouched), P(25, kUntouched);
        testmex::clear_console();
        EXPECT_EQ(tauchen1d(grid.data(), P.data(), p.c0, p.rho, p.sigma, p.n, p.lower, p.upper), 1);
        EXPECT_EQ(testmex::console(), "tauchen1d: check input parameters.\n");
        EXPECT_EQ(grid, std::vector<double>(5, kUntouched));
        EXPECT_EQ(P, std::vector<double>(25, kUntouched));
    }
}

TEST(Tauchen1d, ReportsRowsThatAreNotDistributions)
{
    // With a tiny sigma, row 2's conditional mean 0.3 sits on the boundary of
    // cells 1 and 2, which the two neighbouring columns evaluate with
    // different rounding: the row sums to 1 + 2e-8.
    std::vector<double> grid(3), P(9);
    testmex::clear_console();
    EXPECT_EQ(tauchen1d(grid.data(), P.data(), 0, 0.6, 1e-9, 3, -0.3, 0.5), 1);
    EXPECT_EQ(testmex::console(), "tauchen1d: did not produce valid transition probabilities.\n");
    EXPECT_EQ(grid[0], -0.3);  // written all the same

    // Infinite bounds pass the input checks but give a NaN grid; NaN rows are
    // not distributions either.
    testmex::clear_console();
    EXPECT_EQ(tauchen1d(grid.data(), P.data(), 0, 0.6, 0.1, 3, -kInf, kInf), 1);
    EXPECT_EQ(testmex::console(), "tauchen1d: did not produce valid transition probabilities.\n");
}

struct Exogenous {
    double rho_tfp = 0.948503, sigma_tfp = 0.027092, mean_mpr = 3, rho_mpr = 0.9, sigma_mpr = 1, corr = 0.5;
    int32_t ny = 21, nmpr = 3;
    double width_tfp = 3, width_mpr = 2;
};

struct Discretised {
    std::vector<double> z, x, P_y, P_mpr, Q;
    int32_t status = -1;
    std::string console;
};

Discretised discretise(const Exogenous& e)
{
    Discretised d;
    const size_t ny = e.ny > 0 ? static_cast<size_t>(e.ny) : 1;
    const size_t nmpr = e.nmpr > 0 ? static_cast<size_t>(e.nmpr) : 1;
    d.z.assign(ny, kUntouched);
    d.x.assign(nmpr, kUntouched);
    d.P_y.assign(ny * ny, kUntouched);
    d.P_mpr.assign(nmpr * nmpr, kUntouched);
    d.Q.assign(ny * nmpr * ny, kUntouched);
    testmex::clear_console();
    d.status = tauchen2d_correlated(d.z.data(), d.x.data(), d.P_y.data(), d.P_mpr.data(), d.Q.data(), e.rho_tfp,
                                    e.sigma_tfp, e.mean_mpr, e.rho_mpr, e.sigma_mpr, e.corr, e.ny, e.nmpr, e.width_tfp,
                                    e.width_mpr);
    d.console = testmex::console();
    return d;
}

// Row (i, k) of Q as a vector.
std::vector<double> q_row(const Discretised& d, size_t i, size_t k)
{
    const size_t ny = d.z.size(), nmpr = d.x.size();
    auto first = d.Q.begin() + static_cast<std::ptrdiff_t>((i * nmpr + k) * ny);
    return std::vector<double>(first, first + static_cast<std::ptrdiff_t>(ny));
}

TEST(Tauchen2dCorrelated, BuildsSymmetricTfpGridAndMprGridAroundTheMean)
{
    Exogenous e;
    e.rho_tfp = 0.9;
    e.sigma_tfp = 0.01;
    e.ny = 3;
    const Discretised d = discretise(e);
    ASSERT_EQ(d.status, 0) << d.console;
    EXPECT_EQ(d.console, "");
    const double sd_z = 0.01 / std::sqrt(0.19);
    EXPECT_NEAR(d.z[0], -3 * sd_z, 1e-16);
    EXPECT_NEAR(d.z[1], 0.0, 1e-16);
    EXPECT_NEAR(d.z[2], 3 * sd_z, 1e-16);
    expect_distribution_rows(d.P_y, 3, 1e-10);

    const double half_width = 2 / std::sqrt(0.19);
    EXPECT_NEAR(d.x[0], 3 - half_width, 1e-14);
    EXPECT_NEAR(d.x[1], 3.0, 1e-14);
    EXPECT_NEAR(d.x[2], 3 + half_width, 1e-14);
    expect_distribution_rows(d.P_mpr, 3, 1e-10);
    expect_distribution_rows(d.Q, 3, 1e-12);
}

TEST(Tauchen2dCorrelated, EachRiskNeutralRowIsItsTfpRowTiltedByItsMprPoint)
{
    // Q(i,k,j) / P_y(i,j) must be proportional to exp(-x_k c z_j) over j; the
    // proportionality holds only with the stated layout of Q.
    Exogenous e;
    e.ny = 5;
    e.nmpr = 4;
    const Discretised d = discretise(e);
    ASSERT_EQ(d.status, 0) << d.console;
    for (size_t i = 0; i < 5; ++i)
        for (size_t k = 0; k < 4; ++k) {
            const std::vector<double> q = q_row(d, i, k);
            const double* p = &d.P_y[i * 5];
            const size_t ref = i;  // the diagonal entry is far from underflow
            double sum = 0;
            for (size_t j = 0; j < 5; ++j) {
                sum += q[j];
                if (p[j] == 0) {
                    EXPECT_EQ(q[j], 0.0);
                    continue;
                }
                const double expected = std::exp(-d.x[k] * e.corr * (d.z[j] - d.z[ref]));
                EXPECT_NEAR(q[j] / p[j] / (q[ref] / p[ref]), expected, 1e-12 * expected)
                    << "i=" << i << " k=" << k << " j=" << j;
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << "i=" << i << " k=" << k;
        }
}

// Where exp of the tilt's exponent overflows (an mpr grid reaching far out),
// every risk-neutral row is still a distribution, and within a row the tilt
// keeps its proportions: log(Q/P_y) falls by x c (z_j - z_j') between points.
TEST(Tauchen2dCorrelated, RiskNeutralRowsStayDistributionsWhereTheTiltWouldOverflow)
{
    struct Case {
        double sigma_mpr, width_mpr;
    };
    for (const Case& c : {Case{9, 2}, Case{1, 20}, Case{50, 3}}) {
        Exogenous e;
        e.sigma_mpr = c.sigma_mpr;
        e.width_mpr = c.width_mpr;
        e.nmpr = 7;
        const Discretised d = discretise(e);
        ASSERT_EQ(d.status, 0) << d.console;
        for (double q : d.Q) ASSERT_TRUE(std::isfinite(q));
        expect_distribution_rows(d.Q, 21, 1e-12);
        for (size_t i = 0; i < 21; i += 5)
            for (size_t k = 0; k < 7; ++k) {
                const std::vector<double> q = q_row(d, i, k);
                const double* p = &d.P_y[i * 21];
                // The two neighbours of the most likely next point: both far
                // from underflow.
                size_t j = 0;
                for (size_t m = 1; m < 21; ++m)
                    if (q[m] > q[j]) j = m;
                const size_t a = j > 0 ? j - 1 : j + 1;
                if (!(q[a] > 1e-300 && p[a] > 0)) continue;
                const double drop = std::log(q[a] / p[a]) - std::log(q[j] / p[j]);
                EXPECT_NEAR(drop, -d.x[k] * e.corr * (d.z[a] - d.z[j]), 1e-9 * (1 + std::fabs(drop)))
                    << "sigma_mpr=" << c.sigma_mpr << " i=" << i << " k=" << k;
            }
    }
}

TEST(Tauchen2dCorrelated, TiltLowersRiskNeutralTfpWherePricedRiskIsPositive)
{
    // The baseline mpr grid {-1.59, 3, 7.59} has a negative point, where the
    // tilt goes the other way; the direction follows the sign of x_k * c.
    const Exogenous e;
    const Discretised d = discretise(e);
    ASSERT_EQ(d.status, 0) << d.console;
    ASSERT_LT(d.x[0], 0.0);
    ASSERT_GT(d.x[1], 0.0);
    for (size_t i = 0; i < 21; ++i)
        for (size_t k = 0; k < 3; ++k) {
            const std::vector<double> q = q_row(d, i, k);
            double cum_q = 0, cum_p = 0, mean_q = 0, mean_p = 0;
            for (size_t j = 0; j + 1 < 21; ++j) {
                cum_q += q[j];
                cum_p += d.P_y[i * 21 + j];
                // Mass below every point: more under Q where x_k > 0, less where x_k < 0.
                if (d.x[k] > 0)
                    EXPECT_GE(cum_q, cum_p - 1e-15) << "i=" << i << " k=" << k << " j=" << j;
                else
                    EXPECT_LE(cum_q, cum_p + 1e-15) << "i=" << i << " k=" << k << " j=" << j;
            }
            for (size_t j = 0; j < 21; ++j) {
                mean_q += q[j] * d.z[j];
                mean_p += d.P_y[i * 21 + j] * d.z[j];
            }
            if (d.x[k] > 0)
                EXPECT_LT(mean_q, mean_p) << "i=" << i << " k=" << k;
            else
                EXPECT_GT(mean_q, mean_p) << "i=" << i << " k=" << k;
        }
}

TEST(Tauchen2dCorrelated, NoPricedTfpRiskLeavesTheTfpTransition)
{
    Exogenous uncorrelated;
    uncorrelated.corr = 0;
    Exogenous zero_mpr;
    zero_mpr.mean_mpr = 0;
    zero_mpr.nmpr = 1;
    for (const Exogenous& e : {uncorrelated, zero_mpr}) {
        const Discretised d = discretise(e);
        ASSERT_EQ(d.status, 0) << d.console;
        const size_t ny = static_cast<size_t>(e.ny);
        for (size_t i = 0; i < ny; ++i)
            for (size_t k = 0; k < d.x.size(); ++k) {
                const std::vector<double> q = q_row(d, i, k);
                for (size_t j = 0; j < ny; ++j) EXPECT_NEAR(q[j], d.P_y[i * ny + j], 1e-15) << i << "," << k << "," << j;
            }
    }
}

TEST(Tauchen2dCorrelated, OneMprPointIsTheMeanWithCertainty)
{
    Exogenous e;
    e.nmpr = 1;
    e.width_mpr = 1e-300;  // unused with one point, but still must be positive
    const Discretised d = discretise(e);
    ASSERT_EQ(d.status, 0) << d.console;
    EXPECT_EQ(d.x, std::vector<double>{3.0});
    EXPECT_EQ(d.P_mpr, std::vector<double>{1.0});
    EXPECT_EQ(d.Q.size(), 21u * 21u);
    EXPECT_LT(q_row(d, 10, 0)[15], d.P_y[10 * 21 + 15]);  // tilted with x = mean_mpr > 0
}

TEST(Tauchen2dCorrelated, AcceptsPerfectCorrelation)
{
    for (double c : {1.0, -1.0}) {
        Exogenous e;
        e.corr = c;
        EXPECT_EQ(discretise(e).status, 0) << "c = " << c;
    }
}

TEST(Tauchen2dCorrelated, RefusesInvalidInputsWithoutWritingAnything)
{
    std::vector<Exogenous> bad;
    auto with = [&](auto change) {
        Exogenous e;
        change(e);
        bad.push_back(e);
    };
    with([](Exogenous& e) { e.rho_tfp = 1; });
    with([](Exogenous& e) { e.rho_tfp = kNaN; });
    with([](Exogenous& e) { e.rho_mpr = -1; });
    with([](Exogenous& e) { e.sigma_tfp = 0; });
    with([](Exogenous& e) { e.sigma_mpr = -1; });
    with([](Exogenous& e) { e.sigma_mpr = kNaN; });
    with([](Exogenous& e) { e.corr = 1.0000001; });
    with([](Exogenous& e) { e.corr = kNaN; });
    with([](Exogenous& e) { e.width_tfp = 0; });
    with([](Exogenous& e) { e.width_mpr = 0; });
    with([](Exogenous& e) { e.width_mpr = kNaN; });
    with([](Exogenous& e) { e.ny = 1; });
    with([](Exogenous& e) { e.nmpr = 0; });
    for (const Exogenous& e : bad) {
        const Discretised d = discretise(e);
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(d.console, "ContructGrids:: check parameters");
        for (const std::vector<double>* a : {&d.z, &d.x, &d.P_y, &d.P_mpr, &d.Q})
            for (double v : *a) ASSERT_EQ(v, kUntouched);
    }
}

TEST(Tauchen2dCorrelated, PassesOnTheFailureOfEitherDiscretisation)
{
    // An infinite TFP innovation passes the checks here but leaves tauchen1d a
    // NaN grid; an mpr mean so large that mean - half-width rounds to the mean
    // leaves tauchen1d bounds that do not enclose it.
    Exogenous tfp;
    tfp.sigma_tfp = kInf;
    Exogenous mpr;
    mpr.mean_mpr = 1e20;
    const Discretised a = discretise(tfp);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.console, "tauchen1d: did not produce valid transition probabilities.\n");
    const Discretised b = discretise(mpr);
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(b.console, "tauchen1d: check input parameters.\n");
}

}  // namespace
