%ESTIMATELIQUIDITYMODEL Estimate parameters by matching exact moments to data targets.
%   EST = ESTIMATELIQUIDITYMODEL(P, KEYS, BOUNDS, TARGETS) finds the values
%   of the parameter keys KEYS (a cell array of real scalar keys of P) within
%   BOUNDS (numel(KEYS) x 2: lower and upper bound per key) whose exact
%   moments (liquidityMoments of a solve of P with those values) come
%   closest to TARGETS, a structure of moment names (fields of
%   liquidityMoments) to data values.
%   EST = ESTIMATELIQUIDITYMODEL(P, KEYS, BOUNDS, TARGETS, OPTS) takes options.
%
%   The objective is J = sum_i w_i (m_i - t_i)^2 over the targets, with
%   w_i = 1 / t_i^2 (each squared deviation relative to its target) unless
%   OPTS.Weights says otherwise. Every evaluation solves P with the keys set,
%   from zero, so that it depends on its parameters alone. An evaluation
%   whose solve does not converge (or whose chain has no unique stationary
%   distribution) gives no moments: the trail keeps it with NaN moments, and
%   the search sees a penalty, twice the largest objective of an evaluation
%   with moments before it in the same search (at least 1). The search is
%   NLopt's BOBYQA (bound-constrained, derivative-free), started at OPTS.Start.
%
%   Options (field names match whatever their case):
%     Weights         structure of target names to weights w_i >= 0
%     DataCov         the data moments' covariance Omega, one row and column
%                     per target in the order of fieldnames(TARGETS)
%     Observations    sample length N of the data: the data moments have
%                     covariance Omega / N; with DataCov, standard errors
%     Start           starting values, one per key (default: the values in P)
%     Display         1 (default): a line per evaluation and the tables at
%                     the end; 0: silent (the solver's own lines remain)
%     MaxEvaluations  evaluations of each search (default 200)
%     Folder          folder of the trail: every evaluation is written there
%                     as it finishes (trail_*.csv); a folder holding a trail
%                     of the same keys is resumed, its points not solved again
%     Profile         a key or cell array of keys: the objective along each
%                     key's bounds, the other keys at the estimate
%     ProfilePoints   points of each profile (default 11)
%     Starts          searches (default 1): the start and Starts - 1 points of
%                     a Latin hypercube over the bounds drawn from Seed; the
%                     lowest objective wins
%     Seed            seed of that design (default 0)
%     Optimizer       'bobyqa' (default), 'sbplx', 'neldermead' or 'cobyla'
%     Strategy        how each evaluation solves (runLiquidityVfi's
%                     strategies): 'robust' (default: the plain solve,
%                     then its fallbacks where it does not converge),
%                     'plain' or 'fast'; the trail's route lists the solves
%     Device          device of every solve (default 0)
%
%   Output EST, a structure:
%     values          key -> estimate
%     p               P with the keys at the estimate
%     moments         every moment of liquidityMoments at the estimate
%     targets         TARGETS
%     objective, converged, message, evaluations
%                     the best search's objective, the optimiser's verdict
%                     (logical) and in words, and its evaluations
%     keys, moment_names
%                     the keys and the targeted moments, in the order of the
%                     columns and rows below
%     jacobian        d moment / d key at the estimate, targets x keys, by
%                     central differences of the exact moments (one-sided
%                     near a bound)
%     jacobian_step   their steps, 0.001 x each bound interval
%     elasticities    d log(moment) / d log(key), targets x keys
%     se, covariance  key -> standard error and the keys' covariance, from
%                     the sandwich of minimum distance with the weights W,
%                     (G'WG)^-1 G'W (Omega/N) W G (G'WG)^-1, G the Jacobian;
%                     [] without DataCov and Observations
%     se_note         why there are no standard errors, if there are none
%     trail           every evaluation as columns: purpose ('search',
%                     'jacobian', 'profile'), start, each key, each moment,
%                     the stationary mass at the grids' edges (mass_debt_top,
%                     mass_tfp_low, mass_tfp_high), objective, converged,
%                     seconds, route (the solves of the strategy: what each
%                     solved, from where, its iterations and verdict; in the
%                     trail's file with its commas as semicolons), failure
%                     (why there are no moments)
%     profile         key -> struct(values, objective, converged), or an
%                     empty structure without OPTS.Profile
%     start_objectives the best objective of each search
%     table           the printed tables: parameter, estimate, standard
%                     error, bounds; moment, target, model, model - target;
%                     the elasticities
%
%   Ctrl-C stops at the solve that is running and raises
%   estimateLiquidityModel:Interrupted; the evaluations done stay in the
%   trail (OPTS.Folder, or a new folder of tempdir that the message names),
%   and OPTS.Folder set to that folder resumes.
%
%   Errors:
%     estimateLiquidityModel:nrhs
%     estimateLiquidityModel:nlhs
%     estimateLiquidityModel:InputNotStruc
%     estimateLiquidityModel:InputNotCell
%     estimateLiquidityModel:UnknownOption
%     estimateLiquidityModel:BadOption
%     estimateLiquidityModel:NoKeys
%     estimateLiquidityModel:UnknownKey  (with the nearest key)
%     estimateLiquidityModel:NotEstimable  (a key that is no real scalar)
%     estimateLiquidityModel:DuplicateKey
%     estimateLiquidityModel:BadBounds
%     estimateLiquidityModel:BadStart  (a start outside the bounds)
%     estimateLiquidityModel:NoTargets
%     estimateLiquidityModel:UnknownMoment  (no field of liquidityMoments)
%     estimateLiquidityModel:DuplicateMoment
%     estimateLiquidityModel:BadTarget  (NaN, infinite or not a scalar)
%     estimateLiquidityModel:TooFewTargets
%     estimateLiquidityModel:UnknownWeight
%     estimateLiquidityModel:BadWeight
%     estimateLiquidityModel:ZeroTarget  (a zero target without a weight)
%     estimateLiquidityModel:BadDataCov
%     estimateLiquidityModel:BadObservations
%     estimateLiquidityModel:ReadParms
%     estimateLiquidityModel:Trail
%     estimateLiquidityModel:TrailMismatch  (a folder of another estimation)
%     estimateLiquidityModel:Interrupted
%
%   Example:
%     p = baseline_parameters();
%     t = struct('default_spell_years', 6.5, 'liquidity_discount', 0.003, ...
%                'spread_mean_bp', 700);
%     est = estimateLiquidityModel(p, {'reenterprob', 'holding_cost'}, ...
%                                  [0.03 0.05; 0.001 0.004], t);
%     plotLiquidityIdentification(est, 'identification.png');
%
%   See also liquidityMoments, plotLiquidityIdentification, sweepLiquidityModel.
