// What the current and the legacy parameter records have in common beyond
// their reading rules: the formulas both use to build their debt grid and
// output in default. Defined in liquidity_risk_averse_mex_defs.cpp.
#pragma once

#include <cstdint>
#include <vector>

// Normal (mmean, mstd) probability of the m-shock support [mlb, mub].
double MShockMass(double mlb, double mub, double mmean, double mstd);

// nb debt levels j * (bmax / (nb - 1)), from 0 to bmax.
void FillDebtGrid(std::vector<double>& grid_b, double bmax, int32_t nb);

// Output y less a default cost floored at 0 and capped at y.
double OutputInDefault(double y, double cost);

// What a borrower in default consumes: its output y_d, floored at clb.
double ConsumptionInDefault(double y_d, double clb);

// CRRA utility of consuming y_d, floored at clb.
double UtilityOfOutput(double y_d, double clb, double rra);
