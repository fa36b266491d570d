// Business-cycle moments of simulated samples: which periods form the
// samples (market access, the periods after re-entry left out, runs cut
// into samples of the given length), the moments of each sample against
// their definitions, their statistics across samples, and the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/sample_moments.h"
#include "model/shared_formulas.h"
#include "solver/kernels/reported_quantities.h"

namespace {

// Two paths of twelve periods lie end to end in the flat arrays: period t of path p, both from 0,
// is element 12p + t, so path 2 starts at 12.
constexpr size_t kPeriods = 12, kPaths = 2;

// Path 1 defaults in period 6 (1-based), stays in default through period 8
// and is back in the market in period 9; path 2 keeps its access.
struct Samples {
    Parms parms;
    std::vector<uint8_t> in_default, default_event, reentry_event;
    std::vector<double> output, debt, ib_next, consumption, qH, qL, spread_bp;

    Samples()
    {
        parms.gridsize_b = 10;
        // Ten points, because ib_next below runs from 1 to 10 and by_definition looks up grid_b at
        // ib_next - 1.
        FillDebtGrid(parms.grid_b, 0.9, 10);
        const size_t n = kPeriods * kPaths;
        in_default.assign(n, 0);
        default_event.assign(n, 0);
        reentry_event.assign(n, 0);
        // Flat 5 to 7 are periods 6 to 8 of path 1. The runs of access are thus 0 to 4, 8 to 11
        // and, on path 2, 12 to 23.
        for (size_t t = 5; t < 8; ++t) in_default[t] = 1;
        default_event[5] = 1;
        reentry_event[8] = 1;
        for (size_t at = 0; at < n; ++at) {
            const double x = static_cast<double>(at);
            // Stays above 0.95, so its logarithm exists. The last term is a slow trend for the
            // filter to remove.
            output.push_back(1.0 + 0.05 * std::sin(0.9 * x) + 0.01 * x / 24);
            // The ratio to output moves between 0.95 and 0.99: with a constant ratio the trade
            // balance would not vary and its correlations would be undefined.
            consumption.push_back(output.back() * (0.97 + 0.02 * std::cos(1.7 * x)));
            debt.push_back(0.1 * static_cast<double>(at % 7));
            // A one-based grid index, with 0 in default. At flat period 8, 24 % 10 = 4 gives index
            // 5.
            ib_next.push_back(in_default[at] ? 0.0 : static_cast<double>(1 + (at * 3) % 10));
            // NaN in default carries over to qL, so a sample that wrongly took in a default period
            // would spoil its price moments instead of passing unnoticed.
            qH.push_back(in_default[at] ? NAN : 1.1 - 0.01 * static_cast<double>(at % 5));
            qL.push_back(qH.back() - 0.002);
            spread_bp.push_back(annual_spread_bp(qH.back(), 0.05, 0.03, 0.01));
        }
    }
    PathsView view() const
    {
        // Holds pointers into this object's vectors: the Samples must outlive the view, and the
        // vectors must not be resized while it is in use.
        return PathsView{kPeriods,         kPaths,        in_default.data(), default_event.data(),
                         reentry_event.data(), output.data(), debt.data(),   ib_next.data(),
                         consumption.data(), qH.data(),     qL.data(),       spread_bp.data()};
    }
};

// The moments of the sample at flat periods [begin, begin + T), without
// detrending, by their definitions.
std::vector<double> by_definition(const Samples& f, size_t begin, size_t T)
{
    std::vector<double> y, c, tb, s;
    double debt = 0, market = 0;
    for (size_t at = begin; at < begin + T; ++at) {
        y.push_back(std::log(f.output[at]));
        c.push_back(std::log(f.consumption[at]));
        tb.push_back(1 - f.consumption[at] / f.output[at]);
        s.push_back(f.spread_bp[at]);
        // Debt is set against four periods' output, a year of quarters. Dividing each term by T
        // makes the sum the sample mean.
        debt += f.debt[at] / (4 * f.output[at]) / T;
        // The debt chosen for next period at its market price qH. An index of 0 would wrap around
        // in the subtraction, so the sample may hold only periods of access.
        market += f.qH[at] * f.parms.grid_b[static_cast<size_t>(f.ib_next[at]) - 1] / (4 * f.output[at]) / T;
    }
    auto mean = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m += x / v.size();
        return m;
    };
    auto cov = [&](const std::vector<double>& a, const std::vector<double>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - mean(a)) * (b[i] - mean(b));
        // Divides by the number of periods, not one less. In correlations the divisor cancels, but
        // in a standard deviation over four periods it matters by a factor of sqrt(3/4), about
        // 0.87.
        return sum / a.size();
    };
    auto corr = [&](const std::vector<double>& a, const std::vector<double>& b) {
        return cov(a, b) / std::sqrt(cov(a, a) * cov(b, b));
    };
    // The order has to be that of kSampleMomentNames, since the tests compare by index: 0 is the
    // deviation of y, 3 the correlation of c and y, 7 the mean spread.
    return {std::sqrt(cov(y, y)), std::sqrt(cov(c, c) / cov(y, y)), std::sqrt(cov(tb, tb)), corr(c, y), corr(tb, y),
            corr(s, y),           corr(s, tb),                      mean(s),                std::sqrt(cov(s, s)),
            debt,                 market};
}

