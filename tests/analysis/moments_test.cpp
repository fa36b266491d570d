// The moments of a solved model on small fixtures built by hand, against
// their definitions evaluated another way: centred means over the states and
// a fine Simpson rule within each interval of the m shock for the exact
// moments, the pooled periods of the paths and the jackknife's explicit
// leave-one-out for the moments of paths; and the refusals of paths that
// cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/moments.h"
#include "model/shared_formulas.h"
#include "solver/kernels/reported_quantities.h"

namespace {

// The bounds lie 2.17 standard deviations below the mean and 1.83 above it. About 5% of the normal
// mass falls outside, so a formula that forgets to divide by the truncated mass, or that assumes
// symmetry, gives visibly wrong numbers.
constexpr double kMean = 0.0005, kSd = 0.003, kLow = -0.006, kHigh = 0.006;

// The normal distribution function before truncation. Differences of it must still be divided by
// `msd_mmass` to become probabilities of the shock.
double Phi(double m) { return 0.5 * std::erfc(-(m - kMean) / kSd / std::sqrt(2.0)); }

// An unknown name records a failure but does not stop the test: index 0 is returned so that the
// lookup stays within the array, and the comparison that follows is then about another moment.
size_t index_of(const char* name)
{
    for (size_t k = 0; k < kMoments; ++k)
        if (std::string(kMomentNames[k]) == name) return k;
    ADD_FAILURE() << "no moment " << name;
    return 0;
}

// The tolerance scales with the expected value, so an expected value of zero would demand exact
// equality.
void expect_relative(double value, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(value, expected, tolerance * std::fabs(expected)) << what;
}

// Three debt points, two TFP points, one mpr point; each state defaults
// below its threshold and holds one or two choices above it.
struct ExactFixture {
    Parms parms;
    Partition part;
    StationaryDistribution dist;
    std::vector<double> qH, qL;
    SolutionView solution;

