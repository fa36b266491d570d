function p = baseline_parameters()
%BASELINE_PARAMETERS Baseline quarterly calibration of the liquidity model.
%   P = BASELINE_PARAMETERS() returns a structure with every parameter that
%   runLiquidityVfi and inspectLiquidityGrids read.
%
%   Units: a period is a quarter, so rates, probabilities and persistences
%   are per quarter. Debt is the face value of the bonds and, like output
%   and consumption, in units of output (output is 1 at log TFP 0); the m
%   shock is in units of consumption; bond prices are per unit of face
%   value; values are in units of utility. [-] marks a pure number.
%
%   Keys:
%   Preferences
%     rra                         coefficient of relative risk aversion:
%                                 utility c^(1-rra)/(1-rra); rra > 0,
%                                 rra ~= 1 [-]
%     beta                        discount factor of the borrower, per
%                                 quarter [-]
%     clb                         floor on consumption (and on output in
%                                 default) before utility is taken [output]
%   m shock: normal, truncated to [msd_mlb, msd_mub], added to consumption
%     msd_mmean                   mean of the m shock [consumption]
%     msd_mstd                    standard deviation of the m shock
%                                 [consumption]
%     msd_mlb                     lower end of the m-shock support; -Inf
%                                 leaves it untruncated below [consumption]
%     msd_mub                     upper end of the m-shock support
%                                 [consumption]
%     msd_mDval                   an m value that must lie inside the
%                                 support; checked and reported only
%                                 [consumption]
%   Default
%     max_def_prob                largest next-quarter default probability
%                                 of a debt choice that raises the
%                                 outstanding debt; such choices above it
%                                 are barred [probability per quarter]
%     d_y                         linear coefficient of the output cost of
%                                 default d_y*y + d_yy*y^2, which is floored
%                                 at 0 and capped at output y [-]
%     d_yy                        quadratic coefficient of that cost
%                                 [1/output]
%   Bisection for the m-shock switch points and default threshold
%     errtol_bisect               tolerance on the width of the bisection
%                                 bracket [consumption]
%     maxiters_bisect             iteration cap of the bisection [count]
%   Bond market
%     r                           risk-free interest rate; bond prices are
%                                 discounted by 1+r [per quarter]
%     holding_cost                holding cost paid by a low-valuation
%                                 holder [output per unit of face value,
%                                 per quarter]
%     prob_liqshock               probability of a liquidity shock that
%                                 turns a high-valuation holder into a
%                                 low-valuation one [probability per
%                                 quarter]
%     prob_meet_mkt_maker_ND      probability that a low-valuation holder
%                                 meets a market maker, borrower in good
%                                 standing [probability per quarter]
%     prob_meet_mkt_maker_D       the same, borrower in default
%                                 [probability per quarter]
%     bargain_power_mkt_maker_ND  bargaining power of the market maker, the
%                                 share of the gain it keeps, borrower in
%                                 good standing [share, 0 to 1]
%     bargain_power_mkt_maker_D   the same, borrower in default [share, 0
%                                 to 1]
%     reenterprob                 probability of re-entering the market
%                                 after default [probability per quarter]
%   Long-term debt
%     debt_z                      coupon paid on the share of the debt
%                                 that does not mature [output per unit of
%                                 face value, per quarter]
%     debt_m                      share of the debt that matures each
%                                 quarter [share per quarter]
%     debt_writedown_reentry      share of the debt written down at
%                                 re-entry [share, 0 to 1]
%     recovery_bmax               cap on the debt carried into re-entry;
%                                 Inf for no cap [output, face value]
%   Grids
%     width_std_tfp               half-width of the log-TFP grid
%                                 [unconditional standard deviations of
%                                 log TFP]
%     width_std_mpr               half-width of the grid of the market
%                                 price of risk [unconditional standard
%                                 deviations of the mpr]
%     conv_chk_width_std_tfp      TFP window of a convergence check;
%                                 reported only [standard deviations]
%     conv_chk_width_std_mpr      mpr window of that check; reported only
%                                 [standard deviations]
%     conv_chk_b_ub               upper debt level of that window; reported
%                                 only [output, face value]
%     gridsize_tfp                number of TFP grid points, 2 to 256
%                                 [count]
%     gridsize_mpr                number of grid points of the market price
%                                 of risk, 1 to 32 [count]
%     gridsize_b                  number of debt grid points, 2 to 512
%                                 [count]
%     bmax                        largest debt level; the debt grid is
%                                 (0:gridsize_b-1)*bmax/(gridsize_b-1)
%                                 [output, face value]
%   Exogenous processes: AR(1), discretised on even grids
%     rho_tfp                     persistence of log TFP [-]
%     sigma_tfp                   standard deviation of the log-TFP
%                                 innovation [log points]
%     mean_mpr                    unconditional mean of the market price of
%                                 risk [-]
%     rho_mpr                     persistence of the market price of risk
%                                 [-]
%     sigma_mpr                   standard deviation of the innovation of
%                                 the market price of risk [-]
%     corr_sdf_tfp_shock          correlation of the shock of the
%                                 stochastic discount factor with the TFP
%                                 shock, in (-1, 1) [-]
%   Value-function iteration
%     maxiters                    iteration cap: at most maxiters+1
%                                 iterations run [count]
%     errtolV                     tolerance on the largest change of the
%                                 value functions in one iteration
%                                 [utility]
%     errtolQ                     tolerance on the largest change of the
%                                 bond prices and the default probability
%                                 in one iteration [price per unit of face
%                                 value, probability]
%     NumUpdateRegimes            number of damping regimes, at least 1
%                                 [count]
%     UpdateRegimeIter            NumUpdateRegimes-1 iteration counts: the
%                                 next regime begins after each [iterations]
%     UpdateWeightOldV            per regime, weight of the old value
%                                 functions when they are blended with the
%                                 new ones [share, 0 to 1]
%     UpdateWeightOldQ            per regime, weight of the old bond prices
%                                 [share, 0 to 1]
%     UpdateWeightOldDefProb      per regime, weight of the old default
%                                 probabilities [share, 0 to 1]
%
%   A field that is not one of these keys is ignored with the warning
%   runLiquidityVfi:UnknownParameter (inspectLiquidityGrids:UnknownParameter),
%   which names the nearest key.
%
%   Example:
%       p = baseline_parameters();
%       p.gridsize_tfp = 11;
%       s = inspectLiquidityGrids(p);
%
%   See also LEGACY_PARAMETERS, INSPECTLIQUIDITYGRIDS, RUNLIQUIDITYVFI.

