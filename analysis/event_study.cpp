/*
 * Reduces recorded paths to statistics by distance from a default. The flat indices of the default
 * events are collected once; then, for each series and offset, the values found at that distance
 * are gathered into one reused buffer and reduced to a count, a mean and quantiles.
 * ComputeEventStudy turns a failed allocation into a return code, after which the study may be
 * partly filled.
 */
#include "analysis/event_study.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/console.h"

const std::array<const char*, kEventSeries> kEventSeriesNames = {"spread_bp", "output", "debt_output",
                                                                 "consumption", "trade_balance"};

const std::array<double, kEventQuantiles> kEventQuantileLevels = {0.05, 0.25, 0.5, 0.75, 0.95};

namespace {

double value_of(const PathsView& p, int series, size_t at)
{
    const double y = p.output[at];
    switch (series) {
    case 0: return p.spread_bp[at];
    case 1: return y;
    case 2: return p.debt[at] / (4.0 * y);
    case 3: return p.consumption[at];
    default: return (y - p.consumption[at]) / y;
    }
}

// The quantile at level q of the sorted values v.
double quantile(const std::vector<double>& v, double q)
{
    // Needs a non-empty v, since size() - 1 would wrap; compute skips empty cells first. Four
    // values at q = 0.25 give h = 0.75, three quarters of the way from v[0] to v[1].
    const double h = static_cast<double>(v.size() - 1) * q;
    const size_t below = static_cast<size_t>(std::floor(h));
    if (below + 1 >= v.size()) return v.back();
    return v[below] + (h - static_cast<double>(below)) * (v[below + 1] - v[below]);
}

int compute(const PathsView& p, int window, EventStudy& out)
{
    const size_t width = static_cast<size_t>(2 * window + 1);
    std::vector<size_t> events;
    for (size_t at = 0; at < p.periods * p.paths; ++at)
        if (p.default_event[at]) events.push_back(at);
    out.window = window;
    out.events = events.size();
    out.offset.resize(width);
    for (size_t k = 0; k < width; ++k) out.offset[k] = static_cast<double>(static_cast<int>(k) - window);

    std::vector<double> values;
    values.reserve(events.size());
    for (int s = 0; s < kEventSeries; ++s) {
        EventSeries& e = out.series[static_cast<size_t>(s)];
        // NaN remains, with a count of 0, at offsets where no event has a value.
        e.mean.assign(width, NAN);
        e.count.assign(width, 0.0);
        e.quantiles.assign(width * kEventQuantiles, NAN);
        for (size_t k = 0; k < width; ++k) {
            const long shift = static_cast<long>(k) - window;
            values.clear();
            for (size_t at : events) {
                // The bounds are tested on the period within the path, not on the flat index: with
                // 100 periods, event 205 shifted by -6 would otherwise read index 199, the end of
                // the previous path.
                const long t = static_cast<long>(at % p.periods) + shift;
                if (t < 0 || t >= static_cast<long>(p.periods)) continue;
                const double v = value_of(p, s, static_cast<size_t>(static_cast<long>(at) + shift));
                // A NaN would spoil the mean and break the ordering std::sort relies on.
                if (!std::isnan(v)) values.push_back(v);
            }
            e.count[k] = static_cast<double>(values.size());
            if (values.empty()) continue;
            double sum = 0.0;
            for (double v : values) sum += v;
            e.mean[k] = sum / static_cast<double>(values.size());
            std::sort(values.begin(), values.end());
            for (size_t q = 0; q < kEventQuantiles; ++q)
                e.quantiles[q * width + k] = quantile(values, kEventQuantileLevels[q]);
        }
    }
    return 0;
}

}  // namespace

int ComputeEventStudy(const PathsView& paths, int window, EventStudy& study)
{
    try {
        return compute(paths, window, study);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the event study of %zu paths.\n", paths.paths);
        return 1;
    }
}