    // States are numbered with debt running fastest: s % 3 is the debt point and s / 3 the TFP
    // point.
    ExactFixture()
    {
        parms.gridsize_b = 3;
        parms.gridsize_mpr = 1;
        parms.gridsize_tfp = 2;
        FillDebtGrid(parms.grid_b, 1.0, 3);
        parms.grid_y_nd = {0.9, 1.1};
        parms.msd_mmean = kMean;
        parms.msd_mstd = kSd;
        parms.msd_mlb = kLow;
        parms.msd_mub = kHigh;
        parms.msd_mmass = MShockMass(kLow, kHigh, kMean, kSd);
        parms.debt_m = 0.05;
        parms.debt_z = 0.03;
        parms.r = 0.01;
        // Per state: threshold, switch point (above the top: one interval),
        // the two choices and the cash of each.
        struct State {
            double threshold, switch_at;
            int upper, lower;
            double cash_upper, cash_lower;
        };
        // The cases are chosen to differ. States 0 and 3 have their threshold at the lower bound
        // and never default; states 2 and 4 switch at the upper bound and keep a single interval;
        // state 1 has two intervals with the same choice and cash, which must add up as one would.
        const State states[] = {{-0.006, 0.001, 1, 2, 0.80, 0.83},  {-0.004, 0.003, 2, 2, 0.75, 0.75},
                                {0.002, 0.006, 0, 0, 0.60, 0.60},   {-0.006, -0.002, 2, 1, 1.02, 1.05},
                                {-0.005, 0.006, 1, 1, 0.98, 0.98},  {-0.001, 0.004, 0, 1, 0.90, 0.94}};
        // `offsets` has one entry more than there are states: state s owns the intervals from
        // offsets[s] up to, not including, offsets[s + 1]. Here it becomes 0, 2, 4, 5, 7, 8, 10.
        part.offsets.push_back(0);
        for (const State& s : states) {
            // The mass stored is that of the untruncated normal, whereas `def_prob` below is
            // already divided by `msd_mmass`. Readers of the partition have to divide the first
            // and not the second.
            auto add = [&](double lo, double hi, int choice, double cash) {
                part.intervals.push_back(RepaidInterval{lo, hi, Phi(hi) - Phi(lo), cash, choice});
            };
            if (s.switch_at < kHigh) {
                // Intervals go in from the top of the shock downwards, so the choice made at high
                // m comes first.
                add(s.switch_at, kHigh, s.upper, s.cash_upper);
                add(s.threshold, s.switch_at, s.lower, s.cash_lower);
            } else {
                add(s.threshold, kHigh, s.upper, s.cash_upper);
            }
            part.offsets.push_back(static_cast<int64_t>(part.intervals.size()));
            part.def_prob.push_back((Phi(s.threshold) - Phi(kLow)) / parms.msd_mmass);
            part.def_thresh.push_back(s.threshold);
        }
        // Any distribution will do for the arithmetic; state 2 carries none.
        dist.good = {0.2, 0.15, 0.0, 0.25, 0.1, 0.1};
        // The two vectors sum to 0.8 and 0.2, so together they are one distribution over both
        // standings.
        dist.in_default = {0.05, 0.04, 0.06, 0.02, 0.02, 0.01};
        // Prices that differ by state, so that a wrong state shows.
        qH = {1.10, 0.95, 0.70, 1.20, 1.05, 0.90};
        qL = {1.09, 0.93, 0.66, 1.195, 1.04, 0.88};
        // The view points into this object's own vectors. A copied fixture would still point at
        // the original's prices, so it must be used where it was built.
        solution.qH_ND = qH.data();
        solution.qL_ND = qL.data();
    }
};

// E[f(m)] of the normal density of m on [lo, hi], by Simpson's rule.
double conditional(double lo, double hi, const std::function<double(double)>& f)
{
    // Simpson's rule needs an even number of steps for the weights 1, 4, 2, ..., 4, 1 to close
    // properly.
    const int n = 4000;
    const double h = (hi - lo) / n;
    double num = 0.0, den = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double m = lo + i * h;
        const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        const double density = weight * std::exp(-0.5 * std::pow((m - kMean) / kSd, 2));
        num += density * f(m);
        den += density;
    }
    // The step, the factor 1/3 and the constant of the normal density are common to both sums and
    // cancel. This makes the result a mean given that m lies in the interval, with no need for the
    // interval's mass.
    return num / den;
}

