// The outputs of liquidityDistribution and liquidityMoments, and the
// refusals of the steps that compute the moments.
#pragma once

#include <array>

#include <vector>

#include "analysis/moments.h"
#include "analysis/sample_moments.h"
#include "analysis/stationary_distribution.h"
#include "model/output_table.h"
#include "model/refusal.h"

// The stationary probabilities (nb x nmpr x ny, in good standing and in
// default) and how they were found.
const OutputTable& DistributionTable();
Output DistributionOutput(const Parms& parms, const StationaryDistribution& dist);

// The moments, the edge masses, their standard errors `se`, `source` and
// `periods`.
const OutputTable& MomentsTable();
Output MomentsOutput(const Moments& moments);

// The exact moments under the stationary distribution; the refusals of
// ComputeChain, Interrupted when the user asked to stop.
Refusal ComputeMoments(const Parms& parms, const SolutionView& solution, Moments& moments);

// The moments of simulated paths and of their samples.
struct PathMomentsRecord {
    Moments moments;
    SampleMoments samples;
};

// The fields of MomentsTable and `samples`, SampleMomentsTable: the options
// of the samples, their number, and each moment's count, mean, median, sd
// and se across them.
const OutputTable& PathMomentsTable();
const OutputTable& SampleMomentsTable();
Output PathMomentsOutput(const PathMomentsRecord& record);

// The moments of simulated paths given as the host holds their fields, with
// the options of the samples: BadOption for an option ReadSampleOptions
// refuses, BadPaths naming the field ReadPaths refuses, the refusals of
// CheckSolution for the result they come with, Moments when they fail,
// Interrupted when the user asked to stop.
Refusal ComputePathMoments(const Parms& parms, const SolutionView& solution,
                           const std::array<PathsField, kPathsFields>& fields, const std::vector<PathOption>& options,
                           PathMomentsRecord& record);

