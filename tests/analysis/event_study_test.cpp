// The event study of defaults on a small fixture: each event's window cut
// at the ends of its path, spreads left out where none is quoted, the means
// and quantile bands of every series at every offset.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/event_study.h"

namespace {

constexpr size_t kPeriods = 10, kPaths = 2;

// Defaults in periods 2 and 7 of path 1 and period 9 of path 2 (1-based);
// the spread is quoted in good standing only.
struct Events {
    std::vector<uint8_t> in_default, default_event, reentry_event;
    std::vector<double> output, debt, ib_next, consumption, qH, qL, spread_bp;

    Events()
    {
        const size_t n = kPeriods * kPaths;
        in_default = {0, 1, 1, 0, 0, 0, 1, 1, 1, 0,  0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
        default_event.assign(n, 0);
        default_event[1] = default_event[6] = default_event[17] = 1;
        reentry_event.assign(n, 0);
        for (size_t at = 0; at < n; ++at) {
            output.push_back(1.0 - 0.01 * static_cast<double>(at));
            consumption.push_back(output.back() - 0.002 * static_cast<double>(at % 3));
            debt.push_back(0.2 + 0.03 * static_cast<double>(at));
            ib_next.push_back(in_default[at] ? 0 : 1);
            qH.push_back(in_default[at] ? NAN : 1.0);
            qL.push_back(qH.back());
            spread_bp.push_back(in_default[at] ? NAN : 100.0 + 10.0 * static_cast<double>(at));
        }
    }
    PathsView view() const
    {
        return PathsView{kPeriods,         kPaths,        in_default.data(), default_event.data(),
                         reentry_event.data(), output.data(), debt.data(),   ib_next.data(),
                         consumption.data(), qH.data(),     qL.data(),       spread_bp.data()};
    }
};

TEST(EventStudy, AveragesEachSeriesAroundTheDefaults)
{
    const Events f;
    EventStudy ev;
    ASSERT_EQ(ComputeEventStudy(f.view(), 2, ev), 0);
    EXPECT_EQ(ev.events, 3u);
    EXPECT_EQ(ev.offset, (std::vector<double>{-2, -1, 0, 1, 2}));
    // Flat periods of the events at each offset, within their paths: the
    // first event has no period two before it, the last none after it.
    const std::vector<std::vector<size_t>> periods = {{4, 15}, {0, 5, 16}, {1, 6, 17}, {2, 7, 18}, {3, 8, 19}};
    for (size_t s = 0; s < kEventSeries; ++s)
        for (size_t k = 0; k < 5; ++k) {
            std::vector<double> v;
            for (size_t at : periods[k]) {
                const double y = f.output[at];
                const double x[] = {f.spread_bp[at], y, f.debt[at] / (4 * y), f.consumption[at],
                                    (y - f.consumption[at]) / y};
                if (!std::isnan(x[s])) v.push_back(x[s]);
            }
            const EventSeries& e = ev.series[s];
            EXPECT_EQ(e.count[k], static_cast<double>(v.size())) << kEventSeriesNames[s] << " at " << k;
            if (v.empty()) {
                EXPECT_TRUE(std::isnan(e.mean[k]));
                continue;
            }
            double mean = 0;
            for (double x : v) mean += x / static_cast<double>(v.size());
            EXPECT_NEAR(e.mean[k], mean, 1e-12 * std::fabs(mean)) << kEventSeriesNames[s] << " at " << k;
        }
    // The spread: none in the period of default, spent in default by every
    // event; all three in the period before, in good standing.
    EXPECT_EQ(ev.series[0].count[2], 0.0);
    EXPECT_EQ(ev.series[0].count[1], 3.0);
}

TEST(EventStudy, BandsInterpolateBetweenOrderStatistics)
{
    const Events f;
    EventStudy ev;
    ASSERT_EQ(ComputeEventStudy(f.view(), 2, ev), 0);
    // Output in the period of default: 0.99, 0.94 and 0.83.
    const double expected[kEventQuantiles] = {0.841, 0.885, 0.94, 0.965, 0.985};
    for (size_t q = 0; q < kEventQuantiles; ++q)
        EXPECT_NEAR(ev.series[1].quantiles[q * 5 + 2], expected[q], 1e-12) << kEventQuantileLevels[q];
    // Two values: the quantiles run linearly between them.
    const double a = f.output[4], b = f.output[15];
    for (size_t q = 0; q < kEventQuantiles; ++q)
        EXPECT_NEAR(ev.series[1].quantiles[q * 5], b + kEventQuantileLevels[q] * (a - b), 1e-12);
}

TEST(EventStudy, WithoutDefaultsOrWindow)
{
    Events f;
    EventStudy ev;
    ASSERT_EQ(ComputeEventStudy(f.view(), 0, ev), 0);
    EXPECT_EQ(ev.offset, std::vector<double>{0});
    EXPECT_EQ(ev.series[1].count, std::vector<double>{3});
    f.default_event.assign(f.default_event.size(), 0);
    ASSERT_EQ(ComputeEventStudy(f.view(), 3, ev), 0);
    EXPECT_EQ(ev.events, 0u);
    for (const EventSeries& e : ev.series)
        for (size_t k = 0; k < 7; ++k) EXPECT_TRUE(e.count[k] == 0 && std::isnan(e.mean[k]) && std::isnan(e.quantiles[k]));
}

}  // namespace