// Recomputes each moment from the fixture in three stages: the masses of default and access, a
// list of weighted atoms for the repaid intervals, and expectations over these atoms by
// quadrature. Means are subtracted before squaring, so the reference does not lose digits to
// cancellation.
TEST(ExactMoments, AreTheDefinitionsUnderTheDistributionAndTheShock)
{
    const ExactFixture fx;
    Moments mom;
    ExactMoments(fx.parms, fx.solution, fx.part, fx.dist, mom);

    // Each repaid interval of a state with mass: its weight, output, debt,
    // cash and the prices of its choice.
    struct Atom {
        double w, y, debt, issued, lo, hi, cash, qH, qL;
    };
    std::vector<Atom> atoms;
    double weight = 0.0, p_default = 0.0, in_default = 0.0, access = 0.0;
    // `p_default` is the mass that defaults this period, `in_default` the mass already there and
    // `access` all of good standing, 0.8 here. `weight` ends up as access less p_default, since a
    // state's repaid intervals cover what its default probability leaves.
    for (size_t s = 0; s < 6; ++s) {
        p_default += fx.dist.good[s] * fx.part.def_prob[s];
        in_default += fx.dist.in_default[s];
        access += fx.dist.good[s];
        for (int64_t i = fx.part.offsets[s]; i < fx.part.offsets[s + 1]; ++i) {
            const RepaidInterval& r = fx.part.intervals[static_cast<size_t>(i)];
            // Prices are read at the debt chosen for next period and the present TFP point. For
            // state 3 with choice 2 this is index 5, a price of 0.90, and not the 1.20 of state 3
            // itself.
            const size_t at = (s / 3) * 3 + static_cast<size_t>(r.choice);
            const Atom a{fx.dist.good[s] * r.mass / fx.parms.msd_mmass,
                         fx.parms.grid_y_nd[s / 3],
                         fx.parms.grid_b[s % 3],
                         fx.parms.grid_b[static_cast<size_t>(r.choice)],
                         r.lo,
                         r.hi,
                         r.cash,
                         fx.qH[at],
                         fx.qL[at]};
            // State 2 has no mass. Leaving its atom out changes no sum and saves its quadrature.
            if (a.w > 0) atoms.push_back(a);
            weight += a.w;
        }
    }
    // E[g] over good standing, g a function of the atom and m.
    auto E = [&](const std::function<double(const Atom&, double)>& g) {
        // The conditional means of the intervals, averaged with the intervals' weights. Dividing
        // by `weight` makes this an expectation over the periods that repay, not over the whole
        // distribution.
        double sum = 0.0;
        for (const Atom& a : atoms) sum += a.w * conditional(a.lo, a.hi, [&](double m) { return g(a, m); });
        return sum / weight;
    };
    auto spread = [&](const Atom& a) {
        return annual_spread_bp(a.qH, fx.parms.debt_m, fx.parms.debt_z, fx.parms.r);
    };
    auto log_y = [](const Atom& a, double) { return std::log(a.y); };
    // Consumption is cash plus the shock, so it varies within an interval. Together with the trade
    // balance it is the reason for integrating over m; the other quantities are constant on an
    // atom.
    auto log_c = [](const Atom& a, double m) { return std::log(a.cash + m); };
    auto tb = [](const Atom& a, double m) { return (a.y - a.cash - m) / a.y; };
    auto sp = [&](const Atom& a, double) { return spread(a); };
    // The mean is found once, here, and carried by value; inside the returned function it would be
    // integrated again at every node. `f` is copied too, because the argument may be a temporary
    // made from a lambda, gone by the time the result is called.
    auto centred = [&](const std::function<double(const Atom&, double)>& f) {
        const double mean = E(f);
        return [f, mean](const Atom& a, double m) { return f(a, m) - mean; };
    };
    auto cov = [&](const std::function<double(const Atom&, double)>& f,
                   const std::function<double(const Atom&, double)>& g) {
        const auto cf = centred(f), cg = centred(g);
        return E([&](const Atom& a, double m) { return cf(a, m) * cg(a, m); });
    };
    const double sd_ly = std::sqrt(cov(log_y, log_y));

    // Those who default this period count as in default this period. In a stationary distribution
    // the stock divided by the inflow is the mean length of a spell, so share / p_default is in
    // quarters and a further division by 4 gives years.
    const double share = in_default + p_default;
    expect_relative(mom.value[index_of("share_default")], share, 1e-14, "share_default");
    expect_relative(mom.value[index_of("defaults_per_year")], 4 * p_default, 1e-14, "defaults_per_year");
    expect_relative(mom.value[index_of("defaults_per_year_access")], 4 * p_default / access, 1e-14,
                    "defaults_per_year_access");
    expect_relative(mom.value[index_of("default_spell_years")], share / p_default / 4, 1e-14, "default_spell_years");
    expect_relative(mom.value[index_of("mean_debt_output")],
                    E([](const Atom& a, double) { return a.debt / (4 * a.y); }), 1e-12, "mean_debt_output");
    expect_relative(mom.value[index_of("mean_debt_output_market")],
                    E([](const Atom& a, double) { return a.qH * a.issued / (4 * a.y); }), 1e-12,
                    "mean_debt_output_market");
    expect_relative(mom.value[index_of("spread_mean_bp")], E(sp), 1e-12, "spread_mean_bp");
    expect_relative(mom.value[index_of("spread_std_bp")], std::sqrt(cov(sp, sp)), 1e-10, "spread_std_bp");
    // The tolerances follow the arithmetic: 1e-14 for plain sums, 1e-9 where a variance of
    // consumption or of the trade balance goes through the quadrature.
    expect_relative(mom.value[index_of("consumption_vol_rel")], std::sqrt(cov(log_c, log_c)) / sd_ly, 1e-9,
                    "consumption_vol_rel");
    expect_relative(mom.value[index_of("corr_spread_output")], cov(sp, log_y) / (std::sqrt(cov(sp, sp)) * sd_ly),
                    1e-10, "corr_spread_output");
    expect_relative(mom.value[index_of("corr_tb_output")], cov(tb, log_y) / (std::sqrt(cov(tb, tb)) * sd_ly), 1e-9,
                    "corr_tb_output");
    expect_relative(mom.value[index_of("liquidity_discount")],
                    E([](const Atom& a, double) { return 1 - a.qL / a.qH; }), 1e-12, "liquidity_discount");
    // These moments are integrals, not samples: no sampling error, and a number of periods that is
    // infinite.
    for (double se : mom.se) EXPECT_EQ(se, 0.0);
    EXPECT_FALSE(mom.from_paths);
    EXPECT_EQ(mom.periods, INFINITY);
}