struct Selection {
    const char* name;
    int exclude_after_reentry;
    // Their number is also the expected sample count. At least two are needed, as the deviation
    // across samples divides by N - 1.
    std::vector<size_t> starts;  // flat first periods of the samples
};

class SampleSelection : public ::testing::TestWithParam<Selection> {};

TEST_P(SampleSelection, TakesRunsOfAccessAndTheirStatistics)
{
    const Selection& k = GetParam();
    const Samples f;
    SampleOptions o;
    // Path 1's first run, 0 to 4, gives one sample and leaves period 4 over; its second, 8 to 11,
    // fits exactly, so leaving out any of its periods loses that sample. Path 2 gives three.
    o.sample_length = 4;
    o.detrend = Detrend::None;
    o.exclude_after_reentry = k.exclude_after_reentry;
    SampleMoments m;
    ASSERT_EQ(ComputeSampleMoments(f.parms, f.view(), o, m), 0);
    ASSERT_EQ(m.samples, k.starts.size());
    const double N = static_cast<double>(k.starts.size());
    for (size_t j = 0; j < kSampleMoments; ++j) {
        std::vector<double> v;
        for (size_t start : k.starts) v.push_back(by_definition(f, start, 4)[j]);
        double mean = 0, squares = 0;
        for (double x : v) mean += x / N;
        for (double x : v) squares += (x - mean) * (x - mean);
        std::sort(v.begin(), v.end());
        // Needs the sorted values: five samples take v[2], four the average of v[1] and v[2].
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        const double sd = std::sqrt(squares / (N - 1));
        EXPECT_NEAR(m.mean[j], mean, 1e-12 * std::fabs(mean)) << kSampleMomentNames[j];
        EXPECT_NEAR(m.median[j], median, 1e-12 * std::fabs(median)) << kSampleMomentNames[j];
        // Looser than for the mean, because the subtraction of nearly equal numbers in the squares
        // loses digits.
        EXPECT_NEAR(m.sd[j], sd, 1e-9 * sd) << kSampleMomentNames[j];
        EXPECT_NEAR(m.se[j], sd / std::sqrt(N), 1e-9 * sd) << kSampleMomentNames[j];
    }
}

// Path 1 (flat periods 0 to 11): access in 1-5 and from 9, re-entry in 9;
// path 2 (12 to 23) throughout. Samples of four periods.
INSTANTIATE_TEST_SUITE_P(
    Exclusions, SampleSelection,
    ::testing::Values(Selection{"none_left_out", 0, {0, 8, 12, 16, 20}},
                      Selection{"two_quarters_after_reentry", 2, {0, 12, 16, 20}}),
    [](const ::testing::TestParamInfo<Selection>& info) { return std::string(info.param.name); });

