function p = baseline_parameters()
%BASELINE_PARAMETERS Baseline quarterly calibration of the liquidity model.
%   P = BASELINE_PARAMETERS() returns a structure with the 48 parameters that
%   runLiquidityVfi and inspectLiquidityGrids read. Rates, probabilities and
%   persistences are per quarter. The solver ignores further fields, so the
%   structure may be extended freely.
%
%   The update schedule holds NumUpdateRegimes regimes: UpdateRegimeIter has
%   NumUpdateRegimes-1 entries (the iterations at which the next regime
%   starts) and each UpdateWeightOld* array has NumUpdateRegimes entries (the
%   weight of the old iterate in each regime).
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