// Paths as a host holds them: column-major periods x paths.
struct PathsFixture {
    size_t periods, paths;
    std::vector<uint8_t> in_default, default_event, reentry_event;
    std::vector<double> output, debt, ib_next, consumption, qH, qL, spread_bp;

    // The pointers are borrowed, so the fixture must outlive the view and must not grow while the
    // view is in use.
    PathsView view() const
    {
        return PathsView{periods,      paths,           in_default.data(),  default_event.data(),
                         reentry_event.data(), output.data(), debt.data(), ib_next.data(),
                         consumption.data(), qH.data(),   qL.data(),          spread_bp.data()};
    }
    // The same paths without path q.
    PathsFixture without(size_t q) const
    {
        // Copying path by path keeps the column-major layout; the series start empty and grow in
        // the order in which they are read.
        PathsFixture f{periods, paths - 1};
        for (size_t p = 0; p < paths; ++p) {
            if (p == q) continue;
            for (size_t t = 0; t < periods; ++t) {
                const size_t at = p * periods + t;
                f.in_default.push_back(in_default[at]);
                f.default_event.push_back(default_event[at]);
                f.reentry_event.push_back(reentry_event[at]);
                f.output.push_back(output[at]);
                f.debt.push_back(debt[at]);
                f.ib_next.push_back(ib_next[at]);
                f.consumption.push_back(consumption[at]);
                f.qH.push_back(qH[at]);
                f.qL.push_back(qL[at]);
                f.spread_bp.push_back(spread_bp[at]);
            }
        }
        return f;
    }
};

constexpr int kPathsDebtPoints = 15;

// The record the moments of paths read: the debt grid of the fixture.
Parms paths_parms()
{
    Parms p;
    p.gridsize_b = kPathsDebtPoints;
    FillDebtGrid(p.grid_b, 0.7, kPathsDebtPoints);
    return p;
}

