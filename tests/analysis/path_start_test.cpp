// Paths that start from the stationary distribution: each state drawn with
// its probability, a path's start regenerated alone, and Monte Carlo moments
// that agree with the exact ones within their standard errors, even where
// the mpr chain mixes so slowly that a path hardly leaves its start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/moments.h"
#include "analysis/path_start.h"
#include "model/shared_formulas.h"
#include "solved_models.h"
#include "solver/path_options.h"

namespace {

// Two debt points, two TFP points, one mpr point: eight states, two of them
// without probability.
struct SmallChain {
    Parms parms;
    StationaryDistribution dist;
    SmallChain()
    {
        parms.gridsize_b = 2;
        parms.gridsize_mpr = 1;
        parms.gridsize_tfp = 2;
        dist.good = {0.1, 0.0, 0.3, 0.2};
        dist.in_default = {0.15, 0.0, 0.25, 0.0};
    }
};

PathOptions many(int paths, int64_t first_path)
{
    PathOptions o;
    o.paths = paths;
    o.seed = 17;
    o.first_path = first_path;
    o.stationary_start = true;
    return o;
}

TEST(DrawStationaryStarts, DrawsEachStateWithItsProbability)
{
    const SmallChain c;
    PathOptions o = many(200000, 0);
    DrawStationaryStarts(c.parms, c.dist, o);
    std::vector<double> count(8, 0.0);
    for (int p = 0; p < o.paths; ++p) {
        const size_t s = static_cast<size_t>(o.ib[p] + 2 * (o.impr[p] + o.iy[p]));
        count[s + 4 * o.in_default[p]] += 1.0;
    }
    const std::vector<double> probability = {0.1, 0.0, 0.3, 0.2, 0.15, 0.0, 0.25, 0.0};
    for (size_t v = 0; v < 8; ++v) {
        const double share = count[v] / o.paths;
        const double sd = std::sqrt(probability[v] * (1 - probability[v]) / o.paths);
        if (probability[v] == 0.0)
            EXPECT_EQ(count[v], 0.0) << "state " << v;
        else
            EXPECT_NEAR(share, probability[v], 4 * sd) << "state " << v;
    }
}

TEST(DrawStationaryStarts, APathStartsAloneAsAmongOthers)
{
    const SmallChain c;
    PathOptions all = many(50, 0);
    DrawStationaryStarts(c.parms, c.dist, all);
    for (int p : {0, 13, 49}) {
        PathOptions alone = many(1, p);
        DrawStationaryStarts(c.parms, c.dist, alone);
        EXPECT_EQ(alone.iy[0], all.iy[p]);
        EXPECT_EQ(alone.ib[0], all.ib[p]);
        EXPECT_EQ(alone.in_default[0], all.in_default[p]);
    }
    PathOptions other = many(50, 0);
    other.seed = 18;
    DrawStationaryStarts(c.parms, c.dist, other);
    EXPECT_NE(other.ib, all.ib);
}

TEST(ReadPathOptions, StartsFromTheDistributionUnlessAStateIsGiven)
{
    const Parms& parms = solved::model({}).solution.parms;
    PathOptions o;
    int device = -1;
    std::string message;
    ASSERT_EQ(ReadPathOptions({}, parms, o, device, message), 0) << message;
    EXPECT_TRUE(o.stationary_start);
    EXPECT_EQ(o.burn_in, 0);
    EXPECT_TRUE(o.iy.empty());
    // Any initial-state option gives the old start, and its burn-in.
    ASSERT_EQ(ReadPathOptions({{"initial_default", {0.0}}}, parms, o, device, message), 0) << message;
    EXPECT_FALSE(o.stationary_start);
    EXPECT_EQ(o.burn_in, 500);
    EXPECT_EQ(o.iy, std::vector<int32_t>(1000, 2));
    EXPECT_EQ(o.impr, std::vector<int32_t>(1000, 0));  // ceil(2 / 2): the lower middle point
}

// With two mpr points two deviations apart the points switch about once in
// 55,000 periods: a path hardly leaves its start, so only a start drawn from
// the distribution gives unbiased moments.
class MonteCarloMoments : public ::testing::TestWithParam<int> {};

TEST_P(MonteCarloMoments, AgreeWithTheExactOnesWithinFourStandardErrors)
{
    const solved::Model& m = solved::model({{"gridsize_mpr", GetParam()}});
    const Parms& parms = m.solution.parms;
    Partition part;
    StationaryDistribution dist;
    ASSERT_FALSE(ComputeChain(parms, m.view, part, dist));
    Moments exact;
    ExactMoments(parms, m.view, part, dist, exact);

    PathOptions o;
    int device = 0;
    std::string message;
    ASSERT_EQ(ReadPathOptions({{"periods", {200.0}}, {"paths", {1000.0}}, {"seed", {3.0}}}, parms, o, device, message),
              0)
        << message;
    const Refusal why = StartPaths(parms, m.view, device, o);
    ASSERT_FALSE(why) << why.message;
    const size_t count = 200 * 1000;
    std::vector<double> d[11];
    std::vector<uint8_t> f[3];
    for (auto& v : d) v.resize(count);
    for (auto& v : f) v.resize(count);
    const PathRecord r{d[0].data(), d[1].data(), d[2].data(), d[3].data(),  d[4].data(), d[5].data(),
                       d[6].data(), d[7].data(), d[8].data(), d[9].data(), d[10].data(), f[0].data(),
                       f[1].data(), f[2].data()};
    ASSERT_EQ(SimulatePaths(parms, m.view, o, device, r), 0);
    const PathsView paths{200,        1000,        r.in_default,  r.default_event, r.reentry_event, r.output,
                          r.debt,     r.ib_next,   r.consumption, r.qH,            r.qL,            r.spread_bp};
    Moments mc;
    ASSERT_EQ(PathMoments(parms, paths, mc), 0);
    for (size_t k = 0; k < kMoments; ++k) {
        EXPECT_GT(mc.se[k], 0.0) << kMomentNames[k];
        EXPECT_LE(std::fabs(mc.value[k] - exact.value[k]), 4 * mc.se[k])
            << kMomentNames[k] << ": simulated " << mc.value[k] << " (" << mc.se[k] << "), exact " << exact.value[k];
    }
}

INSTANTIATE_TEST_SUITE_P(MprPoints, MonteCarloMoments, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "_mpr_points";
                         });

}  // namespace
