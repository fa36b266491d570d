// The spread decomposition of small solved models: the parts add up, their
// total is the model's spread to within what the solve left unconverged,
// lenders without a market price of risk leave no risk premium, and a market
// without liquidity shocks no liquidity part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/spread_decomposition.h"
#include "solved_models.h"
#include "solver/fixed_policy_prices.h"
#include "solver/kernels/reported_quantities.h"

namespace {

enum Part { kDefault, kRiskPremium, kLiquidity, kTotal };

SpreadDecomposition decompose(const solved::Model& m)
{
    SpreadDecomposition d;
    const Refusal why = DecomposeSpreads(m.solution.parms, m.view, 0, d);
    EXPECT_FALSE(why) << why.message;
    return d;
}

TEST(SpreadDecomposition, PartsAddUpToTheModelsSpread)
{
    const solved::Model& m = solved::model({});
    const SpreadDecomposition d = decompose(m);
    const Parms& p = m.solution.parms;
    // On the 5 x 2 x 12 baseline: about 160 bp default, 60 bp risk premium,
    // 7 bp liquidity.
    EXPECT_GT(d.mean[kDefault], 100.0);
    EXPECT_GT(d.mean[kRiskPremium], 20.0);
    EXPECT_GT(d.mean[kLiquidity], 1.0);
    EXPECT_NEAR(d.mean[kDefault] + d.mean[kRiskPremium] + d.mean[kLiquidity], d.mean[kTotal], 1e-12 * d.mean[kTotal]);
    // The solution's prices are a fixed point of its policy only to within
    // the solve's tolerance (1e-6 in the prices): some 0.01 bp of spread.
    EXPECT_NEAR(d.mean[kTotal], d.model_bp, 0.05);
    size_t finite = 0;
    for (size_t s = 0; s < d.state[kTotal].size(); ++s) {
        const double total = d.state[kTotal][s];
        if (!std::isfinite(total)) continue;
        ++finite;
        EXPECT_NEAR(d.state[kDefault][s] + d.state[kRiskPremium][s] + d.state[kLiquidity][s], total,
                    1e-12 * std::fabs(total));
        const double model = annual_spread_bp(m.view.qH_ND[s], p.debt_m, p.debt_z, p.r);
        EXPECT_EQ(annual_spread_bp(d.qH[2][s], p.debt_m, p.debt_z, p.r), total);
        if (model < 3000) EXPECT_NEAR(total, model, 0.05) << "state " << s;
    }
    EXPECT_GT(finite, d.state[kTotal].size() / 2);
    for (double it : d.iterations) {
        EXPECT_GT(it, 0);
        EXPECT_LT(it, kFixedPriceMaxIterations);
    }
}

struct WithoutPart {
    const char* name;
    solved::Changes changes;
    Part part;           // the part that vanishes
    double tolerance;    // bp: rounding of the risk-neutral transition
};

class SpreadPartVanishes : public ::testing::TestWithParam<WithoutPart> {};

TEST_P(SpreadPartVanishes, InEveryState)
{
    const WithoutPart& k = GetParam();
    const SpreadDecomposition d = decompose(solved::model(k.changes));
    EXPECT_NEAR(d.mean[k.part], 0.0, k.tolerance);
    for (size_t s = 0; s < d.state[k.part].size(); ++s)
        if (std::isfinite(d.state[kTotal][s])) EXPECT_NEAR(d.state[k.part][s], 0.0, k.tolerance) << "state " << s;
    // The other parts remain.
    EXPECT_GT(d.mean[kDefault], 100.0);
    EXPECT_GT(d.mean[k.part == kLiquidity ? kRiskPremium : kLiquidity], 1.0);
}

// With one mpr point at 0 the tilt of Q is exp(0) = 1, and Q equals P_y up
// to the rounding of its renormalisation. Without liquidity shocks a
// high-valuation holder never meets the low valuation: its price is the
// frictionless one exactly.
INSTANTIATE_TEST_SUITE_P(
    Calibrations, SpreadPartVanishes,
    ::testing::Values(WithoutPart{"risk_neutral_lenders", {{"gridsize_mpr", 1}, {"mean_mpr", 0}}, kRiskPremium, 1e-9},
                      WithoutPart{"no_liquidity_shocks", {{"prob_liqshock", 0}}, kLiquidity, 0.0}),
    [](const ::testing::TestParamInfo<WithoutPart>& info) { return std::string(info.param.name); });

}  // namespace