// Four paths of five periods: defaults, spells in default, re-entry.
PathsFixture four_paths()
{
    // Seven of the 20 periods are in default, with three default events. Path 2 never defaults,
    // and path 3 starts in default without an event of its own, so counting events and counting
    // periods in default give different answers.
    PathsFixture f{5, 4};
    f.in_default =    {0, 0, 1, 1, 0,  0, 0, 0, 0, 0,  1, 1, 0, 0, 1,  0, 0, 0, 1, 1};
    f.default_event = {0, 0, 1, 0, 0,  0, 0, 0, 0, 0,  0, 0, 0, 0, 1,  0, 0, 0, 1, 0};
    f.reentry_event = {0, 0, 0, 0, 1,  0, 0, 0, 0, 0,  0, 0, 1, 0, 0,  0, 0, 0, 0, 0};
    // In the periods in default consumption equals output, and in the others it mostly differs.
    // Including periods in default would therefore shift the trade balance and the volatilities.
    f.output = {1.02, 0.98, 0.85, 0.88, 1.00,  1.05, 1.08, 1.01, 0.97, 0.95,
                0.86, 0.90, 1.03, 1.06, 0.84,  0.99, 0.96, 0.93, 0.80, 0.83};
    f.debt = {0.2, 0.4, 0.5, 0.5, 0.3,  0.1, 0.3, 0.45, 0.6, 0.7,  0.6, 0.6, 0.36, 0.5, 0.65,
              0.0, 0.25, 0.5, 0.7, 0.7};
    // Debt points of a grid of kPathsDebtPoints from 0 to 0.7, 0 in default.
    f.ib_next = {9, 11, 0, 0, 7,  7, 10, 13, 15, 14,  0, 0, 11, 14, 0,  6, 11, 15, 0, 0};
    f.consumption = {1.01, 0.95, 0.85, 0.88, 1.02,  1.00, 1.06, 0.99, 0.97, 0.96,
                     0.86, 0.90, 1.01, 1.03, 0.84,  1.01, 0.95, 0.92, 0.80, 0.83};
    f.qH = {1.1, 1.0, NAN, NAN, 1.05,  1.15, 1.08, 0.98, 0.9, 0.85,  NAN, NAN, 1.02, 0.95, NAN,
            1.2, 1.05, 0.9, NAN, NAN};
    // The constant 0.001 makes the discount 0.01 + 0.001 / q, which is 0.011 at q = 1 and changes
    // with the price. A purely proportional qL would have the same discount in every period, and
    // the jackknife test would find no standard error to check.
    for (double q : f.qH) f.qL.push_back(std::isnan(q) ? NAN : q * 0.99 - 0.001);
    for (double q : f.qH) f.spread_bp.push_back(std::isnan(q) ? NAN : annual_spread_bp(q, 0.05, 0.03, 0.01));
    return f;
}

// The moments of the pooled good-standing periods, by centred sums.
std::vector<double> pooled_moments(const PathsFixture& f)
{
    const Parms parms = paths_parms();
    std::vector<double> y, c, d, market, sp, disc;
    double periods = 0, in_default = 0, defaults = 0;
    for (size_t at = 0; at < f.periods * f.paths; ++at) {
        ++periods;
        // Events are counted before periods in default are skipped, because the period of a
        // default is itself flagged as in default.
        defaults += f.default_event[at];
        if (f.in_default[at]) {
            ++in_default;
            continue;
        }
        y.push_back(f.output[at]);
        c.push_back(f.consumption[at]);
        d.push_back(f.debt[at] / (4 * f.output[at]));
        // `ib_next` holds debt points counted from 1, as a double. The zeros of the periods in
        // default never reach this line; less 1 they would be no index at all.
        market.push_back(f.qH[at] * parms.grid_b[static_cast<size_t>(f.ib_next[at]) - 1] / (4 * f.output[at]));
        sp.push_back(f.spread_bp[at]);
        disc.push_back(1 - f.qL[at] / f.qH[at]);
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / static_cast<double>(v.size());
    };
    auto map = [](const std::vector<double>& a, const std::vector<double>& b, double (*g)(double, double)) {
        std::vector<double> out;
        for (size_t i = 0; i < a.size(); ++i) out.push_back(g(a[i], b[i]));
        return out;
    };
    // Divides by the number of periods, not by one less. The choice cancels in the correlations
    // and the relative volatility but shows in the standard deviation of the spread.
    auto cov = [&](const std::vector<double>& a, const std::vector<double>& b) {
        const double ma = mean(a), mb = mean(b);
        double s = 0;
        for (size_t i = 0; i < a.size(); ++i) s += (a[i] - ma) * (b[i] - mb);
        return s / static_cast<double>(a.size());
    };
    const std::vector<double> ly = map(y, y, [](double a, double) { return std::log(a); });
    const std::vector<double> lc = map(c, c, [](double a, double) { return std::log(a); });
    const std::vector<double> tb = map(y, c, [](double a, double b) { return (a - b) / a; });
    // The order has to be that of `kMomentNames`, since the caller compares by position. With the
    // four paths the first entries are 7 / 20 = 0.35, 4 * 3 / 20 = 0.6, 4 * 3 / (20 - 7 + 3) =
    // 0.75 and 7 / 3 / 4 = 0.583: the third divides by the periods that began with access, which
    // include those of the defaults.
    return {in_default / periods,
            4 * defaults / periods,
            4 * defaults / (periods - in_default + defaults),
            in_default / defaults / 4,
            mean(d),
            mean(market),
            mean(sp),
            std::sqrt(cov(sp, sp)),
            std::sqrt(cov(lc, lc) / cov(ly, ly)),
            cov(sp, ly) / std::sqrt(cov(sp, sp) * cov(ly, ly)),
            cov(tb, ly) / std::sqrt(cov(tb, tb) * cov(ly, ly)),
            mean(disc)};
}

