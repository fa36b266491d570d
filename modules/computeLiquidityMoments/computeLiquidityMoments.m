%COMPUTELIQUIDITYMOMENTS Moments of a solved model: the arithmetic of liquidityMoments.
%   MOM = COMPUTELIQUIDITYMOMENTS(P, OUT) computes the moments of the
%   solution OUT of runLiquidityVfi (parameter structure P) under its exact
%   stationary distribution (as liquidityDistribution finds it) and its
%   exact policy in the m shock (as liquidityPolicy finds it): no sampling
%   noise.
%   MOM = COMPUTELIQUIDITYMOMENTS(P, OUT, SIM) computes them from the
%   paths SIM of simulateLiquidityModel, pooling all periods of all paths,
%   with jackknife standard errors across paths (leaving out one path at a
%   time).
%
%   liquidityMoments calls this module; its help states the definitions of
%   the moments. Here in brief: a good-standing period is one not spent in
%   default; output y is grid_y_nd, consumption c is m plus the cash of
%   the chosen debt, the trade balance y - c. Under the distribution, an
%   expectation within a state runs over m on each interval of the policy,
%   by a 21-point Gauss-Legendre rule of the normal density of m; spreads
%   are those of qH_ND at the chosen issue, formed as the simulation forms
%   them. The paths' sums run path by path in period order, the jackknife
%   takes each path's sums off the totals; the result does not depend on
%   the number of threads.
%
%   SIM needs the fields in_default and default_event (logical) and
%   output, debt, consumption, qH, qL and spread_bp (real double), all of
%   one periods x paths size; its other fields are not read.
%
%   Output MOM, a structure:
%     share_default, defaults_per_year, default_spell_years,
%     mean_debt_output, spread_mean_bp, spread_std_bp,
%     consumption_vol_rel, corr_spread_output, corr_tb_output,
%     liquidity_discount
%                  the moments (see liquidityMoments)
%     se           a structure with the standard error of each moment (all
%                  0 for the exact moments)
%     source       'stationary distribution' or 'paths'
%     periods      number of periods the moments rest on (Inf for the
%                  exact moments)
%
%   Errors (identifier, message, when):
%     computeLiquidityMoments:nrhs, computeLiquidityMoments:nlhs
%         "Correct format: mom = computeLiquidityMoments(parm_struc, out[, sim])":
%         two or three inputs, at most one output.
%     computeLiquidityMoments:InputNotStruc  P or OUT is not a structure,
%         or SIM not a structure with one element.
%     computeLiquidityMoments:ReadParms, computeLiquidityMoments:BadSolution
%         as for liquidityPolicy.
%     computeLiquidityMoments:BadPaths  a field of SIM is missing, of
%         another class, not a matrix or of another size than in_default,
%         or SIM holds no period; the message names the field.
%     computeLiquidityMoments:Policy, computeLiquidityMoments:NotUnique,
%     computeLiquidityMoments:NotFound
%         the exact moments only: as for liquidityPolicy and
%         liquidityDistribution.
%     computeLiquidityMoments:Moments  "Error computing the moments.":
%         memory for the sums of the paths ran out (printed).
%
%   Warnings: computeLiquidityMoments:NotConverged (OUT did not converge;
%   the moments follow its last iterate) and
%   computeLiquidityMoments:UnknownParameter, as for liquidityPolicy.
%
%   Example:
%       mom = computeLiquidityMoments(p, out);   % or liquidityMoments(p, out)
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LIQUIDITYMOMENTS, LIQUIDITYDISTRIBUTION, LIQUIDITYPOLICY,
%   SIMULATELIQUIDITYMODEL.
