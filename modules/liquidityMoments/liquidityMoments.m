%LIQUIDITYMOMENTS Moments of a solved model, exact or from simulated paths.
%   MOM = LIQUIDITYMOMENTS(P, OUT) computes the moments of the solution OUT
%   of runLiquidityVfi (parameters P) under its exact stationary
%   distribution (liquidityDistribution) and exact policy in the m shock
%   (liquidityPolicy): no sampling noise.
%   MOM = LIQUIDITYMOMENTS(P, OUT, SIM) computes the same moments from the
%   paths SIM of simulateLiquidityModel, pooling all periods of all paths,
%   with standard errors across paths (jackknife, leaving out one path at a
%   time).
%
%   A period counts as in default when the borrower spends it in default,
%   the period of default included (sim.in_default); every other period is
%   a good-standing period, in which the borrower repays and issues at the
%   high-valuation price. Output y is grid_y_nd of the period's TFP point;
%   consumption c is m plus the cash of the chosen debt; the trade balance
%   is y - c. Logarithms are natural; nothing is filtered.
%
%   Output MOM, a structure with these fields (per year where it says so,
%   with four periods a year, as in the quarterly calibrations):
%     share_default         share of periods in default
%     defaults_per_year     4 x probability that a period is one of default
%     default_spell_years   mean length of a default spell, default period
%                           included, in years: share_default over the
%                           frequency of defaults, over 4
%     mean_debt_output      mean over good-standing periods of the debt
%                           carried into the period over four times output
%     spread_mean_bp        mean annualised spread of the chosen issue, in
%                           basis points, over good-standing periods
%     spread_std_bp         its standard deviation
%     consumption_vol_rel   std(log c) / std(log y) over good-standing periods
%     corr_spread_output    correlation of the spread with log y, good standing
%     corr_tb_output        correlation of the trade balance over output,
%                           (y - c)/y, with log y, good standing
%     liquidity_discount    mean of 1 - qL_ND/qH_ND at the chosen issue, good
%                           standing
%     se                    a structure with the standard error of each
%                           moment (all 0 for the exact moments)
%     source                'stationary distribution' or 'paths'
%     periods               number of periods the moments rest on (Inf for
%                           the exact moments)
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 0);
%       exact = liquidityMoments(p, out);
%       sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 1000));
%       mc = liquidityMoments(p, out, sim);
%       printLiquidityMoments(exact);
%
%   Under the distribution, an expectation within a state runs over m on
%   each interval of the policy by a 21-point Gauss-Legendre rule of the
%   normal density of m; spreads are those of qH_ND at the chosen issue,
%   formed as the simulation forms them. The exact form finds the policy
%   and the stationary distribution itself, on device 0. The paths' sums
%   run path by path in period order, the jackknife takes each path's sums
%   off the totals; the result does not depend on the number of threads.
%
%   SIM needs the fields in_default and default_event (logical) and
%   output, debt, consumption, qH, qL and spread_bp (real double), all of
%   one periods x paths size; its other fields are not read.
%
%   Errors (identifier, message, when):
%     liquidityMoments:nrhs, liquidityMoments:nlhs
%         "Correct format: mom = liquidityMoments(parm_struc, out[, sim])":
%         two or three inputs, at most one output.
%     liquidityMoments:InputNotStruc  P or OUT is not a structure,
%         or SIM not a structure with one element.
%     liquidityMoments:ReadParms, liquidityMoments:BadSolution
%         as for liquidityPolicy.
%     liquidityMoments:BadPaths  a field of SIM is missing, of
%         another class, not a matrix or of another size than in_default,
%         or SIM holds no period; the message names the field.
%     liquidityMoments:Policy, liquidityMoments:NotUnique,
%     liquidityMoments:NotFound
%         the exact moments only: as for liquidityPolicy and
%         liquidityDistribution.
%     liquidityMoments:Moments  "Error computing the moments.":
%         memory for the sums of the paths ran out (printed).
%
%   Warnings: liquidityMoments:NotConverged (OUT did not converge;
%   the moments follow its last iterate) and
%   liquidityMoments:UnknownParameter, as for liquidityPolicy.
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LIQUIDITYPOLICY, LIQUIDITYDISTRIBUTION, SIMULATELIQUIDITYMODEL,
%   PRINTLIQUIDITYMOMENTS.