% Preferences
p.rra = 2;                 % coefficient of relative risk aversion
p.beta = 0.954;            % quarterly discount factor of the borrower
p.clb = 1e-6;              % floor on consumption before utility is taken

% m shock: normal, truncated to [msd_mlb, msd_mub], added to consumption
p.msd_mmean = 0;           % mean of the m shock
p.msd_mstd = 0.003;        % standard deviation of the m shock
p.msd_mlb = -0.006;        % lower end of the m-shock support (two standard deviations)
p.msd_mub = 0.006;         % upper end of the m-shock support (two standard deviations)
p.msd_mDval = -0.006;      % an m value inside the support (checked only)

% Default
p.max_def_prob = 0.75;     % largest default probability of a debt-raising choice
p.d_y = -0.18819;          % linear coefficient of the output cost of default
p.d_yy = 0.24558;          % quadratic coefficient of the output cost of default

% Bisection for the m-shock thresholds
p.errtol_bisect = 1e-10;   % tolerance of the threshold bisection
p.maxiters_bisect = 100;   % iteration cap of the threshold bisection

% Bond market
p.r = 0.01;                           % quarterly risk-free rate
p.holding_cost = 0.002;               % quarterly holding cost of low-valuation holders
p.prob_liqshock = 0.05;               % quarterly probability of a liquidity shock
p.prob_meet_mkt_maker_ND = 0.9;       % probability of meeting a market maker, not in default
p.prob_meet_mkt_maker_D = 0.3;        % probability of meeting a market maker, in default
p.bargain_power_mkt_maker_ND = 0.1;   % market maker's bargaining power, not in default
p.bargain_power_mkt_maker_D = 0.5;    % market maker's bargaining power, in default
p.reenterprob = 0.0385;               % quarterly probability of re-entering markets after default

% Long-term debt
p.debt_z = 0.03;                 % coupon per unit of face value
p.debt_m = 0.05;                 % share of the debt maturing each quarter
p.debt_writedown_reentry = 0.4;  % share of the debt written down at re-entry
p.recovery_bmax = 10;            % cap on the debt carried into re-entry

% Grids
p.width_std_tfp = 3;             % half-width of the log-TFP grid, in unconditional standard deviations
p.width_std_mpr = 2;             % half-width of the mpr grid, in unconditional standard deviations
p.conv_chk_width_std_tfp = 2;    % TFP window of the convergence check, in standard deviations (reported only)
p.conv_chk_width_std_mpr = 2;    % mpr window of the convergence check, in standard deviations (reported only)
p.conv_chk_b_ub = 1.5;           % upper debt level of the convergence-check window (reported only)
p.gridsize_tfp = 21;             % number of TFP grid points
p.gridsize_mpr = 3;              % number of market-price-of-risk grid points
p.gridsize_b = 100;              % number of debt grid points
p.bmax = 1.5;                    % largest debt level

% Exogenous processes
p.rho_tfp = 0.948503;            % quarterly persistence of log TFP
p.sigma_tfp = 0.027092;          % standard deviation of the log-TFP innovation
p.mean_mpr = 3;                  % unconditional mean of the market price of risk
p.rho_mpr = 0.9;                 % quarterly persistence of the market price of risk
p.sigma_mpr = 1;                 % standard deviation of the mpr innovation
p.corr_sdf_tfp_shock = 0.5;      % correlation of the discount-factor shock with the TFP shock

% Value-function iteration
p.maxiters = 4000;               % iteration cap
p.errtolV = 1e-6;                % convergence tolerance of the value functions
p.errtolQ = 1e-6;                % convergence tolerance of prices and default probabilities
p.NumUpdateRegimes = 2;          % number of update regimes
p.UpdateRegimeIter = 200;        % iteration at which the second regime starts
p.UpdateWeightOldV = [0.5 0];    % weight of the old value functions, per regime
p.UpdateWeightOldQ = [0.9 0.8];  % weight of the old prices, per regime
p.UpdateWeightOldDefProb = [0.9 0.8];  % weight of the old default probabilities, per regime
end
