/*
 * Splits bond spreads into parts by pricing one fixed policy under three sets of parameters and
 * taking differences. decompose first gets the policy's repaid intervals and the stationary
 * distribution from ComputeChain, which all later steps rely on. It then recomputes prices for
 * each pricing, turns them into spreads state by state, and averages these over the debt actually
 * issued. DecomposeSpreads wraps it to turn a failed allocation into a refusal.
 */
#include "analysis/spread_decomposition.h"

#include <cstddef>
#include <new>

#include "platform/console.h"
#include "solver/fixed_policy_prices.h"
#include "solver/kernels/reported_quantities.h"
#include "solver/kernels/state_index.h"
#include "solver/simulate.h"

const std::array<const char*, kSpreadParts> kSpreadPartNames = {"default_bp", "risk_premium_bp", "liquidity_bp",
                                                                "total_bp"};

const std::array<const char*, kPricings> kPricingNames = {"physical", "risk_neutral", "full"};

// Works on a copy, so the caller's calibration, which decompose also needs for the full pricing,
// stays unchanged.
Parms FrictionlessPricing(const Parms& parms, bool physical)
{
    Parms p = parms;
    p.prob_liqshock = 0.0;
    p.holding_cost = 0.0;
    p.prob_meet_mkt_maker_ND = p.prob_meet_mkt_maker_D = 1.0;
    p.bargain_power_mkt_maker_ND = p.bargain_power_mkt_maker_D = 0.0;
    if (physical) {
        const size_t ny = static_cast<size_t>(p.gridsize_tfp);
        const size_t nmpr = static_cast<size_t>(p.gridsize_mpr);
        // Q has a row for each pair of TFP and mpr, P_y one for each TFP point, so the same row is
        // copied to every mpr point. With ny = 3 and nmpr = 2, the entry iy = 1, k = 1, j = 2
        // copies P_y[5] into Q[11].
        for (size_t iy = 0; iy < ny; ++iy)
            for (size_t k = 0; k < nmpr; ++k)
                for (size_t j = 0; j < ny; ++j) p.Q_y_mpr_ynext[(iy * nmpr + k) * ny + j] = p.P_y[iy * ny + j];
    }
    return p;
}

namespace {

Refusal prices_failed() { return {"Prices", "Error computing the bond prices with the policy held fixed."}; }

Refusal decompose(const Parms& parms, const SolutionView& solution, int device, SpreadDecomposition& d)
{
    Partition part;
    StationaryDistribution dist;
    if (Refusal r = ComputeChain(parms, solution, part, dist, device)) return r;
    // The order is that of kPricingNames, and the differences below depend on it: each pricing
    // adds one element to the one before.
    const Parms pricings[kPricings] = {FrictionlessPricing(parms, true), FrictionlessPricing(parms, false), parms};
    std::array<FixedPolicyPrices, kPricings> prices;
    for (size_t k = 0; k < kPricings; ++k) {
        if (PriceFixedPolicy(pricings[k], solution, part, device, prices[k])) return prices_failed();
        d.iterations[k] = prices[k].iterations;
    }

    const size_t n = part.def_prob.size();
    // All three prices are converted with the same debt terms and rate, so the parts differ
    // through the prices alone.
    auto spread = [&](double q) { return annual_spread_bp(q, parms.debt_m, parms.debt_z, parms.r); };
    for (std::vector<double>& v : d.state) v.resize(n);
    for (size_t k = 0; k < kPricings; ++k) d.qH[k] = prices[k].qH_ND;
    for (size_t s = 0; s < n; ++s) {
        const double a = spread(prices[0].qH_ND[s]);
        const double b = spread(prices[1].qH_ND[s]);
        const double c = spread(prices[2].qH_ND[s]);
        // Spreads of 100, 150 and 180 give the parts 100, 50 and 30, which add up to the total of
        // 180. A part can be negative.
        d.state[0][s] = a;
        d.state[1][s] = b - a;
        d.state[2][s] = c - b;
        d.state[3][s] = c;
    }

    // The weights of the exact moments: a state's probability in good
    // standing times each repaid interval's, at the debt it issues.
    double weight = 0.0, model = 0.0;
    std::array<double, kSpreadParts> sum{};
    for (size_t s = 0; s < n; ++s) {
        const StateIndex st = decompose_state(static_cast<int>(s), parms.gridsize_b, parms.gridsize_mpr);
        // Debt varies fastest in the state order, so subtracting ib gives the first state with
        // this TFP and mpr, and adding a choice gives the state with that debt.
        const size_t row = s - static_cast<size_t>(st.ib);
        for (int64_t i = part.offsets[s]; i < part.offsets[s + 1]; ++i) {
            const RepaidInterval& r = part.intervals[static_cast<size_t>(i)];
            const double w = r.mass / parms.msd_mmass * dist.good[s];
            // Skipping zero weights also keeps out prices of states that are not reached: a spread
            // that is not finite would turn the sum into NaN even with weight 0. The negated test
            // catches a NaN weight too.
            if (!(w > 0.0)) continue;
            const size_t at = row + static_cast<size_t>(r.choice);
            weight += w;
            // Uses the same weights and states as the total part, so model_bp and mean[3] differ
            // only by the solution's prices against the recomputed ones.
            model += w * spread(solution.qH_ND[at]);
            for (size_t k = 0; k < kSpreadParts; ++k) sum[k] += w * d.state[k][at];
        }
    }
    // The weights cover only repaid issues out of good standing and so add up to less than 1 when
    // there is default; dividing by their sum makes this an average per issue.
    for (size_t k = 0; k < kSpreadParts; ++k) d.mean[k] = sum[k] / weight;
    d.model_bp = model / weight;
    return {};
}

}  // namespace

Refusal DecomposeSpreads(const Parms& parms, const SolutionView& solution, int device, SpreadDecomposition& d)
{
    try {
        return decompose(parms, solution, device, d);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the spread decomposition.\n");
        return prices_failed();
    }
}
