// The stationary distribution of the solved model's chain on small chains
// built by hand: against a dense solve of the same chain, and the chains
// without a unique distribution, periodic ones and unusable policies.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <vector>

#include "analysis/stationary_distribution.h"
#include "model/reentry_tables.h"
#include "model/shared_formulas.h"

namespace {

// A record with the fields the chain reads: grids, transitions, re-entry.
Parms record(int nb, int ny, std::vector<double> P_y, double lambda, double writedown)
{
    Parms p;
    p.gridsize_b = nb;
    p.gridsize_tfp = ny;
    p.gridsize_mpr = 1;
    p.bmax = 1.0;
    FillDebtGrid(p.grid_b, p.bmax, nb);
    p.P_y = std::move(P_y);
    p.P_mpr = {1.0};
    p.reenterprob = lambda;
    p.debt_writedown_reentry = writedown;
    p.recovery_bmax = 10.0;
    p.msd_mmass = 0.5;
    return p;
}

// Per state: the default probability and (choice, probability) pairs.
struct StatePolicy {
    double def_prob;
    std::vector<std::pair<int, double>> choices;
};

Partition partition(const Parms& p, const std::vector<StatePolicy>& states)
{
    Partition part;
    part.offsets.push_back(0);
    for (const StatePolicy& s : states) {
        for (const auto& c : s.choices)
            part.intervals.push_back(RepaidInterval{0.0, 0.0, c.second * p.msd_mmass, 0.0, c.first});
        part.offsets.push_back(static_cast<int64_t>(part.intervals.size()));
        part.def_prob.push_back(s.def_prob);
        part.def_thresh.push_back(0.0);
    }
    return part;
}

// The chain written out as a dense matrix from its rules, and its
// stationary distribution by a dense solve.
Eigen::VectorXd dense_stationary(const Parms& p, const std::vector<StatePolicy>& states)
{
    const int nb = p.gridsize_b, ny = p.gridsize_tfp, n = nb * ny;
    const ReentryTables re = BuildReentryTables(p);
    const double lambda = p.reenterprob;
    Eigen::MatrixXd P = Eigen::MatrixXd::Zero(2 * n, 2 * n);
    for (int iy = 0; iy < ny; ++iy)
        for (int ib = 0; ib < nb; ++ib) {
            const int s = ib + nb * iy;
            const StatePolicy& st = states[static_cast<size_t>(s)];
            for (int jy = 0; jy < ny; ++jy) {
                const double py = p.P_y[static_cast<size_t>(iy * ny + jy)];
                for (const auto& c : st.choices) P(s, c.first + nb * jy) += c.second * py;
                const double lost[2] = {st.def_prob, 1.0};
                for (int g = 0; g < 2; ++g) {
                    P(g * n + s, n + ib + nb * jy) += lost[g] * (1 - lambda) * py;
                    P(g * n + s, re.index[static_cast<size_t>(ib)] + nb * jy) += lost[g] * lambda * py;
                }
            }
        }
    Eigen::MatrixXd A = Eigen::MatrixXd::Identity(2 * n, 2 * n) - P.transpose();
    A.row(2 * n - 1).setOnes();
    Eigen::VectorXd b = Eigen::VectorXd::Zero(2 * n);
    b(2 * n - 1) = 1.0;
    return A.fullPivLu().solve(b);
}

TEST(StationaryDistribution, MatchesADenseSolveOfTheSameChain)
{
    // Three debt points, two TFP points; defaults rise with debt and TFP
    // matters for the choice.
    const Parms p = record(3, 2, {0.9, 0.1, 0.3, 0.7}, 0.25, 0.5);
    const std::vector<StatePolicy> states = {
        {0.0, {{1, 0.6}, {2, 0.4}}}, {0.1, {{1, 0.5}, {2, 0.4}}}, {0.5, {{0, 0.2}, {2, 0.3}}},
        {0.0, {{2, 1.0}}},           {0.05, {{2, 0.95}}},         {0.3, {{1, 0.7}}}};
    StationaryDistribution dist;
    ASSERT_EQ(ComputeStationary(p, partition(p, states), dist), StationaryOutcome::Found);
    const Eigen::VectorXd expected = dense_stationary(p, states);
    for (int s = 0; s < 6; ++s) {
        EXPECT_NEAR(dist.good[static_cast<size_t>(s)], expected(s), 1e-11);
        EXPECT_NEAR(dist.in_default[static_cast<size_t>(s)], expected(6 + s), 1e-11);
    }
    EXPECT_LE(dist.error_bound, kStationaryTolerance);
    EXPECT_FALSE(dist.direct);
    EXPECT_EQ(dist.period, 1);
    // Default at debt point 0 never happens: those two states are transient.
    EXPECT_EQ(dist.recurrent_states, 10);
}

TEST(StationaryDistribution, TransientStatesCarryNoMass)
{
    // No borrower ever reaches debt point 2: it is chosen from nowhere and
    // re-entry writes every debt down to point 0.
    const Parms p = record(3, 2, {0.5, 0.5, 0.5, 0.5}, 0.5, 1.0);
    const std::vector<StatePolicy> states = {{0.2, {{1, 0.8}}}, {0.4, {{0, 0.6}}}, {0.0, {{1, 1.0}}},
                                             {0.2, {{1, 0.8}}}, {0.4, {{0, 0.6}}}, {0.0, {{1, 1.0}}}};
    StationaryDistribution dist;
    ASSERT_EQ(ComputeStationary(p, partition(p, states), dist), StationaryOutcome::Found);
    const Eigen::VectorXd expected = dense_stationary(p, states);
    for (int s : {2, 5}) {
        EXPECT_EQ(dist.good[static_cast<size_t>(s)], 0.0);
        EXPECT_EQ(dist.in_default[static_cast<size_t>(s)], 0.0);
    }
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(dist.good[static_cast<size_t>(s)], expected(s), 1e-11);
}

TEST(StationaryDistribution, PeriodicChainIsAveragedToItsDistribution)
{
    // TFP alternates between its two points and the borrower never defaults:
    // period 2, half the mass at each point.
    const Parms p = record(2, 2, {0.0, 1.0, 1.0, 0.0}, 0.5, 0.0);
    const std::vector<StatePolicy> states = {{0.0, {{1, 1.0}}}, {0.0, {{1, 1.0}}}, {0.0, {{1, 1.0}}},
                                             {0.0, {{1, 1.0}}}};
    StationaryDistribution dist;
    ASSERT_EQ(ComputeStationary(p, partition(p, states), dist), StationaryOutcome::Found);
    EXPECT_EQ(dist.period, 2);
    EXPECT_NEAR(dist.good[1], 0.5, 1e-12);
    EXPECT_NEAR(dist.good[3], 0.5, 1e-12);
}

struct RefusedCase {
    const char* name;
    std::vector<StatePolicy> states;
    double lambda;
    StationaryOutcome outcome;
};

class StationaryRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(StationaryRefused, SaysWhy)
{
    const RefusedCase& k = GetParam();
    const Parms p = record(2, 2, {0.5, 0.5, 0.5, 0.5}, k.lambda, 0.0);
    StationaryDistribution dist;
    EXPECT_EQ(ComputeStationary(p, partition(p, k.states), dist), k.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, StationaryRefused,
    ::testing::Values(
        // Every borrower keeps its debt and never defaults: each debt point
        // is a closed class of its own.
        RefusedCase{"debt_never_moves",
                    {{0.0, {{0, 1.0}}}, {0.0, {{1, 1.0}}}, {0.0, {{0, 1.0}}}, {0.0, {{1, 1.0}}}},
                    0.5,
                    StationaryOutcome::NotUnique},
        // Default is absorbing at each debt point without re-entry.
        RefusedCase{"default_without_reentry",
                    {{1.0, {}}, {1.0, {}}, {1.0, {}}, {1.0, {}}},
                    0.0,
                    StationaryOutcome::NotUnique},
        // A solution holding NaN has no usable policy.
        RefusedCase{"policy_not_a_number",
                    {{NAN, {{0, 1.0}}}, {0.0, {{1, 1.0}}}, {0.0, {{0, 1.0}}}, {0.0, {{1, 1.0}}}},
                    0.5,
                    StationaryOutcome::Failed}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
