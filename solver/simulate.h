// The solved model as a researcher uses it: the exact policy of every state
// in the m shock, found by the Bellman step's own sweep on the arrays a solve
// returned, and simulated paths that follow it. Both run on the device the
// caller names, with model constants of their own (solver/model_constants.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/solution_view.h"
#include "solver/kernels/msd_topdown.h"
#include "solver/kernels/simulate_path.h"

// Per state s (the solver's order, n states): the default probability and
// threshold of the m shock, and the repaid intervals above the threshold at
// intervals[offsets[s] .. offsets[s + 1]), top down; no_choice[s] is 1 where
// no choice is admissible at the top of the range (PartitionRecorder).
struct Partition {
    std::vector<int64_t> offsets;  // n + 1
    std::vector<RepaidInterval> intervals;
    std::vector<double> def_prob, def_thresh;
    std::vector<uint8_t> no_choice;
};

// Returns 0, or 1 after printing what failed or when the user asked to stop
// (platform/interrupt.h), with nothing printed.
int ComputePartition(const Parms& parms, const SolutionView& solution, int useDevice, Partition& partition);

// The partition as the callers' arrays of liquidityPolicy. Per state (n, the
// solver's order): the default threshold and probability, the number of
// repaid intervals and the 1-based debt choice at the mean shock (0: default
// there). Per interval (intervals x n, the interval fastest; `intervals` is
// the most any state has): its ends, its probability given the truncated
// shock, its cash and its 1-based choice; NaN ends and cash, probability and
// choice 0 where a state has fewer intervals.
struct PolicyTables {
    size_t intervals = 0;
    std::vector<double> defthresh, defprob_now, nintervals, choice_at_mean;
    std::vector<double> m_lo, m_hi, prob, cash, choice;
};

// Returns 0, or 1 after printing that memory ran out.
int TabulatePolicy(const Parms& parms, const Partition& partition, PolicyTables& tables);

// What to simulate. The start arrays hold one 0-based point per path; with
// `stationary_start` they are empty until the starts are drawn from the
// stationary distribution (analysis/path_start.h).
struct PathOptions {
    int periods = 0;
    int paths = 0;
    int burn_in = 0;
    uint64_t seed = 0;
    int64_t first_path = 0;  // 0-based number of the first path, for its random numbers
    bool stationary_start = false;
    std::vector<int32_t> iy, impr, ib;
    std::vector<uint8_t> in_default;
};

// The bytes of the record of `options`: periods x paths entries of eleven
// doubles and three flags.
size_t PathRecordBytes(const PathOptions& options);

// Whether the record of `options` fits in the free memory of the device
// `useDevice` (which exists), asked before the caller allocates it: where
// device memory is host memory the caller's record is the only one, else the
// device holds one copy beside it. Returns 0; or 1 with `refusal` saying what
// the paths need and what is free; or 1 with `refusal` empty after printing
// why the device could not be asked.
int CheckPathMemory(const PathOptions& options, int useDevice, std::string& refusal);

// Simulates the paths into `record`, whose arrays are host memory of
// periods * paths entries each, in blocks of periods, asking between them
// whether the user wants to stop. Returns 0, or 1 after printing what failed
// or when the user asked to stop (platform/interrupt.h), with nothing
// printed.
int SimulatePaths(const Parms& parms, const SolutionView& solution, const PathOptions& options, int useDevice,
                  const PathRecord& record);
