function test_estimate_liquidity_model()
% Moment matching on a small grid: the true parameters are recovered from
% their own exact moments, a trail folder resumes without solving again,
% evaluations without moments are kept and penalised, and bad calls are
% refused with their identifiers.
  p = small();
  [keys, bounds, truth, targets] = recovery_problem(p);
  folder = tempname();
  opts = struct('Display', 0, 'DataCov', diag([0.25, 1e-6, 400]), 'Observations', 120, 'Folder', folder, ...
                'Profile', 'holding_cost', 'ProfilePoints', 3);
  est = estimateLiquidityModel(p, keys, bounds, targets, opts);
  check_recovery(est, keys, truth, targets, bounds);
  check_resume(p, keys, bounds, targets, opts, est, folder);
  check_failures(p, keys, bounds, targets);
  check_refusals(p, keys, bounds, targets);
  file = [tempname() '.png'];
  plotLiquidityIdentification(est, file);
  assert(exist(file, 'file') == 2);
  printf('test_estimate_liquidity_model: all checks passed\n');
end

function p = small()
  p = baseline_parameters();
  p.gridsize_tfp = 5;
  p.gridsize_mpr = 2;
  p.gridsize_b = 12;
end

function [keys, bounds, truth, targets] = recovery_problem(p)
  % Two keys the three targets identify on this grid: the re-entry
  % probability sets the default spell, the holding cost the liquidity
  % discount, and both move the spread.
  keys = {'reenterprob', 'holding_cost'};
  bounds = [0.035 0.045; 0.001 0.004];
  truth = p;
  truth.reenterprob = 0.04;
  truth.holding_cost = 0.003;
  m = liquidityMoments(truth, runLiquidityVfi(truth, 0, 0));
  targets = struct('default_spell_years', m.default_spell_years, 'liquidity_discount', m.liquidity_discount, ...
                   'spread_mean_bp', m.spread_mean_bp);
end

