// Grids built at the end of the read: debt levels, TFP levels, output and its
// utility in default.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/read_parms.h"

namespace {

using fixtures::set_scalar;

// Starts from the small fixture struct, overwrites only the listed keys and passes the result
// through the reader, so each test checks grids the reader built itself. Keys not listed keep the
// fixture's values.
Parms read_with(std::initializer_list<std::pair<const char*, double>> values)
{
    testmex::Array s = fixtures::small_struct();
    for (const auto& [key, value] : values) set_scalar(s, key, value);
    return fixtures::read(s);
}

TEST(DebtGrid, RunsEvenlyFromZeroToBmax)
{
    const Parms p = read_with({{"gridsize_b", 5}, {"bmax", 1}});
    // The step is 1/4, which binary floating point holds exactly, so the whole grid is compared
    // without a tolerance. The step 1.5/99 below has no exact form and needs one.
    EXPECT_EQ(p.grid_b, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));

    const Parms q = read_with({{"gridsize_b", 100}, {"bmax", 1.5}});
    EXPECT_EQ(q.grid_b.front(), 0.0);
    EXPECT_NEAR(q.grid_b.back(), 1.5, 4e-16);
    for (size_t i = 1; i < q.grid_b.size(); ++i) EXPECT_NEAR(q.grid_b[i] - q.grid_b[i - 1], 1.5 / 99, 1e-15);
}

TEST(TfpLevels, AreTheExponentialOfASymmetricLogGrid)
{
    const Parms p = read_with({{"gridsize_tfp", 7}});
    ASSERT_EQ(p.grid_y_nd.size(), 7u);
    EXPECT_NEAR(p.grid_y_nd[3], 1.0, 1e-15);  // the middle of an odd grid is log TFP 0
    // Standard deviation of an AR(1) in the long run, sigma / sqrt(1 - rho^2): here about 0.0855,
    // so the ends lie at log TFP of about -0.2566 and 0.2566.
    const double sd_z = 0.027092 / std::sqrt(1 - 0.948503 * 0.948503);
    EXPECT_NEAR(std::log(p.grid_y_nd[0]), -3 * sd_z, 1e-15);
    EXPECT_NEAR(std::log(p.grid_y_nd[6]), 3 * sd_z, 1e-15);
    // Points mirrored around log 0 are reciprocals, so each pair multiplies to 1.
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(p.grid_y_nd[i] * p.grid_y_nd[6 - i], 1.0, 1e-15);
}

TEST(OutputInDefault, EqualsOutputWithoutACost)
{
    const Parms p = read_with({{"d_y", 0}, {"d_yy", 0}});
    EXPECT_EQ(p.grid_y_d, p.grid_y_nd);
}

TEST(OutputInDefault, CostIsFlooredAtZeroAndRisesAboveItsRoot)
{
    // Baseline cost -0.18819 y + 0.24558 y^2 is negative below y = 0.18819/0.24558 ~ 0.766.
    const Parms p = read_with({{"gridsize_tfp", 21}, {"width_std_tfp", 5}});
    const double root = 0.18819 / 0.24558;
    // The grid must reach below the root, or the branch for the floored cost would never run.
    ASSERT_LT(p.grid_y_nd.front(), root);
    // Starting from 0 makes the first point above the root show a strictly positive cost; each
    // later point must then cost more than the one before.
    double last_cost = 0;
    for (size_t i = 0; i < p.grid_y_nd.size(); ++i) {
        const double y = p.grid_y_nd[i];
        const double cost = y - p.grid_y_d[i];
        if (y < root) {
            EXPECT_EQ(p.grid_y_d[i], y) << "point " << i;
        } else {
            EXPECT_GT(cost, last_cost) << "point " << i;
            EXPECT_GT(p.grid_y_d[i], 0.0);
            last_cost = cost;
        }
    }
    EXPECT_GT(last_cost, 0.0);
}

TEST(OutputInDefault, CostIsCappedAtOutputAndUtilityThenUsesTheFloor)
{
    // The uncapped cost would be 2y, twice the output, so the cap leaves exactly 0 to consume and
    // utility is taken at clb.
    const Parms p = read_with({{"d_y", 2}, {"d_yy", 0}, {"rra", 2}, {"clb", 0.01}});
    for (size_t i = 0; i < p.grid_y_nd.size(); ++i) {
        EXPECT_EQ(p.grid_y_d[i], 0.0);
        EXPECT_DOUBLE_EQ(p.grid_u_yd[i], -100.0);  // 0.01^(1-2) / (1-2)
    }
}

TEST(UtilityInDefault, IsCrraOfOutputInDefault)
{
    // Half the output is lost, so the middle TFP point (y = 1) consumes 0.5.
    const Parms p = read_with({{"d_y", 0.5}, {"d_yy", 0}, {"rra", 2}, {"clb", 0.01}});
    EXPECT_NEAR(p.grid_y_d[2], 0.5, 1e-15);
    // 0.5^(1-2) / (1-2) = -2.
    EXPECT_NEAR(p.grid_u_yd[2], -2.0, 1e-14);

    // With rra = 0.5 the utility is y^0.5 / 0.5 = 2 sqrt(y), positive where rra = 2 gives negative
    // values.
    const Parms log_like = read_with({{"d_y", 0}, {"d_yy", 0}, {"rra", 0.5}});
    for (size_t i = 0; i < log_like.grid_y_nd.size(); ++i)
        EXPECT_NEAR(log_like.grid_u_yd[i], 2 * std::sqrt(log_like.grid_y_nd[i]), 1e-14);
}

TEST(MprGrid, OnePointIsTheMeanWithCertainty)
{
    const Parms p = read_with({{"gridsize_mpr", 1}, {"mean_mpr", 2.5}});
    EXPECT_EQ(p.grid_mpr, std::vector<double>{2.5});
    EXPECT_EQ(p.P_mpr, std::vector<double>{1.0});
    // Five TFP points, one mpr point and five next TFP points: 5 * 1 * 5 = 25.
    EXPECT_EQ(p.Q_y_mpr_ynext.size(), 25u);
}

}  // namespace
