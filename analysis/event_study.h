// The average path of a simulated economy around its defaults: for every
// default event in the paths, each series from `window` periods before to
// `window` periods after it, and across the events at each offset the mean
// and quantiles. A window that runs past either end of its path has no
// value there; the spread has none in default periods (no bond is issued).
// Each statistic is over the events with a value at that offset, which
// `count` gives.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "analysis/moments.h"

// spread_bp (of the chosen issue), output (as recorded: output net of the
// default cost in default), debt_output (debt carried into the period over
// four times the period's output), consumption, trade_balance (output less
// consumption over output).
constexpr int kEventSeries = 5;
extern const std::array<const char*, kEventSeries> kEventSeriesNames;

// The quantiles of the bands, by linear interpolation between the order
// statistics (the value at position (k - 1) p of the k sorted values,
// 0-based).
constexpr int kEventQuantiles = 5;
extern const std::array<double, kEventQuantiles> kEventQuantileLevels;  // 0.05 0.25 0.5 0.75 0.95

struct EventSeries {
    std::vector<double> mean;       // 2 window + 1
    std::vector<double> quantiles;  // (2 window + 1) x kEventQuantiles, the offset fastest
    std::vector<double> count;      // 2 window + 1
};

struct EventStudy {
    int window = 0;
    size_t events = 0;
    std::vector<double> offset;  // -window .. window
    std::array<EventSeries, kEventSeries> series;
};

// The largest window an entry accepts.
constexpr int kMaxEventWindow = 1000;

// Returns 0, or 1 after printing that memory ran out. 0 <= window <=
// kMaxEventWindow.
int ComputeEventStudy(const PathsView& paths, int window, EventStudy& study);
