// DiagnoseCycle on error histories built to show each rule: a repeating
// pattern is found with its smallest period, shrinking errors are no cycle
// however slowly they shrink, converged quantities are ignored, and only the
// last regime's passes count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "solver/convergence.h"

namespace {

// Noise in [-1, 1] that repeats with no period (a linear congruential
// sequence read at pass t).
double noise(size_t t) { return 2.0 * double((t * 2654435761u) % 1000003u) / 1000003.0 - 1.0; }

// `passes` rows; every quantity follows f(pass) scaled by its own factor, so
// that a mix-up of quantities would show.
std::vector<PassErrorRow> history(size_t passes, const std::function<double(size_t)>& f)
{
    std::vector<PassErrorRow> h(passes);
    for (size_t t = 0; t < passes; ++t)
        for (size_t q = 0; q < kQuantities; ++q) h[t][q] = f(t) * static_cast<double>(q + 1);
    return h;
}

PassErrorRow tolerances(double v)
{
    PassErrorRow t;
    t.fill(v);
    return t;
}

TEST(CycleDiagnosis, FindsTheSmallestPeriodOfARepeatingPatternAndNothingElse)
{
    const double three[] = {0.03, 0.01, 0.02};
    const struct {
        const char* what;
        std::vector<PassErrorRow> errors;
        bool found;
        int period;
    } cases[] = {
        {"errors that stand still", history(300, [](size_t) { return 0.02; }), true, 1},
        {"period 3 (which repeats every 6 and 9 passes too)", history(300, [&](size_t t) { return three[t % 3]; }),
         true, 3},
        {"period 2 with noise inside the margin",
         history(300, [](size_t t) { return (t % 2 ? 0.05 : 0.01) * (1 + 1e-4 * noise(t)); }), true, 2},
        {"period 2 with noise beyond the margin",
         history(300, [](size_t t) { return (t % 2 ? 0.05 : 0.01) * (1 + 1e-2 * noise(t)); }), false, 0},
        {"geometric decay", history(300, [](size_t t) { return 0.1 * std::pow(0.97, double(t)); }), false, 0},
        {"very slow decay, 0.9999 per pass",
         history(300, [](size_t t) { return 0.1 * std::pow(0.9999, double(t)); }), false, 0},
        {"decaying oscillation",
         history(300, [](size_t t) { return (t % 2 ? 0.05 : 0.01) * std::pow(0.999, double(t)); }), false, 0},
        {"period 60, beyond the longest period looked for",
         history(300, [](size_t t) { return 0.01 + 0.001 * double(t % 60); }), false, 0},
        {"period 50, the longest", history(300, [](size_t t) { return 0.01 + 0.001 * double(t % 50); }), true, 50},
        {"a NaN in the window", history(300, [](size_t t) { return t == 250 ? NAN : 0.02; }), false, 0},
        {"too few passes for four repetitions of period 3", history(11, [&](size_t t) { return three[t % 3]; }),
         false, 0},
    };
    for (const auto& c : cases) {
        const CycleDiagnosis d = DiagnoseCycle(c.errors, 0, tolerances(1e-6));
        EXPECT_EQ(d.found, c.found) << c.what;
        EXPECT_EQ(d.period, c.period) << c.what;
        EXPECT_EQ(d.window, std::min<int>(static_cast<int>(c.errors.size()), kCycleWindow)) << c.what;
    }
}

TEST(CycleDiagnosis, ReportsTheRangeOfEachQuantityOverOnePeriod)
{
    const double three[] = {0.03, 0.01, 0.02};
    const CycleDiagnosis d =
        DiagnoseCycle(history(100, [&](size_t t) { return three[t % 3]; }), 0, tolerances(1e-6));
    ASSERT_TRUE(d.found);
    for (size_t q = 0; q < kQuantities; ++q) {
        EXPECT_DOUBLE_EQ(d.low[q], 0.01 * double(q + 1)) << q;
        EXPECT_DOUBLE_EQ(d.high[q], 0.03 * double(q + 1)) << q;
    }
}

TEST(CycleDiagnosis, IgnoresConvergedQuantitiesAndNeedsOneThatIsNot)
{
    // Prices cycle with period 2; the value functions sit below their
    // tolerance with noise that repeats nothing.
    std::vector<PassErrorRow> h = history(300, [](size_t t) { return t % 2 ? 0.04 : 0.02; });
    for (size_t t = 0; t < h.size(); ++t) h[t][kCVD] = h[t][kCVND] = 1e-9 * (1.5 + noise(t));
    PassErrorRow tol = tolerances(1e-6);
    CycleDiagnosis d = DiagnoseCycle(h, 0, tol);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.period, 2);

    // Every quantity within its tolerance: converged, no cycle.
    tol.fill(1.0);
    d = DiagnoseCycle(h, 0, tol);
    EXPECT_FALSE(d.found);
    EXPECT_EQ(d.period, 0);
}

TEST(CycleDiagnosis, LooksOnlyAtTheLastRegime)
{
    // A standing pattern in the first regime, shrinking errors in the last.
    std::vector<PassErrorRow> h =
        history(400, [](size_t t) { return t < 300 ? 0.02 : 0.02 * std::pow(0.9, double(t - 299)); });
    EXPECT_FALSE(DiagnoseCycle(h, 300, tolerances(1e-6)).found);
    EXPECT_EQ(DiagnoseCycle(h, 300, tolerances(1e-6)).window, 100);
    EXPECT_FALSE(DiagnoseCycle(h, 0, tolerances(1e-6)).found);

    // The reverse: a cycle that began with the last regime is found even
    // though the window would reach back into the first.
    h = history(260, [](size_t t) { return t < 200 ? 0.5 * std::pow(0.99, double(t)) : (t % 2 ? 0.04 : 0.02); });
    const CycleDiagnosis d = DiagnoseCycle(h, 200, tolerances(1e-6));
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.period, 2);
    EXPECT_EQ(d.window, 60);
    EXPECT_FALSE(DiagnoseCycle(h, 0, tolerances(1e-6)).found);
}

}  // namespace
