%LIQUIDITYSPREADDECOMPOSITION Default risk, risk premium and illiquidity in the spread.
%   D = LIQUIDITYSPREADDECOMPOSITION(P, OUT) holds the policy of the
%   solution OUT of runLiquidityVfi (parameters P) fixed, its repaid
%   intervals of the m shock and its default probabilities in every state
%   (liquidityPolicy), and recomputes the bond prices three times, each the
%   fixed point of the solver's own price recursion:
%     (a) physical: lenders who discount at r under the physical TFP
%         transition prob_y, in a market without liquidity frictions (no
%         liquidity shock, no holding cost, a low-valuation holder sells at
%         once at the high price);
%     (b) risk_neutral: the same market under the risk-neutral transition
%         prob_RN_y_mpr_ynext;
%     (c) full: the model's own lenders and market.
%   With s(q) the annualised spread of a price (liquiditySolutionArrays),
%   the default part is s(a), the risk premium s(b) - s(a), the liquidity
%   part s(c) - s(b), and they add up to the total s(c). (c) reproduces the
%   model's prices to within what the solve left unconverged: on the
%   baseline the mean total is 675.94 bp against the solution's 675.95.
%
%   Output D, a structure with
%     default_bp, risk_premium_bp, liquidity_bp, total_bp
%                 the parts averaged as liquidityMoments averages the
%                 spread: over the stationary distribution in good
%                 standing and the repaid intervals of the m shock, at the
%                 debt each interval issues
%     model_bp    the same average of the spread of OUT's own qH_ND (the
%                 exact spread_mean_bp)
%     state       a structure with the four parts per state, nb x nmpr x
%                 ny arrays indexed as qH_ND (debt carried into the next
%                 period, mpr, TFP); infinite where a price is 0, NaN for
%                 the difference of two infinite spreads:
%         default_bp, risk_premium_bp, liquidity_bp, total_bp
%     qH          a structure with the high-valuation prices of the three
%                 pricings, nb x nmpr x ny:
%         physical, risk_neutral, full
%     iterations  1 x 3: iterations of each pricing's recursion, to a
%                 largest change of a price of 1e-13
%
%   Errors (identifier, message, when):
%     liquiditySpreadDecomposition:nrhs, liquiditySpreadDecomposition:nlhs
%         "Correct format: d = liquiditySpreadDecomposition(parm_struc,
%         out)": not two inputs, or more than one output.
%     liquiditySpreadDecomposition:InputNotStruc,
%     liquiditySpreadDecomposition:ReadParms,
%     liquiditySpreadDecomposition:BadSolution  as for liquidityPolicy.
%     liquiditySpreadDecomposition:Policy,
%     liquiditySpreadDecomposition:NotUnique,
%     liquiditySpreadDecomposition:NotFound  as for liquidityDistribution.
%     liquiditySpreadDecomposition:Prices  "Error computing the bond
%         prices with the policy held fixed.": a device failure, or a
%         recursion that did not settle within 100,000 iterations (printed).
%
%   Warnings: liquiditySpreadDecomposition:NotConverged and
%   liquiditySpreadDecomposition:UnknownParameter, as for liquidityPolicy.
%
%   Example:
%       d = liquiditySpreadDecomposition(p, out);
%       printLiquidityMoments(liquidityMoments(p, out), [], struct(), d);
%       plotLiquiditySpreadDecomposition(d, p, 'decomposition.png');
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LIQUIDITYMOMENTS, LIQUIDITYPOLICY, PLOTLIQUIDITYSPREADDECOMPOSITION.