function check_recovery(est, keys, truth, targets, bounds)
  % From the baseline's values, within 1e-6 of the truth relative to it.
  assert(est.converged, est.message);
  for k = 1:numel(keys)
    assert(abs(est.values.(keys{k}) / truth.(keys{k}) - 1) < 1e-6, '%s = %.12g', keys{k}, est.values.(keys{k}));
    assert(est.p.(keys{k}) == est.values.(keys{k}));
  end
  names = fieldnames(targets);
  assert(isequal(est.moment_names, names) && isequal(est.keys, keys'));
  assert(est.objective < 1e-12 && isequal(est.targets, targets));
  for i = 1:numel(names)
    assert(abs(est.moments.(names{i}) / targets.(names{i}) - 1) < 1e-6);
  end
  % The spell is 1 / (4 x reenterprob) whatever the holding cost: the
  % Jacobian's differences find exactly that.
  assert(abs(est.elasticities(1, 1) + 1) < 1e-6 && abs(est.elasticities(1, 2)) < 1e-6);
  assert(isequal(size(est.jacobian), [3 2]) && isequal(est.jacobian_step, 1e-3 * diff(bounds, 1, 2)'));
  assert(all(isfinite(cell2mat(struct2cell(est.se)))) && all(cell2mat(struct2cell(est.se)) > 0));
  assert(isequal(size(est.covariance), [2 2]) && est.covariance(1, 2) == est.covariance(2, 1));
  % Every evaluation of the search, the Jacobian and the profile.
  t = est.trail;
  searched = strcmp(t.purpose, 'search');
  assert(sum(searched) == est.evaluations && sum(strcmp(t.purpose, 'jacobian')) == 4);
  assert(sum(strcmp(t.purpose, 'profile')) == 3 && isequal(est.profile.holding_cost.values, [0.001; 0.0025; 0.004]));
  assert(all(t.converged) && min(t.objective(searched)) == est.objective);
  assert(all(strncmp(t.route, '1) plain from zero', 18)) && all(t.seconds > 0));
  assert(~isempty(strfind(est.table, 'model - target')) && ~isempty(strfind(est.table, 'std. error')));
end

function check_resume(p, keys, bounds, targets, opts, est, folder)
  % The same call on the same folder takes every point from the trail:
  % the same estimate, and the files do not grow.
  before = trail_lines(folder);
  again = estimateLiquidityModel(p, keys, bounds, targets, opts);
  assert(isequal(again.values, est.values) && again.objective == est.objective);
  assert(isequal(again.jacobian, est.jacobian) && isequal(again.covariance, est.covariance));
  assert(isequal(again.trail.seconds, est.trail.seconds));
  assert(isequaln(again.trail.mass_debt_top, est.trail.mass_debt_top));
  assert(isequal(trail_lines(folder), before));
  % A trail of other keys is refused.
  expect_error(@() estimateLiquidityModel(p, {'reenterprob'}, bounds(1, :), targets, rmfield(opts, 'Profile')), ...
               'estimateLiquidityModel:TrailMismatch');
end

function n = trail_lines(folder)
  files = dir(fullfile(folder, 'trail_*.csv'));
  n = 0;
  for f = files'
    n = n + numel(strsplit(fileread(fullfile(folder, f.name)), "\n"));
  end
end

function check_failures(p, keys, bounds, targets)
  % No solve converges in 50 iterations: every evaluation is in the trail
  % without moments, the search sees the penalty floor, and the estimate
  % says it has none.
  q = p;
  q.maxiters = 50;
  warning('off', 'runLiquidityVfi:NotConverged');
  est = estimateLiquidityModel(q, keys, bounds, targets, struct('Display', 0, 'MaxEvaluations', 6));
  assert(~est.converged && strcmp(est.message, 'not converged: no evaluation gave moments'));
  t = est.trail;
  assert(~any(t.converged) && all(isnan(t.defaults_per_year)));
  assert(all(t.objective(strcmp(t.purpose, 'search')) == 1));
  assert(all(strncmp(t.failure, 'not converged after 51 iterations', 33)));
  % Each evaluation is a robust solve: the route shows the fallbacks.
  assert(all(cellfun(@(r) ~isempty(strfind(r, '2) damping with UpdateWeightOldV')), t.route)));
  assert(all(isnan(est.jacobian(:))) && isnan(est.objective));
end

function check_refusals(p, keys, bounds, targets)
  f = @(varargin) @() estimateLiquidityModel(varargin{:});
  o = struct('Display', 0);
  cases = {
    f(p, {'beta'}, [0.96 0.99], targets), 'estimateLiquidityModel:BadStart'
    f(p, {'bta'}, [0.9 0.99], targets), 'estimateLiquidityModel:UnknownKey'
    f(p, {'gridsize_b'}, [10 20], targets), 'estimateLiquidityModel:NotEstimable'
    f(p, {'beta', 'beta'}, [0.9 0.99; 0.9 0.99], targets), 'estimateLiquidityModel:DuplicateKey'
    f(p, keys, bounds(:, [2 1]), targets), 'estimateLiquidityModel:BadBounds'
    f(p, keys, bounds(1, :), targets), 'estimateLiquidityModel:BadBounds'
    f(p, keys, bounds, struct('spread_mean', 700)), 'estimateLiquidityModel:UnknownMoment'
    f(p, keys, bounds, setfield(targets, 'spread_mean_bp', NaN)), 'estimateLiquidityModel:BadTarget'
    f(p, keys, bounds, struct('spread_mean_bp', 700)), 'estimateLiquidityModel:TooFewTargets'
    f(p, keys, bounds, setfield(targets, 'corr_tb_output', 0)), 'estimateLiquidityModel:ZeroTarget'
    f(p, keys, bounds, targets, struct('Weights', struct('share_default', 1))), 'estimateLiquidityModel:UnknownWeight'
    f(p, keys, bounds, targets, struct('DataCov', eye(3))), 'estimateLiquidityModel:BadObservations'
    f(p, keys, bounds, targets, struct('DataCov', eye(2), 'Observations', 10)), 'estimateLiquidityModel:BadDataCov'
    f(p, keys, bounds, targets, struct('Strat', 2)), 'estimateLiquidityModel:UnknownOption'
    f(p, keys, bounds, targets, struct('Optimizer', 'lbfgs')), 'estimateLiquidityModel:BadOption'
    f(p, keys, bounds, targets, struct('Profile', 'beta')), 'estimateLiquidityModel:BadOption'
    f(rmfield(p, 'r'), keys, bounds, targets, o), 'estimateLiquidityModel:ReadParms'
    f(p, 'reenterprob', [0.03 0.05], 7), 'estimateLiquidityModel:InputNotStruc'
    f(p, {1}, [0.03 0.05], targets), 'estimateLiquidityModel:InputNotCell'
  };
  for c = 1:rows(cases)
    expect_error(cases{c, 1}, cases{c, 2});
  end
end