TEST(SampleMoments, DetrendTheCyclesAndNotTheMeans)
{
    const Samples f;
    SampleOptions raw, hp;
    // Only an unbroken path holds twelve periods. hp keeps the detrending SampleOptions starts
    // with; were that None, the strict comparison of output's deviation below would fail.
    raw.sample_length = hp.sample_length = 12;
    raw.detrend = Detrend::None;
    SampleMoments a, b;
    ASSERT_EQ(ComputeSampleMoments(f.parms, f.view(), raw, a), 0);
    ASSERT_EQ(ComputeSampleMoments(f.parms, f.view(), hp, b), 0);
    ASSERT_EQ(b.samples, 1u);  // path 2 alone
    for (const char* level : {"spread_mean_bp", "debt_output", "debt_output_market"}) {
        const size_t j = static_cast<size_t>(
            std::find_if(kSampleMomentNames.begin(), kSampleMomentNames.end(),
                         [&](const char* n) { return std::string(n) == level; }) -
            kSampleMomentNames.begin());
        // Exact equality holds because these levels come from the unfiltered series, by the same
        // arithmetic in both runs.
        EXPECT_EQ(a.mean[j], b.mean[j]) << level;
    }
    EXPECT_LT(b.mean[0], a.mean[0]);  // the filter takes the trend out of output
    for (size_t j = 0; j < kSampleMoments; ++j) {
        EXPECT_EQ(b.count[j], 1.0);
        EXPECT_TRUE(std::isnan(b.sd[j])) << "one sample has no spread";
    }
}

TEST(SampleMoments, LeaveASampleOutOfTheMomentsItLeavesUndefined)
{
    Samples f;
    // Log output is then 0 throughout the sample: its deviation is a valid 0, but whatever divides
    // by it is undefined.
    for (size_t at = 12; at < 16; ++at) f.output[at] = 1.0;  // the first sample of path 2: no variation of y
    SampleOptions o;
    o.sample_length = 4;
    o.detrend = Detrend::None;
    SampleMoments m;
    ASSERT_EQ(ComputeSampleMoments(f.parms, f.view(), o, m), 0);
    ASSERT_EQ(m.samples, 5u);
    for (size_t j = 0; j < kSampleMoments; ++j) {
        const std::string name = kSampleMomentNames[j];
        // Tests for names ending in "_y". This also catches sd_y itself, which stays defined at 0,
        // so the next line takes it out again and expects all five samples.
        const bool over_y = name == "sd_c_over_sd_y" || name.find("_y") == name.size() - 2;
        EXPECT_EQ(m.count[j], over_y && name != "sd_y" ? 4.0 : 5.0) << name;
        EXPECT_TRUE(std::isfinite(m.mean[j])) << name;
    }
    // The four other samples alone.
    std::vector<double> v;
    // Index 3 is the correlation of c and y. The sample starting at 12 is missing from the list.
    for (size_t start : {0, 8, 16, 20}) v.push_back(by_definition(f, start, 4)[3]);
    EXPECT_NEAR(m.mean[3], (v[0] + v[1] + v[2] + v[3]) / 4, 1e-12);
}

TEST(SampleMoments, WithoutASampleAreNaN)
{
    const Samples f;
    SampleOptions o;
    // Flat periods 8 to 23 are sixteen periods of access in a row, so a sample of 13 would fit if
    // runs were allowed to cross from path 1 into path 2. Finding none is a result, not an error:
    // the call still returns 0.
    o.sample_length = 13;  // longer than the paths
    SampleMoments m;
    ASSERT_EQ(ComputeSampleMoments(f.parms, f.view(), o, m), 0);
    EXPECT_EQ(m.samples, 0u);
    for (size_t j = 0; j < kSampleMoments; ++j)
        EXPECT_TRUE(m.count[j] == 0 && std::isnan(m.mean[j]) && std::isnan(m.median[j]));
}