TEST(ExactMoments, ReportTheMassAtTheEdgesOfTheGridsAndWarnAboveOnePercent)
{
    ExactFixture fx;
    // These two values serve only to be quoted by the warning as the present settings.
    fx.parms.bmax = 1.0;
    fx.parms.width_std_tfp = 3.0;
    fx.dist.good = {0.3, 0.15, 0.0, 0.15, 0.1, 0.1};  // the low TFP point heavier than the high one
    Moments mom;
    ExactMoments(fx.parms, fx.solution, fx.part, fx.dist, mom);
    // The top debt point is states 2 and 5, in either standing; the TFP
    // points are states 0-2 and 3-5.
    EXPECT_NEAR(mom.edge_mass[0], 0.0 + 0.06 + 0.1 + 0.01, 1e-15);
    // With two TFP points every state is at one edge or the other, so these two masses sum to one:
    // 0.60 and 0.40.
    EXPECT_NEAR(mom.edge_mass[1], 0.3 + 0.15 + 0.0 + 0.05 + 0.04 + 0.06, 1e-15);
    EXPECT_NEAR(mom.edge_mass[2], 0.15 + 0.1 + 0.1 + 0.02 + 0.02 + 0.01, 1e-15);
    const std::string text = EdgeMassWarning(fx.parms, mom);
    for (const char* part : {"17.00% of the stationary mass is at the top debt point: the debt grid binds; raise bmax "
                             "(now 1).",
                             " 60.00% of the stationary mass is at the lowest TFP point: the TFP grid is too narrow "
                             "or too coarse (width_std_tfp, now 3; gridsize_tfp, now 2).",
                             " 40.00% of the stationary mass is at the highest TFP point",
                             " Above 1% at an edge, the moments describe the grid, not the model."})
        EXPECT_NE(text.find(part), std::string::npos) << part << " not in: " << text;

    // 1% itself is no warning, nor are the NaN masses of moments from paths.
    mom.edge_mass = {0.01, 0.0, 0.0099};
    EXPECT_EQ(EdgeMassWarning(fx.parms, mom), "");
    mom.edge_mass = {0.0, 0.0, 0.0101};
    // rfind from position 0 tests that the text begins with this sentence, so the debt grid and
    // the lowest TFP point, both without mass here, are not mentioned before it.
    EXPECT_EQ(EdgeMassWarning(fx.parms, mom).rfind("1.01% of the stationary mass is at the highest TFP point", 0), 0u);
    // A fresh record holds NaN masses, and a NaN is never above the limit.
    EXPECT_EQ(EdgeMassWarning(fx.parms, Moments{}), "");
}

