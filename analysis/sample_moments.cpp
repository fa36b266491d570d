/*
 * Cuts simulated paths into samples of equal length and summarises each moment across them.
 * ReadSampleOptions turns the caller's options into settings; compute then scans every path for
 * runs of usable periods and passes each sample's first period to sample_moments. That function
 * builds four series, detrends them and returns one record per sample. Only when all records exist
 * are they reduced, moment by moment, to count, mean, median, sd and standard error. The samples
 * share one detrender and one work buffer, so they are processed one after the other.
 */
#include "analysis/sample_moments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "platform/console.h"
#include "platform/interrupt.h"

const std::vector<const char*> kSampleOptionNames = {"sample_length", "detrend", "hp_lambda",
                                                     "exclude_after_reentry"};

const std::array<const char*, kSampleMoments> kSampleMomentNames = {
    "sd_y",           "sd_c_over_sd_y", "sd_tb",       "corr_c_y",         "corr_tb_y",         "corr_spread_y",
    "corr_spread_tb", "spread_mean_bp", "spread_sd_bp", "debt_output", "debt_output_market"};

int ReadSampleOptions(const std::vector<PathOption>& given, SampleOptions& o, std::string& message)
{
    OptionReader r{given, message};
    double length, lambda, exclude;
    std::string method;
    // The chain of || stops at the first reader that fails, so the message stays that of the first
    // failure. Each call passes the current field of o as the value for an absent option, which is
    // why o must hold its defaults on entry.
    if (r.integer("sample_length", 1, INT32_MAX, o.sample_length, length) || r.text("detrend", "hp", method) ||
        r.positive("hp_lambda", 1e15, o.hp_lambda, lambda) ||
        r.integer("exclude_after_reentry", 0, INT32_MAX, o.exclude_after_reentry, exclude))
        return 1;
    const Detrend methods[] = {Detrend::HodrickPrescott, Detrend::Linear, Detrend::None};
    bool known = false;
    for (Detrend m : methods)
        if (method == DetrendName(m)) {
            o.detrend = m;
            known = true;
        }
    if (!known) return r.refuse("Option %s must be 'hp', 'linear' or 'none'.\n", "detrend");
    // The upper limit INT32_MAX in the reads above keeps these casts within the range of int.
    o.sample_length = static_cast<int>(length);
    o.hp_lambda = lambda;
    o.exclude_after_reentry = static_cast<int>(exclude);
    return 0;
}