TEST(ReadSampleOptions, TakesEachOptionOrItsDefault)
{
    SampleOptions o;
    std::string message;
    ASSERT_EQ(ReadSampleOptions({}, o, message), 0);
    EXPECT_EQ(o.sample_length, 120);
    EXPECT_EQ(o.detrend, Detrend::HodrickPrescott);
    EXPECT_EQ(o.hp_lambda, 1600);
    EXPECT_EQ(o.exclude_after_reentry, 0);
    PathOption text{"detrend"};
    text.is_text = true;
    text.text = "linear";
    // The values all differ from the defaults checked above, so an option that was ignored would
    // show.
    ASSERT_EQ(ReadSampleOptions({{"sample_length", {80}}, text, {"hp_lambda", {100}}, {"exclude_after_reentry", {8}}},
                                o, message),
              0);
    EXPECT_EQ(o.sample_length, 80);
    EXPECT_EQ(o.detrend, Detrend::Linear);
    EXPECT_EQ(o.hp_lambda, 100);
    EXPECT_EQ(o.exclude_after_reentry, 8);
}

struct BadOption {
    const char* name;
    PathOption option;
    const char* message;
};

// Leaves the numeric values empty and marks the option as text, so a reader can tell the text
// "120" from the number 120.
PathOption text_option(const char* name, const char* text)
{
    PathOption o{name};
    o.is_text = true;
    o.text = text;
    return o;
}

class ReadSampleOptionsRefuses : public ::testing::TestWithParam<BadOption> {};

TEST_P(ReadSampleOptionsRefuses, SayingWhy)
{
    SampleOptions o;
    std::string message;
    // The option is given alone, so the message can come from nothing else. It is compared whole,
    // including the final newline.
    EXPECT_EQ(ReadSampleOptions({GetParam().option}, o, message), 1);
    EXPECT_EQ(message, GetParam().message);
}

// NaN needs its own case, as it fails every ordered comparison and would slip past a check written
// as "refuse if <= 0". The last case carries a message from the host, which must come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Options, ReadSampleOptionsRefuses,
    ::testing::Values(
        BadOption{"length_zero", {"sample_length", {0}},
                  "Option sample_length must be an integer from 1 to 2147483647.\n"},
        BadOption{"length_fraction", {"sample_length", {7.5}},
                  "Option sample_length must be an integer from 1 to 2147483647.\n"},
        BadOption{"length_vector", {"sample_length", {4, 8}}, "Option sample_length must be a scalar.\n"},
        BadOption{"length_as_text", text_option("sample_length", "120"),
                  "Option sample_length must be a real number or vector.\n"},
        BadOption{"unknown_filter", text_option("detrend", "bandpass"),
                  "Option detrend must be 'hp', 'linear' or 'none'.\n"},
        BadOption{"filter_as_number", {"detrend", {1}}, "Option detrend must be a character string.\n"},
        BadOption{"lambda_zero", {"hp_lambda", {0}},
                  "Option hp_lambda must be a positive number of at most 1e+15.\n"},
        BadOption{"lambda_nan", {"hp_lambda", {NAN}},
                  "Option hp_lambda must be a positive number of at most 1e+15.\n"},
        BadOption{"negative_exclusion", {"exclude_after_reentry", {-1}},
                  "Option exclude_after_reentry must be an integer from 0 to 2147483647.\n"},
        BadOption{"refused_by_the_host", {"hp_lambda", {}, "Option hp_lambda must be a real number or vector.\n"},
                  "Option hp_lambda must be a real number or vector.\n"}),
    [](const ::testing::TestParamInfo<BadOption>& info) { return std::string(info.param.name); });

}  // namespace