TEST(PathMoments, PoolThePeriodsAndJackknifeOverPaths)
{
    const PathsFixture f = four_paths();
    Moments mom;
    // Values left from an earlier use must be replaced by NaN, or a later warning would rest on
    // the edges of another solution.
    mom.edge_mass.fill(0.5);  // a record used before
    ASSERT_EQ(PathMoments(paths_parms(), f.view(), mom), 0);
    const std::vector<double> expected = pooled_moments(f);
    for (size_t k = 0; k < kMoments; ++k) expect_relative(mom.value[k], expected[k], 1e-12, kMomentNames[k]);
    EXPECT_TRUE(mom.from_paths);
    EXPECT_EQ(mom.periods, 20.0);
    for (double mass : mom.edge_mass) EXPECT_TRUE(std::isnan(mass)) << "paths do not read the grid points";

    // The standard error from the moments of the paths without each path,
    // each found by a call of its own.
    const double P = static_cast<double>(f.paths);
    // Leaves out whole paths, not periods, since the periods of one path depend on each other.
    std::vector<std::vector<double>> left_out;
    for (size_t q = 0; q < f.paths; ++q) {
        const PathsFixture rest = f.without(q);
        Moments m;
        ASSERT_EQ(PathMoments(paths_parms(), rest.view(), m), 0);
        left_out.emplace_back(m.value.begin(), m.value.end());
    }
    for (size_t k = 0; k < kMoments; ++k) {
        double mean = 0, squares = 0;
        for (const auto& e : left_out) mean += e[k] / P;
        for (const auto& e : left_out) squares += (e[k] - mean) * (e[k] - mean);
        // The jackknife's formula, with deviations taken from the mean of the left-out estimates.
        // For four paths the factor is 3/4.
        const double se = std::sqrt((P - 1) / P * squares);
        // A zero here would mean that the fixture does not move this moment, and the comparison
        // below would then prove little.
        EXPECT_GT(se, 0.0) << kMomentNames[k];
        expect_relative(mom.se[k], se, 1e-9, kMomentNames[k]);
    }
}

TEST(PathMoments, OnePathHasNoStandardError)
{
    // Each call drops the second of the paths that remain, so path 1 is left, with two of its five
    // periods in default. Leaving out the only path leaves nothing to estimate from, hence the NaN
    // standard errors.
    const PathsFixture f = four_paths().without(1).without(1).without(1);
    Moments mom;
    ASSERT_EQ(PathMoments(paths_parms(), f.view(), mom), 0);
    expect_relative(mom.value[index_of("share_default")], 0.4, 1e-15, "share_default");
    for (size_t k = 0; k < kMoments; ++k) EXPECT_TRUE(std::isnan(mom.se[k])) << kMomentNames[k];
}

// Fields as a host holds them: all present, three flags and seven reals of
// 5 x 4.
std::array<PathsField, kPathsFields> fields_of(const PathsFixture& f)
{
    std::array<PathsField, kPathsFields> fields;
    // The order must be that of `kPathsFieldNames`, flags first, because fields are recognised by
    // position alone.
    const void* data[] = {f.in_default.data(), f.default_event.data(), f.reentry_event.data(),
                          f.output.data(),     f.debt.data(),          f.ib_next.data(),
                          f.consumption.data(), f.qH.data(),           f.qL.data(),
                          f.spread_bp.data()};
    for (size_t k = 0; k < fields.size(); ++k)
        fields[k] = PathsField{k < kPathsFlagFields ? PathsField::Kind::Flags : PathsField::Kind::Reals, 2, f.periods,
                               f.paths, data[k]};
    return fields;
}

TEST(ReadPaths, ViewsTheFieldsOfSimulatedPaths)
{
    const PathsFixture f = four_paths();
    PathsView view;
    std::string message;
    ASSERT_EQ(ReadPaths(fields_of(f), kPathsDebtPoints, view, message), 0) << message;
    EXPECT_EQ(view.periods, 5u);
    EXPECT_EQ(view.paths, 4u);
    // Comparing addresses shows that the series are viewed in place and not copied, and that
    // neighbouring fields of the same type are not swapped.
    EXPECT_EQ(view.default_event, f.default_event.data());
    EXPECT_EQ(view.reentry_event, f.reentry_event.data());
    EXPECT_EQ(view.ib_next, f.ib_next.data());
    EXPECT_EQ(view.consumption, f.consumption.data());
    EXPECT_EQ(view.spread_bp, f.spread_bp.data());
}

