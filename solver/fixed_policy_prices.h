// The bond prices of a solved model recomputed with its policy held fixed:
// the borrower's repaid intervals and default probabilities of every state
// stay those of the solution, and lenders price them with the constants and
// the TFP transition of `pricing` (the solution's own parameters, or ones
// without liquidity frictions, or with the physical transition in place of
// the risk-neutral one). The prices are the fixed point of the solver's own
// expectation and default-price kernels (vfi_update1, vfi_interpolate,
// vfi_update2) driven by the payoffs of the fixed policy (policy_payoffs).
#pragma once

#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/solution_view.h"
#include "solver/simulate.h"

struct FixedPolicyPrices {
    std::vector<double> qH_ND, qL_ND, qH_D, qL_D;
    int iterations = 0;
    double change = 0;  // the largest change of a price in the last iteration
};

// The iteration stops when no price changes by more than this in one
// iteration, or fails after the most iterations.
constexpr double kFixedPriceTolerance = 1e-13;
constexpr int kFixedPriceMaxIterations = 100000;

// Iterates from the prices of `start` on `device`. Returns 0, or 1 after
// printing what failed (a device failure, or no fixed point within the
// iterations). `pricing` must have the solution's grids.
int PriceFixedPolicy(const Parms& pricing, const SolutionView& start, const Partition& partition, int device,
                     FixedPolicyPrices& prices);
