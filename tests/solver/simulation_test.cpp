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

}  // namespace
