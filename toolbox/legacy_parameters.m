function p = legacy_parameters()
%LEGACY_PARAMETERS Quarterly calibration in the older parameter form.
%   P = LEGACY_PARAMETERS() returns a structure with the 46 parameters that
%   inspectLegacyInputs reads: the older model has no market price of risk,
%   gives the ends of the log-TFP grid directly, and lets the output cost of
%   default depend on debt (d_b, d_bb, d_yb). The values follow
%   BASELINE_PARAMETERS where the two forms share a parameter; the debt terms
%   of the default cost are off, so output in default is that of the
%   current model. Units as in BASELINE_PARAMETERS: a period is a quarter,
%   debt (face value) and output in units of output.
%
%   Keys of the older form only:
%     rH                 interest rate of high-valuation investors [per
%                        quarter]
%     rL                 interest rate of low-valuation investors [per
%                        quarter]
%     d_b                linear debt coefficient of the output cost of
%                        default d_y*y + d_yy*y^2 + d_b*b + d_bb*b^2 +
%                        d_yb*y*b, floored at 0 and capped at output y [-]
%     d_bb               quadratic debt coefficient of that cost [1/output]
%     d_yb               output-debt cross coefficient of that cost
%                        [1/output]
%     tfp_lb             lower end of the log-TFP grid [log points]
%     tfp_ub             upper end of the log-TFP grid [log points]
%     conv_chk_tfp_lb    lower log-TFP bound of a convergence-check window;
%                        reported only [log points]
%     conv_chk_tfp_ub    upper log-TFP bound of that window; reported only
%                        [log points]
%   Keys shared with BASELINE_PARAMETERS, with the meaning and unit given
%   there (d_y and d_yy are the output terms of the cost above):
%     rra, beta, clb, msd_mmean, msd_mstd, msd_mlb, msd_mub, msd_mDval,
%     max_def_prob, d_y, d_yy, errtol_bisect, maxiters_bisect,
%     holding_cost, prob_liqshock, prob_meet_mkt_maker_ND,
%     prob_meet_mkt_maker_D, bargain_power_mkt_maker_ND,
%     bargain_power_mkt_maker_D, reenterprob, debt_z, debt_m,
%     debt_writedown_reentry, recovery_bmax, gridsize_tfp, gridsize_b, bmax,
%     sigma_tfp, rho_tfp, maxiters, errtolV, errtolQ, NumUpdateRegimes,
%     UpdateRegimeIter, UpdateWeightOldV, UpdateWeightOldQ,
%     UpdateWeightOldDefProb.
%
%   Example:
%       p = legacy_parameters();
%       p.d_yb = 0.05;
%       inspectLegacyInputs(p);
%
%   See also BASELINE_PARAMETERS, INSPECTLEGACYINPUTS.

% Preferences
p.rra = 2;                 % coefficient of relative risk aversion
p.beta = 0.954;            % quarterly discount factor of the borrower
p.clb = 1e-6;              % floor on consumption before utility is taken

% m shock: normal, truncated to [msd_mlb, msd_mub], added to consumption
p.msd_mmean = 0;           % mean of the m shock
p.msd_mstd = 0.003;        % standard deviation of the m shock
p.msd_mlb = -0.006;        % lower end of the m-shock support (two standard deviations)
p.msd_mub = 0.006;         % upper end of the m-shock support (two standard deviations)
p.msd_mDval = -0.006;      % an m value inside the support

% Default: cost d_y*y + d_yy*y^2 + d_b*b + d_bb*b^2 + d_yb*y*b, floored at 0 and capped at y
p.max_def_prob = 0.75;     % largest default probability of a debt-raising choice
p.d_y = -0.18819;          % linear output term of the default cost
p.d_yy = 0.24558;          % quadratic output term of the default cost
p.d_b = 0;                 % linear debt term of the default cost
p.d_bb = 0;                % quadratic debt term of the default cost
p.d_yb = 0;                % output-debt cross term of the default cost

% Bisection for the m-shock thresholds
p.errtol_bisect = 1e-10;   % tolerance of the threshold bisection
p.maxiters_bisect = 100;   % iteration cap of the threshold bisection

% Bond market
p.rH = 0.01;                          % quarterly rate of high-valuation investors
p.rL = 0.012;                         % quarterly rate of low-valuation investors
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

% Grids and TFP process
p.gridsize_tfp = 21;             % number of TFP grid points
p.gridsize_b = 100;              % number of debt grid points
p.bmax = 1.5;                    % largest debt level
p.sigma_tfp = 0.027092;          % standard deviation of the log-TFP innovation
p.rho_tfp = 0.948503;            % quarterly persistence of log TFP
sd_z = p.sigma_tfp / sqrt(1 - p.rho_tfp^2);  % unconditional standard deviation of log TFP
p.tfp_lb = -3 * sd_z;            % lower end of the log-TFP grid (three standard deviations)
p.tfp_ub = 3 * sd_z;             % upper end of the log-TFP grid (three standard deviations)
p.conv_chk_tfp_lb = -2 * sd_z;   % lower log-TFP bound of the convergence-check window
p.conv_chk_tfp_ub = 2 * sd_z;    % upper log-TFP bound of the convergence-check window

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
