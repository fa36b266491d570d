// Simulated paths of a solved model: reproducible whatever the threads,
// each path regenerable alone, and the m shock drawn from its truncated
// normal by an inversion accurate in both tails.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "borrower_kernel_fixture.h"
#include "model/normaldist_mex.h"
#include "parameter_structs.h"
#include "modules/mex/mex_parameters.h"
#include "solver/simulate.h"
#include "solver/solve.h"
#include "testmex_support.h"

namespace {

double lower_tail(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Phi(x) changes by a relative x dx for a change dx of x, so even the
// correctly rounded x misses p by a relative x^2 eps or so in the tail.
TEST(NormInv, InvertsTheLowerTailToAFewUlps)
{
    for (double e = -300; e <= std::log10(0.5); e += 0.37) {
        const double p = std::pow(10.0, e);
        const double x = norminv(p, 1.0);
        EXPECT_NEAR(lower_tail(x), p, 4e-16 * p * (1.0 + x * x)) << "p = " << p;
    }
    EXPECT_EQ(norminv(0.5, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(norminv(0.025, 2.0), 2.0 * norminv(0.025, 1.0));
    EXPECT_EQ(norminv(0.0, 1.0), -INFINITY);
    EXPECT_TRUE(std::isnan(norminv(-0.1, 1.0)));
}

struct ShockCase {
    const char* name;
    double mlb, mub, mean, stdev;
};

class TruncatedShock : public borrower_test::BorrowerKernelTest, public ::testing::WithParamInterface<ShockCase> {};

// F(m) = u: the truncated distribution function at the drawn shock is the
// uniform number, at the centre and deep in either tail.
TEST_P(TruncatedShock, DrawIsTheQuantileOfItsUniform)
{
    const ShockCase& k = GetParam();
    borrower_test::set_shock(mc, k.mlb, k.mub, k.mean, k.stdev);
    const double lo = lower_tail((k.mlb - k.mean) / k.stdev);
    const double hi = lower_tail((k.mub - k.mean) / k.stdev);
    double last = -INFINITY;
    for (double u : {0x1p-53, 1e-12, 1e-6, 0.01, 0.3, 0.5, 0.7, 0.99, 1 - 1e-6, 1 - 1e-12, 1 - 0x1p-53}) {
        const double m = truncated_m_shock(ref(), u);
        EXPECT_GE(m, k.mlb);
        EXPECT_LE(m, k.mub);
        EXPECT_GE(m, last);
        last = m;
        // Compare in the tail where the probability is small; a support
        // above the mean has only the upper tail to measure it accurately.
        const double below = (lower_tail((m - k.mean) / k.stdev) - lo) / (hi - lo);
        const double above = (lower_tail(-(m - k.mean) / k.stdev) - lower_tail(-(k.mub - k.mean) / k.stdev)) /
                             (lower_tail(-(k.mlb - k.mean) / k.stdev) - lower_tail(-(k.mub - k.mean) / k.stdev));
        if (u < 0.5 && k.mlb < k.mean)
            EXPECT_NEAR(below, u, 1e-12 * u + 1e-15) << "u = " << u;
        else
            EXPECT_NEAR(above, 1 - u, 1e-12 * (1 - u) + 1e-15) << "u = " << u;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Supports, TruncatedShock,
    ::testing::Values(ShockCase{"two_deviations_each_side", -0.006, 0.006, 0.0, 0.003},
                      ShockCase{"no_lower_truncation", -INFINITY, 0.006, 0.0, 0.003},
                      ShockCase{"upper_tail_only", 0.01, 0.02, 0.0, 0.003},
                      ShockCase{"off_centre_mean", -0.006, 0.006, 0.002, 0.001}),
    [](const ::testing::TestParamInfo<ShockCase>& info) { return std::string(info.param.name); });

TEST(UniformOpen, StaysInsideTheUnitIntervalSymmetrically)
{
    EXPECT_EQ(uniform_open(0), 0x1p-53);
    EXPECT_EQ(uniform_open(~uint64_t{0}), 1.0 - 0x1p-53);
    EXPECT_EQ(1.0 - uniform_open(12345ull << 12), uniform_open(~(12345ull << 12)));
}

// A small solved model and the paths of it.
class SimulatedPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testmex::Array s = fixtures::small_struct();
        std::string failure;
        ASSERT_EQ(SolveFromView(ViewOfStruct(s.get()), 0, 0, solution_, failure), SolveOutcome::Solved);
        view_ = ViewOfSolution(solution_);
    }

    struct Paths {
        std::vector<double> d[11];
        std::vector<uint8_t> f[3];
    };

    static Paths simulate(const PathOptions& o)
    {
        Paths p;
        const size_t count = static_cast<size_t>(o.periods) * static_cast<size_t>(o.paths);
        for (auto& v : p.d) v.assign(count, -7.0);
        for (auto& v : p.f) v.assign(count, 7);
        const PathRecord r{p.d[0].data(), p.d[1].data(), p.d[2].data(), p.d[3].data(),  p.d[4].data(),
                           p.d[5].data(), p.d[6].data(), p.d[7].data(), p.d[8].data(),  p.d[9].data(),
                           p.d[10].data(), p.f[0].data(), p.f[1].data(), p.f[2].data()};
        EXPECT_EQ(SimulatePaths(solution_.parms, view_, o, 0, r), 0);
        return p;
    }

    static PathOptions options(int paths, int64_t first_path)
    {
        PathOptions o;
        o.periods = 60;
        o.paths = paths;
        o.burn_in = 5;
        o.seed = 12345;
        o.first_path = first_path;
        o.iy.assign(static_cast<size_t>(paths), 2);
        o.impr.assign(static_cast<size_t>(paths), 1);
        o.ib.assign(static_cast<size_t>(paths), 0);
        o.in_default.assign(static_cast<size_t>(paths), 0);
        for (int p = 0; p < paths; p += 3) o.in_default[static_cast<size_t>(p)] = 1;
        return o;
    }

    static bool same_bits(const Paths& a, const Paths& b, size_t from_a, size_t count)
    {
        for (int k = 0; k < 11; ++k)
            if (std::memcmp(a.d[k].data() + from_a, b.d[k].data(), count * sizeof(double)) != 0) return false;
        for (int k = 0; k < 3; ++k)
            if (std::memcmp(a.f[k].data() + from_a, b.f[k].data(), count) != 0) return false;
        return true;
    }

    static Solution solution_;
    static SolutionView view_;
};

Solution SimulatedPaths::solution_;
SolutionView SimulatedPaths::view_;

TEST_F(SimulatedPaths, SameBitsOnOneAndOnManyThreads)
{
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const Paths one = simulate(options(64, 0));
    omp_set_num_threads(4);
    const Paths many = simulate(options(64, 0));
    omp_set_num_threads(threads);
    EXPECT_TRUE(same_bits(one, many, 0, one.d[0].size()));
}

TEST_F(SimulatedPaths, APathRegeneratesAlone)
{
    const Paths all = simulate(options(9, 0));
    PathOptions o = options(9, 0);
    const PathOptions alone_options = [&] {
        PathOptions a = options(1, 7);
        a.in_default[0] = o.in_default[7];
        return a;
    }();
    const Paths alone = simulate(alone_options);
    EXPECT_TRUE(same_bits(all, alone, 7 * 60, 60));
    // Another seed gives other paths.
    o.seed = 12346;
    EXPECT_FALSE(same_bits(simulate(o), all, 0, all.d[0].size()));
}

// The periods of a path run in blocks that depend on how many paths share
// them: a path of 100,000 periods among five runs in two blocks, alone in one,
// and gives the same bits either way.
TEST_F(SimulatedPaths, BlocksOfPeriodsLeaveNoMarkOnAPath)
{
    PathOptions many = options(5, 0);
    many.periods = 100000;
    PathOptions one = options(1, 3);
    one.periods = many.periods;
    one.in_default[0] = many.in_default[3];
    const Paths all = simulate(many);
    EXPECT_TRUE(same_bits(all, simulate(one), 3 * static_cast<size_t>(many.periods), many.periods));
}

// A request to stop ends a simulation and a policy between two blocks, with
// nothing printed, and leaves the request open for the entry to report.
TEST_F(SimulatedPaths, StopBetweenBlocksWhenAsked)
{
    PathOptions o = options(4, 0);
    o.periods = 200000;  // four blocks of periods
    Paths p;
    for (auto& v : p.d) v.assign(static_cast<size_t>(o.periods) * 4, 0.0);
    for (auto& v : p.f) v.assign(static_cast<size_t>(o.periods) * 4, 0);
    const PathRecord r{p.d[0].data(), p.d[1].data(), p.d[2].data(), p.d[3].data(),  p.d[4].data(),
                       p.d[5].data(), p.d[6].data(), p.d[7].data(), p.d[8].data(),  p.d[9].data(),
                       p.d[10].data(), p.f[0].data(), p.f[1].data(), p.f[2].data()};
    // The partition asks once per launch of its two, then each block once.
    testmex::interrupt_at_check(4);
    EXPECT_EQ(SimulatePaths(solution_.parms, view_, o, 0, r), 1);
    EXPECT_TRUE(testmex::interrupt_pending());
    EXPECT_EQ(testmex::interrupt_checks(), 4);
    EXPECT_EQ(p.d[0][static_cast<size_t>(o.periods) - 1], 0.0);  // the last block was not run
    testmex::interrupt_at_check(1);
    Partition part;
    EXPECT_EQ(ComputePartition(solution_.parms, view_, 0, part), 1);
    EXPECT_EQ(testmex::interrupt_checks(), 1);
    testmex::interrupt_at_check(0);
}

// With a consumption floor above every output the borrower defaults in every
// state: the policy has no repaid interval (an empty list that is copied as
// no copy at all, which the sanitizer lane checks) and every simulated period
// is spent in default.
TEST(EveryStateDefaults, TheEmptyPolicyIsCopiedAndEveryPathStaysInDefault)
{
    testmex::Array s = fixtures::small_struct();
    fixtures::set_scalar(s, "clb", 5);
    Solution solution;
    std::string failure;
    ASSERT_EQ(SolveFromView(ViewOfStruct(s.get()), 0, 0, solution, failure), SolveOutcome::Solved);
    const SolutionView view = ViewOfSolution(solution);
    Partition part;
    ASSERT_EQ(ComputePartition(solution.parms, view, 0, part), 0);
    EXPECT_TRUE(part.intervals.empty());
    for (double d : part.def_prob) EXPECT_EQ(d, 1.0);

    PathOptions o;
    o.periods = 20;
    o.paths = 3;
    o.iy.assign(3, 2);
    o.impr.assign(3, 0);
    o.ib.assign(3, 0);
    o.in_default.assign(3, 0);
    std::vector<double> d[11];
    std::vector<uint8_t> f[3];
    for (auto& v : d) v.assign(60, -7.0);
    for (auto& v : f) v.assign(60, 7);
    const PathRecord r{d[0].data(), d[1].data(), d[2].data(), d[3].data(), d[4].data(), d[5].data(), d[6].data(),
                       d[7].data(), d[8].data(), d[9].data(), d[10].data(), f[0].data(), f[1].data(), f[2].data()};
    ASSERT_EQ(SimulatePaths(solution.parms, view, o, 0, r), 0);
    for (uint8_t in_default : f[0]) EXPECT_EQ(in_default, 1);
    for (double choice : d[3]) EXPECT_EQ(choice, 0.0);  // ib_next: no debt chosen
}

}  // namespace
