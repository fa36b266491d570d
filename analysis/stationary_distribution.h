// The solved model as a finite Markov chain over (standing, TFP, mpr, debt)
// and its stationary distribution.
//
// From a state in good standing the borrower moves to each debt choice with
// the probability of its intervals of the m shock and defaults with the
// sweep's default probability; in default it re-enters with probability
// reenterprob at the written-down debt point and otherwise keeps its debt.
// TFP and mpr move independently by P_y and P_mpr, whatever the standing.
#pragma once

#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/refusal.h"
#include "solver/simulate.h"

struct StationaryDistribution {
    // Probability of each state in good standing and in default, in the
    // solver's state order; together they sum to 1.
    std::vector<double> good, in_default;
    int iterations = 0;         // iterations of the chain
    bool direct = false;        // found by sparse LU after the iteration was too slow
    double error_bound = 0;     // estimated L1 distance from the exact distribution
    double rate = 0;            // estimated contraction of the L1 change per iteration
    long recurrent_states = 0;  // size of the one closed class of the chain
    int period = 1;
};

// The tolerance on the estimated L1 error of the result, and the most
// iterations of the chain allowed to reach it. A chain that needs more is
// solved directly (sparse LU) when it is small enough.
constexpr double kStationaryTolerance = 1e-12;
constexpr int kStationaryMaxIterations = 100000;

enum class StationaryOutcome { Found, NotUnique, Failed };

// NotUnique: the chain has more than one closed class of states; Failed: the
// policy is not a number somewhere, memory ran out or the iteration did not
// reach the tolerance (the reason printed), or the user asked to stop
// (platform/interrupt.h; nothing printed), which it asks once per iteration
// of the chain.
StationaryOutcome ComputeStationary(const Parms& parms, const Partition& partition, StationaryDistribution& dist);

// The exact policy's partition (on `device`) and the stationary distribution
// of a solved model, as every entry that needs the distribution computes
// them, once the result has passed CheckSolution. Refusal NotSolution (and
// the others of CheckSolution), Policy, NotUnique or NotFound when they
// cannot be found, Interrupted when the user asked to stop.
Refusal ComputeChain(const Parms& parms, const SolutionView& solution, Partition& partition,
                     StationaryDistribution& dist, int device = 0);