namespace {

// The values are row numbers in the level and cycle blocks of sample_moments, where row k starts
// at k * T; kSeries, being last, is their number.
enum Series { kY, kC, kTb, kSpread, kSeries };

double mean_of(const double* x, size_t n)
{
    double s = 0.0;
    for (size_t t = 0; t < n; ++t) s += x[t];
    return s / static_cast<double>(n);
}

// The mean product of the deviations from their means: a covariance that
// divides by n.
double covariance(const double* x, const double* y, size_t n)
{
    const double mx = mean_of(x, n), my = mean_of(y, n);
    double s = 0.0;
    for (size_t t = 0; t < n; ++t) s += (x[t] - mx) * (y[t] - my);
    return s / static_cast<double>(n);
}

// The moments of one sample that starts at period `begin` of the flat arrays.
std::array<double, kSampleMoments> sample_moments(const Parms& parms, const PathsView& p, size_t begin,
                                                  const Detrender& detrender, std::vector<double>& work)
{
    // The sample length is recovered from the buffer, which must hold exactly 2 * kSeries * T
    // doubles: 960 of them mean T = 120. The first half takes the levels, the second the cycles.
    const size_t T = static_cast<size_t>(work.size() / (2 * kSeries));
    double* level = work.data();
    double* cycle = work.data() + kSeries * T;
    double debt = 0.0, market = 0.0;
    for (size_t t = 0; t < T; ++t) {
        const size_t at = begin + t;
        const double y = p.output[at];
        const double c = p.consumption[at];
        level[kY * T + t] = std::log(y);
        level[kC * T + t] = std::log(c);
        level[kTb * T + t] = (y - c) / y;
        level[kSpread * T + t] = p.spread_bp[at];
        // Debt is set against four periods of output: debt 0.8 at y = 1 adds 0.2.
        debt += p.debt[at] / (4.0 * y);
        // ib_next counts from 1, hence the - 1. It is sure to be a grid point only in good
        // standing, which holds here because samples consist of usable periods.
        market += p.qH[at] * parms.grid_b[static_cast<size_t>(p.ib_next[at]) - 1] / (4.0 * y);
    }
    for (size_t k = 0; k < kSeries; ++k) detrender.cycle(level + k * T, cycle + k * T);
    const double* y = cycle + kY * T;
    const double* c = cycle + kC * T;
    const double* tb = cycle + kTb * T;
    const double* s = cycle + kSpread * T;
    const double sd_y = std::sqrt(covariance(y, y, T));
    const double sd_c = std::sqrt(covariance(c, c, T));
    const double sd_tb = std::sqrt(covariance(tb, tb, T));
    const double sd_s = std::sqrt(covariance(s, s, T));
    // The order must match kSampleMomentNames. The divisor T cancels in the correlations; a cycle
    // with a deviation of exactly 0 makes them 0/0, a NaN that compute leaves out of the summary.
    return {sd_y,
            sd_c / sd_y,
            sd_tb,
            covariance(c, y, T) / (sd_c * sd_y),
            covariance(tb, y, T) / (sd_tb * sd_y),
            covariance(s, y, T) / (sd_s * sd_y),
            covariance(s, tb, T) / (sd_s * sd_tb),
            mean_of(level + kSpread * T, T),
            sd_s,
            debt / static_cast<double>(T),
            market / static_cast<double>(T)};
}

// The median of v (sorted in place): the middle value, or the mean of the
// two middle ones.
double median_of(std::vector<double>& v)
{
    // The vector must not be empty, or v[n / 2 - 1] would read outside it; compute skips empty
    // columns first. For 9, 1, 4, 2 the result is (2 + 4) / 2 = 3.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int compute(const Parms& parms, const PathsView& p, const SampleOptions& o, SampleMoments& out)
{
    const size_t T = static_cast<size_t>(o.sample_length);
    const size_t gap = static_cast<size_t>(o.exclude_after_reentry);
    // The first period of every sample, path by path in period order.
    std::vector<size_t> starts;
    // The counters start afresh on each path, so no sample runs across the border between two
    // paths in the flat arrays.
    for (size_t path = 0; path < p.paths; ++path) {
        size_t run = 0;             // usable periods in a row, up to the current one
        size_t since = SIZE_MAX;    // periods since the last re-entry, when one was seen
        for (size_t t = 0; t < p.periods; ++t) {
            const size_t at = path * p.periods + t;
            // The re-entry period itself counts as 0 periods since. With a gap of 2 and a re-entry
            // at t = 5, periods 5 and 6 are left out and 7 is the first that can be usable; with a
            // gap of 0 the re-entry period itself can be.
            if (p.reentry_event[at]) since = 0;
            const bool usable = !p.in_default[at] && (since == SIZE_MAX || since >= gap);
            // The count goes up after the test. SIZE_MAX has to stay as it is: adding 1 would wrap
            // it to 0, which reads as a re-entry that has just happened.
            if (since != SIZE_MAX) ++since;
            run = usable ? run + 1 : 0;
            if (run == T) {
                // The current period is the last of the sample: with T = 3 and at = 4 it starts at
                // 2. Resetting the run keeps samples from overlapping, so 250 usable periods in a
                // row give two samples of 120 and leave 10 unused.
                starts.push_back(at + 1 - T);
                run = 0;
            }
        }
    }
    out.options = o;
    out.samples = starts.size();
    const Detrender detrender(T, o.detrend, o.hp_lambda);
    std::vector<double> work(2 * kSeries * T);
    std::vector<std::array<double, kSampleMoments>> each(starts.size());
    // Ask whether the user wants to stop every few thousand samples.
    constexpr size_t kSamplesPerCheck = 1 << 12;
    for (size_t i = 0; i < starts.size(); ++i) {
        // A stop leaves the options and the sample count set in out but its statistics not yet
        // computed.
        if ((i + 1) % kSamplesPerCheck == 0 && interrupt::pending()) return 1;
        each[i] = sample_moments(parms, p, starts[i], detrender, work);
    }

    // Per moment, over the samples in which it is a finite number.
    std::vector<double> column;
    // Each moment has its own count, since a sample may lack one correlation and still have a
    // finite mean spread.
    for (size_t k = 0; k < kSampleMoments; ++k) {
        column.clear();
        for (size_t i = 0; i < starts.size(); ++i)
            if (std::isfinite(each[i][k])) column.push_back(each[i][k]);
        const double N = static_cast<double>(column.size());
        out.count[k] = N;
        if (column.empty()) {
            out.mean[k] = out.median[k] = out.sd[k] = out.se[k] = NAN;
            continue;
        }
        double sum = 0.0;
        for (double x : column) sum += x;
        const double mean = sum / N;
        double squares = 0.0;
        for (double x : column) squares += (x - mean) * (x - mean);
        out.mean[k] = mean;
        out.median[k] = median_of(column);
        // With a single sample this is 0/0, so sd and se become NaN while mean and median stay
        // defined.
        out.sd[k] = std::sqrt(squares / (N - 1.0));
        out.se[k] = out.sd[k] / std::sqrt(N);
    }
    return 0;
}

}  // namespace

int ComputeSampleMoments(const Parms& parms, const PathsView& paths, const SampleOptions& options,
                         SampleMoments& moments)
{
    try {
        return compute(parms, paths, options, moments);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the samples of %zu paths.\n", paths.paths);
        return 1;
    }
}
