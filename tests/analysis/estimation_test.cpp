// The estimate's rules that need no solve: the sandwich, the difference
// points, the design of the starts and the trail on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "analysis/estimation.h"
#include "analysis/estimation_trail.h"

namespace {

// As many targets as keys, which lets the first sandwich test compare with a plain inverse of G.
// `data_cov` and `observations` are left unset here; a test that wants standard errors has to fill
// in both.
EstimationProblem two_keys()
{
    EstimationProblem p;
    p.keys = {"beta", "r"};
    p.lower = {0.9, 0.0};
    p.upper = {0.99, 0.02};
    p.start = {0.95, 0.01};
    p.moments = {1, 4};  // defaults_per_year, spread_mean_bp
    p.targets = {0.05, 700};
    p.weights = {400, 2e-6};
    return p;
}

// Evaluations at the Jacobian points of `p` around `at` whose moments are
// the linear function m = G theta (targets x keys, column-major).
std::vector<Evaluation> linear_points(const EstimationProblem& p, const std::vector<double>& at,
                                      const std::vector<double>& G)
{
    // `JacobianPoints` fills `steps` as a by-product; only the points matter here.
    std::vector<double> steps;
    std::vector<Evaluation> points;
    const size_t m = p.moments.size();
    for (const std::vector<double>& x : JacobianPoints(p, at, steps)) {
        Evaluation e;
        e.values = x;
        e.converged = true;
        for (size_t i = 0; i < m; ++i) {
            double v = 0;
            for (size_t k = 0; k < x.size(); ++k) v += G[i + k * m] * x[k];
            // `p.moments[i]` is the slot of target i in the full moment array, so the other slots
            // keep their default. With G = {2, 1, 0.5, 3} at (0.95, 0.01) the first target is 2 *
            // 0.95 + 0.5 * 0.01 = 1.905 and the second 0.95 + 3 * 0.01 = 0.98.
            e.moments[static_cast<size_t>(p.moments[i])] = v;
        }
        points.push_back(e);
    }
    return points;
}

// A finished search whose trail holds one converged evaluation at `at`. Its moments are a flat 1,
// unrelated to any G, so a Jacobian that matches G must have come from the difference points.
SearchResult best_at(const std::vector<double>& at)
{
    SearchResult s;
    s.values = at;
    Evaluation e;
    e.values = at;
    e.converged = true;
    e.moments.fill(1.0);
    s.trail.push_back(e);
    return s;
}

TEST(EstimationSandwich, ExactlyIdentifiedCovarianceIsTheDeltaMethodWhateverTheWeights)
{
    // With as many targets as keys the weights cancel: G^-1 (Omega / N) G^-T.
    EstimationProblem p = two_keys();
    // Omega is symmetric, with an off-diagonal term so that a sandwich that read only the
    // variances would fail.
    p.data_cov = {4.0, 1.0, 1.0, 9.0};
    p.observations = 50;
    const std::vector<double> G = {2.0, 1.0, 0.5, 3.0};  // [[2, 0.5], [1, 3]]
    const std::vector<double> at = {0.95, 0.01};
    const Estimate e = FinishEstimate(p, best_at(at), linear_points(p, at, G));
    // Differences of a linear function have no truncation error; what is left is rounding divided
    // by the small step, hence a tolerance far above machine precision.
    for (size_t k = 0; k < G.size(); ++k) EXPECT_NEAR(e.jacobian[k], G[k], 1e-9 * std::abs(G[k]));
    // G^-1 = [[3, -0.5], [-1, 2]] / 5.5
    const double a[2][2] = {{3 / 5.5, -0.5 / 5.5}, {-1 / 5.5, 2 / 5.5}};
    // Omega / N with N = 50: variances 0.08 and 0.18, covariance 0.02.
    const double S[2][2] = {{4 / 50.0, 1 / 50.0}, {1 / 50.0, 9 / 50.0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Entry (i, j) of a S a'. For beta: (9 * 0.08 - 3 * 0.02 + 0.25 * 0.18) / 5.5^2 =
            // 0.705 / 30.25 = 0.0233, a standard error of about 0.153.
            double v = 0;
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 2; ++l) v += a[i][k] * S[k][l] * a[j][l];
            // The differences round at 1e-10 of G; the weights, 2e8 apart,
            // amplify that by the condition of W^1/2 G.
            EXPECT_NEAR(e.covariance[static_cast<size_t>(i + 2 * j)], v, 1e-5 * std::abs(v)) << i << j;
        }
    EXPECT_DOUBLE_EQ(e.se[0], std::sqrt(e.covariance[0]));
    EXPECT_TRUE(e.se_note.empty());
}

// The second column of G is zero, so no target responds to r and G has rank one. Both standard
// errors become NaN, beta's too although its own column is not zero, and the note gives the
// reason.
TEST(EstimationSandwich, AKeyNoTargetMovesHasNoStandardError)
{
    EstimationProblem p = two_keys();
    p.data_cov = {1.0, 0.0, 0.0, 1.0};
    p.observations = 10;
    const std::vector<double> at = {0.95, 0.01};
    const Estimate e = FinishEstimate(p, best_at(at), linear_points(p, at, {2.0, 1.0, 0.0, 0.0}));
    ASSERT_EQ(e.se.size(), 2u);
    EXPECT_TRUE(std::isnan(e.se[0]) && std::isnan(e.se[1]));
    EXPECT_NE(e.se_note.find("full column rank"), std::string::npos);
    // Without the data moments' covariance there is none to give.
    p.data_cov.clear();
    // No covariance gives an empty `se`, which is distinct from the vector of NaN that a rank
    // failure gives.
    EXPECT_TRUE(FinishEstimate(p, best_at(at), linear_points(p, at, {2.0, 1.0, 0.5, 3.0})).se.empty());
}

TEST(EstimationPoints, DifferencesStayWithinTheBounds)
{
    const EstimationProblem p = two_keys();
    std::vector<double> steps;
    // beta at its upper bound, r just above its lower one: one-sided there.
    const std::vector<std::vector<double>> x = JacobianPoints(p, {0.99, 1e-6}, steps);
    // Two points per key, the upper one first: 2k and 2k + 1 for key k. A step is a thousandth of
    // the key's range, 9e-5 for beta and 2e-5 for r. Where a full step would cross a bound, that
    // side stays at the estimate: r would fall to -1.9e-5, so its lower point remains 1e-6.
    ASSERT_EQ(x.size(), 4u);
    EXPECT_DOUBLE_EQ(steps[0], 1e-3 * 0.09);
    EXPECT_EQ(x[0][0], 0.99);
    EXPECT_EQ(x[1][0], 0.99 - steps[0]);
    EXPECT_EQ(x[2][1], 1e-6 + steps[1]);
    EXPECT_EQ(x[3][1], 1e-6);
    for (const auto& v : x) {
        EXPECT_GE(v[0], p.lower[0]);
        EXPECT_LE(v[0], p.upper[0]);
        EXPECT_GE(v[1], p.lower[1]);
    }
    // A profile of key 1 runs from its lower to its upper bound, both included, while the other
    // key keeps the value passed in.
    const auto profile = ProfilePoints(p, {0.95, 0.01}, 1, 5);
    ASSERT_EQ(profile.size(), 5u);
    EXPECT_EQ(profile.front()[1], 0.0);
    EXPECT_EQ(profile.back()[1], 0.02);
    EXPECT_EQ(profile[2][0], 0.95);
}

TEST(EstimationStarts, TheDesignHasOnePointInEachStratumAndFollowsTheSeed)
{
    const EstimationProblem p = two_keys();
    const int count = 9;
    const auto starts = StartDesign(p, count, 7);
    ASSERT_EQ(starts.size(), static_cast<size_t>(count));
    EXPECT_EQ(starts[0], p.start);
    for (size_t k = 0; k < 2; ++k) {
        // The first start is the problem's own, so the other eight share eight strata of equal
        // width for each key.
        std::vector<int> hits(count - 1, 0);
        for (size_t s = 1; s < starts.size(); ++s) {
            const double u = (starts[s][k] - p.lower[k]) / (p.upper[k] - p.lower[k]);
            // Both bounds are asserted because u becomes an index: u = 0.3 falls in stratum 2,
            // while u = 1 would give 8, one past the end of `hits`.
            ASSERT_GE(u, 0.0);
            ASSERT_LT(u, 1.0);
            ++hits[static_cast<size_t>(u * (count - 1))];
        }
        for (int h : hits) EXPECT_EQ(h, 1) << "key " << k;
    }
    EXPECT_EQ(StartDesign(p, count, 7), starts);
    EXPECT_NE(StartDesign(p, count, 8), starts);
}

TEST(EstimationTrail, EvaluationsComeBackToTheBitAndOtherKeysAreRefused)
{
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("estimation_trail_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
                                   .string();
    // The seed in the folder's name can repeat between runs, so files left by an earlier run must
    // go before the trail is opened.
    std::filesystem::remove_all(folder);
    const EstimationProblem p = two_keys();
    Evaluation a;
    // Neither value survives printing with few digits: the sum is 0.30000000000000004, and the
    // other is the double next to 0.01. The thirds and the subnormal objective below press the
    // same point.
    a.values = {0.1 + 0.2, std::nextafter(0.01, 1.0)};
    for (size_t i = 0; i < a.moments.size(); ++i) a.moments[i] = 1.0 / (3.0 + static_cast<double>(i));
    a.objective = 5e-324;
    a.converged = true;
    a.route = "plain: 12 iterations";
    a.purpose = "search";
    a.start = 2;
    a.seconds = 0.125;
    // A failed evaluation: NaN moments, an infinite objective and a message with a comma and a
    // line break, the two characters that separate fields and rows of the file. They come back as
    // a semicolon and a space.
    Evaluation b = a;
    b.values[0] = 0.5;
    b.moments.fill(std::numeric_limits<double>::quiet_NaN());
    b.objective = std::numeric_limits<double>::infinity();
    b.converged = false;
    b.failure = "not converged, after all\nof it";
    Refusal why;
    {
        // The inner scope ends the writer before the test appends to the same file by hand.
        TrailFile file;
        ASSERT_EQ(file.open(folder, "search_2", p, why), 0) << why.message;
        file.append(a);
        file.append(b);
    }
    // A line cut short by a stop is left out.
    std::ofstream(folder + "/trail_search_2.csv", std::ios::app) << "search,2,0.7";
    TrailCache cache;
    ASSERT_EQ(ReadTrails(folder, p, cache, why), 0) << why.message;
    ASSERT_EQ(cache.evaluations.size(), 2u);
    const Evaluation* found = cache.find(a.values);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->moments, a.moments);
    EXPECT_EQ(found->objective, a.objective);
    EXPECT_EQ(found->route, a.route);
    EXPECT_EQ(found->seconds, a.seconds);
    const Evaluation* failed = cache.find(b.values);
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->converged);
    EXPECT_TRUE(std::isnan(failed->moments[3]) && std::isinf(failed->objective));
    EXPECT_EQ(failed->failure, "not converged; after all of it");

    // As many keys as before and the same bounds, so only the second key's name can cause the
    // refusal.
    EstimationProblem other = p;
    other.keys = {"beta", "rra"};
    EXPECT_EQ(ReadTrails(folder, other, cache, why), 1);
    EXPECT_EQ(why.mnemonic, "TrailMismatch");
    std::filesystem::remove_all(folder);
}

}  // namespace
