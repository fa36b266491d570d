// Business-cycle moments as papers report them next to data: computed on
// simulated samples of the data's length, over periods of market access,
// each series detrended, and reported as the mean and median across the
// samples with their dispersion.
//
// A period is usable when the borrower spends it in good standing and at
// least `exclude_after_reentry` periods have passed since the last re-entry
// recorded on its path (a re-entry before the first recorded period is not
// seen). Each path's runs of consecutive usable periods are cut, from the
// start of each run, into samples of `sample_length` periods; the rest of a
// run shorter than that is left out. In a sample, y is log output, c log
// consumption, tb the trade balance over output (y - c)/y in levels, s the
// annualised spread in basis points; second moments are of their cycles
// (analysis/detrend.h), means of their levels. Standard deviations divide
// by the sample length.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/detrend.h"
#include "analysis/moments.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "solver/option_reader.h"

struct SampleOptions {
    int sample_length = 120;  // 30 years of quarters
    Detrend detrend = Detrend::HodrickPrescott;
    double hp_lambda = 1600;  // for quarterly data
    int exclude_after_reentry = 0;
};

// The options and their order: sample_length, detrend ("hp", "linear" or
// "none"), hp_lambda, exclude_after_reentry.
extern const std::vector<const char*> kSampleOptionNames;

// Reads `given` (absent options take the defaults above). Returns 0, or 1
// with `message` set for the first unusable option in reading order.
int ReadSampleOptions(const std::vector<PathOption>& given, SampleOptions& options, std::string& message);

constexpr int kSampleMoments = 11;

// sd_y, sd_c_over_sd_y, sd_tb, corr_c_y, corr_tb_y, corr_spread_y,
// corr_spread_tb, spread_mean_bp, spread_sd_bp, debt_output (face value b
// carried into the period over 4 y), debt_output_market (qH b' over 4 y).
extern const std::array<const char*, kSampleMoments> kSampleMomentNames;

struct SampleMoments {
    SampleOptions options;
    size_t samples = 0;
    // Across the samples in which a moment is a finite number (a series
    // without variation leaves a correlation undefined): their number, the
    // mean, median, standard deviation (divided by the number less one) and
    // the standard error of the mean, sd over the root of the number. With
    // no such sample all are NaN (the count 0), with one sd and se.
    std::array<double, kSampleMoments> count{}, mean{}, median{}, sd{}, se{};
};

// The moments of the samples of `paths`; `parms` gives the debt grid.
// Returns 0, or 1 after printing that memory ran out or when the user asked
// to stop (platform/interrupt.h), with nothing printed.
int ComputeSampleMoments(const Parms& parms, const PathsView& paths, const SampleOptions& options,
                         SampleMoments& moments);
