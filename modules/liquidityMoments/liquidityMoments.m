%LIQUIDITYMOMENTS Moments of a solved model, exact or from simulated paths.
%   MOM = LIQUIDITYMOMENTS(P, OUT) computes the moments of the solution OUT
%   of runLiquidityVfi (parameters P) under its exact stationary
%   distribution (liquidityDistribution) and exact policy in the m shock
%   (liquidityPolicy): no sampling noise.
%   MOM = LIQUIDITYMOMENTS(P, OUT, SIM) computes the same moments from the
%   paths SIM of simulateLiquidityModel, pooling all periods of all paths,
%   with standard errors across paths (jackknife, leaving out one path at a
%   time).
%   MOM = LIQUIDITYMOMENTS(P, OUT, SIM, OPTS) sets the options of the
%   business-cycle moments of samples that come with the moments of paths
%   (MOM.samples, below).
%
%   A period counts as in default when the borrower spends it in default,
%   the period of default included (sim.in_default); every other period is
%   a good-standing period, in which the borrower repays and issues at the
%   high-valuation price. Output y is grid_y_nd of the period's TFP point;
%   consumption c is m plus the cash of the chosen debt; the trade balance
%   is y - c. Logarithms are natural; the pooled moments are not filtered.
%   A period of market access is one that starts in good standing: a
%   good-standing period or the period of a default.
%
%   Output MOM, a structure with these fields (per year where it says so,
%   with four periods a year, as in the quarterly calibrations):
%     share_default         share of periods in default
%     defaults_per_year     4 x probability that a period is one of default,
%                           over all periods
%     defaults_per_year_access
%                           4 x probability of a default in a period of
%                           market access: defaults over the periods that
%                           start in good standing
%     default_spell_years   mean length of a default spell, default period
%                           included, in years: share_default over the
%                           frequency of defaults, over 4
%     mean_debt_output      mean over good-standing periods of the debt
%                           carried into the period over four times output
%                           (face value)
%     mean_debt_output_market
%                           mean over good-standing periods of the market
%                           value of the debt issued, qH_ND(b') b', over four
%                           times output
%     spread_mean_bp        mean annualised spread of the chosen issue, in
%                           basis points, over good-standing periods
%     spread_std_bp         its standard deviation
%     consumption_vol_rel   std(log c) / std(log y) over good-standing periods
%     corr_spread_output    correlation of the spread with log y, good standing
%     corr_tb_output        correlation of the trade balance over output,
%                           (y - c)/y, with log y, good standing
%     liquidity_discount    mean of 1 - qL_ND/qH_ND at the chosen issue, good
%                           standing
%     mass_debt_top         the stationary mass at the edges of the grids:
%     mass_tfp_low          the share of periods that start at the top debt
%     mass_tfp_high         point (either standing), at the lowest and at the
%                           highest TFP point (NaN from paths). The model's
%                           mass beyond an edge piles up on it: above 1% the
%                           moments describe the grid, not the model
%                           (warning liquidityMoments:EdgeMass)
%     se                    a structure with the standard error of each
%                           moment (all 0 for the exact moments)
%     source                'stationary distribution' or 'paths'
%     periods               number of periods the moments rest on (Inf for
%                           the exact moments)
%     samples               from paths only: the business-cycle moments of
%                           samples (OPTS below), a structure with
%         sample_length, detrend, hp_lambda, exclude_after_reentry
%                           the options they were computed with
%         samples           the number of samples
%         count, mean, median, sd, se
%                           across the samples in which a moment is a finite
%                           number (a series without variation in a sample
%                           leaves its correlations undefined there): their
%                           number, the mean, the median, the standard
%                           deviation (over that number less one) and the
%                           standard error of the mean, sd over the root of
%                           that number; each a structure with the fields
%         sd_y              std of the cycle of log output
%         sd_c_over_sd_y    std of the cycle of log consumption over sd_y
%         sd_tb             std of the cycle of the trade balance over
%                           output, (y - c)/y
%         corr_c_y, corr_tb_y, corr_spread_y, corr_spread_tb
%                           correlations of those cycles (spread: of the
%                           cycle of the spread in basis points)
%         spread_mean_bp    mean spread in the sample (levels)
%         spread_sd_bp      std of the cycle of the spread
%         debt_output       mean debt carried into the period over 4 y
%         debt_output_market  mean qH b' over 4 y
%
%   OPTS fields of the samples (each optional):
%     sample_length          periods of a sample, e.g. the quarters of the
%                            data (default 120)
%     detrend                'hp' (Hodrick-Prescott, default), 'linear' (the
%                            least-squares line of each series in a
%                            sample; of a logged series a log-linear trend)
%                            or 'none'
%     hp_lambda              smoothing of the HP filter (default 1600, for
%                            quarters)
%     exclude_after_reentry  the first periods back in the market that no
%                            sample may hold (default 0)
%   A sample is a run of sample_length consecutive periods of one path in
%   good standing, after the exclusion; each path's runs are cut into
%   samples from their start, and what is left of a run is not used.
%   Standard deviations within a sample divide by its length. Without any
%   sample all statistics are NaN. Re-entries before the first recorded
%   period are not seen.
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 0);
%       exact = liquidityMoments(p, out);
%       sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 1000));
%       mc = liquidityMoments(p, out, sim, struct('sample_length', 80, 'exclude_after_reentry', 8));
%       printLiquidityMoments(exact, mc);
%
%   Under the distribution, an expectation within a state runs over m on
%   each interval of the policy by a 21-point Gauss-Legendre rule of the
%   normal density of m; spreads are those of qH_ND at the chosen issue,
%   formed as the simulation forms them. The exact form finds the policy
%   and the stationary distribution itself, on device 0. The paths' sums
%   run path by path in period order, the jackknife takes each path's sums
%   off the totals; the result does not depend on the number of threads.
%
%   SIM needs the fields in_default, default_event and reentry_event
%   (logical) and output, debt, ib_next, consumption, qH, qL and spread_bp
%   (real double), all of one periods x paths size, with a debt point in
%   ib_next in every good-standing period; its other fields are not read.
%
%   Errors (identifier, message, when):
%     liquidityMoments:nrhs, liquidityMoments:nlhs
%         "Correct format: mom = liquidityMoments(parm_struc, out[, sim[,
%         opts]])": two to four inputs, at most one output.
%     liquidityMoments:InputNotStruc  P or OUT is not a structure,
%         or SIM or OPTS not a structure with one element.
%     liquidityMoments:BadOption  an option of OPTS out of its range or of
%         another class; the message names it.
%     liquidityMoments:ReadParms, liquidityMoments:CheckParms,
%     liquidityMoments:BadSolution, liquidityMoments:NotSolution
%         as for liquidityPolicy, with SIM too: the moments belong to
%         the solution OUT of P.
%     liquidityMoments:BadPaths  a field of SIM is missing, of
%         another class, not a matrix or of another size than in_default,
%         SIM holds no period, or ib_next is no debt point in a
%         good-standing period; the message names the field.
%     liquidityMoments:Policy, liquidityMoments:NotUnique,
%     liquidityMoments:NotFound
%         the exact moments only: as for liquidityPolicy and
%         liquidityDistribution.
%     liquidityMoments:Moments  "Error computing the moments.":
%         memory for the sums of the paths ran out (printed).
%     liquidityMoments:Interrupted  Ctrl-C, as for liquidityPolicy and
%         liquidityDistribution; the sums over paths and states ask every
%         few hundred thousand periods or thousand states.
%
%   Warnings: liquidityMoments:NotConverged (OUT did not converge;
%   the moments follow its last iterate), liquidityMoments:EdgeMass (the
%   exact moments put more than 1% of the mass at an edge of a grid; the
%   message names the edge, its share and the key that moves it: bmax for
%   the debt grid, width_std_tfp for the TFP grid),
%   liquidityMoments:UnknownParameter, as for liquidityPolicy, and
%   liquidityMoments:UnknownOption, a field of OPTS that is no option.
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LIQUIDITYPOLICY, LIQUIDITYDISTRIBUTION, SIMULATELIQUIDITYMODEL,
%   PRINTLIQUIDITYMOMENTS.