// The market value of the issue needs a debt point in every good-standing
// period; a default period has none.
TEST(ReadPaths, RefusesAChoiceOffTheDebtGrid)
{
    // One below the grid, one above it, one between two points, and a NaN, which would slip
    // through a test written only as "too small or too large".
    for (double choice : {0.0, 16.0, 2.5, double(NAN)}) {
        PathsFixture f = four_paths();
        // Index 6 is 1 * 5 + 1: the second path and its second period, which the message counts
        // from 1.
        f.ib_next[6] = choice;  // period 2 of path 2, in good standing
        f.ib_next[2] = 99;      // a period in default: not read
        PathsView view;
        std::string message;
        EXPECT_EQ(ReadPaths(fields_of(f), kPathsDebtPoints, view, message), 1);
        char expected[256];
        // The expected text goes through the same format, so a NaN is spelled as the platform
        // prints it.
        std::snprintf(expected, sizeof expected,
                      "Field ib_next of the paths holds %.17g in period 2 of path 2, a good-standing period: "
                      "expected a debt point from 1 to 15.\n",
                      choice);
        EXPECT_EQ(message, expected);
    }
}

// One case of a refusal: the description that replaces one field's own, and the whole message
// expected for it.
struct RefusedPaths {
    const char* name;
    size_t field;  // index into kPathsFieldNames
    PathsField change;
    const char* message;
};

class ReadPathsRefuses : public ::testing::TestWithParam<RefusedPaths> {};

TEST_P(ReadPathsRefuses, NamingTheField)
{
    const RefusedPaths& k = GetParam();
    std::array<PathsField, kPathsFields> fields = fields_of(four_paths());
    const void* data = fields[k.field].data;
    fields[k.field] = k.change;
    fields[k.field].data = data;
    PathsView view;
    std::string message;
    EXPECT_EQ(ReadPaths(fields, kPathsDebtPoints, view, message), 1);
    EXPECT_EQ(message, k.message);
}

using Kind = PathsField::Kind;
// The last case changes in_default itself. Since the other fields are measured against it, the
// message names default_event, the first one that no longer agrees, although that field was left
// as it was.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReadPathsRefuses,
    ::testing::Values(
        RefusedPaths{"absent", 9, {Kind::Absent, 0, 0, 0, nullptr},
                     "The paths have no field spread_bp: pass the result of simulateLiquidityModel.\n"},
        RefusedPaths{"re_entry_as_numbers", 2, {Kind::Reals, 2, 5, 4, nullptr},
                     "Field reentry_event of the paths must be a logical array, as simulateLiquidityModel returns "
                     "it.\n"},
        RefusedPaths{"flags_as_numbers", 1, {Kind::Reals, 2, 5, 4, nullptr},
                     "Field default_event of the paths must be a logical array, as simulateLiquidityModel returns "
                     "it.\n"},
        RefusedPaths{"numbers_as_flags", 3, {Kind::Flags, 2, 5, 4, nullptr},
                     "Field output of the paths must be a real double array, as simulateLiquidityModel returns "
                     "it.\n"},
        RefusedPaths{"another_class", 7, {Kind::Other, 2, 5, 4, nullptr},
                     "Field qH of the paths must be a real double array, as simulateLiquidityModel returns it.\n"},
        RefusedPaths{"three_dimensions", 4, {Kind::Reals, 3, 5, 4, nullptr},
                     "Field debt of the paths must be a matrix of periods x paths.\n"},
        RefusedPaths{"another_size", 6, {Kind::Reals, 2, 5, 3, nullptr},
                     "Field consumption of the paths is 5 x 3, but in_default is 5 x 4.\n"},
        RefusedPaths{"a_flag_of_another_size", 0, {Kind::Flags, 2, 4, 4, nullptr},
                     "Field default_event of the paths is 5 x 4, but in_default is 4 x 4.\n"}),
    [](const ::testing::TestParamInfo<RefusedPaths>& info) { return std::string(info.param.name); });

// All fields shrink together, so their sizes still agree and the refusal is for the lack of
// periods, not for a mismatch.
TEST(ReadPaths, RefusesPathsWithoutAPeriod)
{
    std::array<PathsField, kPathsFields> fields = fields_of(four_paths());
    for (PathsField& f : fields) f.rows = 0;
    PathsView view;
    std::string message;
    EXPECT_EQ(ReadPaths(fields, kPathsDebtPoints, view, message), 1);
    EXPECT_EQ(message, "The paths hold no period.\n");
}

}  // namespace
