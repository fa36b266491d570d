// How much of a solved model's spread is default risk, risk premium and
// illiquidity. With the solution's policy held fixed (its repaid intervals
// of the m shock and default probabilities in every state), the bond prices
// are recomputed by three kinds of lenders:
//   (a) risk-neutral lenders under the physical TFP transition P_y, in a
//       market without liquidity frictions (no liquidity shock, no holding
//       cost, a low-valuation holder sells at once at the high price);
//   (b) lenders with the model's risk-neutral transition Q, without
//       frictions;
//   (c) the model's own lenders and market.
// With s(q) the annualised spread of a price (reported_quantities.h), the
// parts are default = s(a), risk premium = s(b) - s(a), liquidity =
// s(c) - s(b); they add up to total = s(c). Prices and parts are per
// continuation state (debt carried into next period, mpr, TFP), as qH_ND;
// their averages weight each issue as the exact moments weight the spread:
// over the stationary distribution and the repaid intervals of the m shock.
#pragma once

#include <array>
#include <vector>

#include "analysis/stationary_distribution.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/refusal.h"
#include "model/solution_view.h"

// default_bp, risk_premium_bp, liquidity_bp, total_bp.
constexpr int kSpreadParts = 4;
extern const std::array<const char*, kSpreadParts> kSpreadPartNames;

// The three pricings: "physical" (a), "risk_neutral" (b), "full" (c).
constexpr int kPricings = 3;
extern const std::array<const char*, kPricings> kPricingNames;

struct SpreadDecomposition {
    std::array<double, kSpreadParts> mean{};  // over the stationary distribution at the issued debt
    double model_bp = 0;  // the same average of the spread of the solution's own prices
    std::array<std::vector<double>, kSpreadParts> state;  // n each
    std::array<std::vector<double>, kPricings> qH;        // the high-valuation price of each pricing, n each
    std::vector<double> iterations = std::vector<double>(kPricings, 0.0);  // of each pricing's recursion
};

// The parameters of lenders (a) (physical = true) or (b): the calibration
// without liquidity frictions, with Q replaced by the physical transition
// for (a).
Parms FrictionlessPricing(const Parms& parms, bool physical);

// Decomposes the spreads of `solution` on `device`, after the reason has
// been printed when it refuses: the chain's refusals (ComputeChain), or
// Prices when a recomputation failed.
Refusal DecomposeSpreads(const Parms& parms, const SolutionView& solution, int device, SpreadDecomposition& d);
