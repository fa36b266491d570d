function test_simulation()
% The solved model as a researcher uses it, on a small calibration: the
% exact policy in the m shock, the exact stationary distribution, and
% Monte Carlo paths whose frequencies and moments agree with them.
  p = baseline_parameters();
  p.gridsize_tfp = 7;
  p.gridsize_mpr = 3;
  p.gridsize_b = 30;
  out = runLiquidityVfi(p, 0, 0);
  assert(out.iter <= p.maxiters);
  a = liquiditySolutionArrays(out, p);

  pol = liquidityPolicy(p, out);
  check_policy(p, out, a, pol);
  dist = liquidityDistribution(p, out);
  check_distribution(p, a, pol, dist);

  assert(strcmp(dist.method, 'iteration'));
  check_nearly_decomposable(p);

  sim = simulateLiquidityModel(p, out, struct('periods', 400, 'paths', 2500, 'seed', 11));
  check_paths(p, a, pol, sim);
  check_moments(p, out, sim);
  check_options(p, out, a);
  check_refusals(p, out);
  printf('test_simulation: all checks passed\n');
end

function check_policy(p, out, a, pol)
  % Intervals tile [defthresh, msd_mub] top down; with the default
  % probability their probabilities make 1.
  assert(all(abs(squeeze(sum(pol.prob, 1)) + pol.defprob_now - 1) < 1e-12)(:));
  k = pol.nintervals(:)';
  lo = reshape(pol.m_lo, size(pol.m_lo, 1), []);
  hi = reshape(pol.m_hi, size(pol.m_hi, 1), []);
  for s = find(k > 0)
    assert(hi(1, s) == p.msd_mub && lo(k(s), s) == pol.defthresh(s));
    assert(isequal(lo(1:k(s)-1, s), hi(2:k(s), s)));
  end
  assert(all(pol.defthresh(pol.nintervals == 0) == p.msd_mub));

  % The choice at the mean shock agrees with the solver's idx_bchoice
  % wherever the borrower repays there and no switch point lies within
  % the bisection tolerance of the mean.
  idx = a.idx_bchoice + 1;
  repays = pol.choice_at_mean > 0;
  near = squeeze(any(abs(pol.m_lo - p.msd_mmean) <= 2 * p.errtol_bisect, 1));
  differ = repays & pol.choice_at_mean ~= idx & ~near;
  assert(~any(differ(:)), '%d states choose otherwise at the mean than idx_bchoice', nnz(differ));
  % The threshold recomputed on the returned arrays is the solver's, up to
  % the last iteration's change.
  assert(max(abs(pol.defthresh(:) - out.defthresh(:))) < 1e-6);
end

function check_distribution(p, a, pol, dist)
  assert(abs(sum(dist.good(:)) + sum(dist.in_default(:)) - 1) < 1e-12);
  assert(all(dist.good(:) >= 0) && all(dist.in_default(:) >= 0));
  % Stationary: one step of the chain, written out here state by state,
  % leaves it where it is.
  nb = a.nb; nmpr = a.nmpr; ny = a.ny;
  reenter = reentry_index(p, a.grid_b);
  lambda = p.reenterprob;
  G = zeros(nb, nmpr, ny);
  D = zeros(nb, nmpr, ny);
  for iy = 1:ny
    for im = 1:nmpr
      for ib = 1:nb
        g = dist.good(ib, im, iy);
        d = pol.defprob_now(ib, im, iy);
        for k = 1:pol.nintervals(ib, im, iy)
          j = pol.choice(k, ib, im, iy);
          G(j, im, iy) += g * pol.prob(k, ib, im, iy);
        end
        lost = g * d + dist.in_default(ib, im, iy);
        D(ib, im, iy) += (1 - lambda) * lost;
        G(reenter(ib), im, iy) += lambda * lost;
      end
    end
  end
  T = kron(a.P_y, a.P_mpr);   % (iy, im) -> (iy', im'), mpr fastest
  next = @(X) reshape(reshape(permute(X, [1 2 3]), nb, []) * T, nb, nmpr, ny);
  assert(max(abs(next(G)(:) - dist.good(:))) < 1e-12);
  assert(max(abs(next(D)(:) - dist.in_default(:))) < 1e-12);
end

% Two mpr points two unconditional deviations apart: the mpr switches with
% probability 2e-5 a period, so iterating the chain would take far too long
% and the distribution is found directly, still stationary.
function check_nearly_decomposable(p)
  p.gridsize_mpr = 2;
  out = runLiquidityVfi(p, 0, 0);
  a = liquiditySolutionArrays(out, p);
  assert(a.P_mpr(1, 2) < 1e-4);
  pol = liquidityPolicy(p, out);
  dist = liquidityDistribution(p, out);
  assert(strcmp(dist.method, 'sparse LU'), 'found by %s', dist.method);
  check_distribution(p, a, pol, dist);
  % Both mpr points carry half the mass, as the symmetric P_mpr implies.
  perMpr = squeeze(sum(sum(dist.good + dist.in_default, 3), 1));
  assert(max(abs(perMpr - 0.5)) < 1e-9);
end

function idx = reentry_index(p, grid_b)
  keep = 1 - p.debt_writedown_reentry;
  f = [keep; min(keep, p.recovery_bmax ./ grid_b(2:end))];
  [~, idx] = min(abs(grid_b' - f .* grid_b), [], 2);
end

function check_paths(p, a, pol, sim)
  [T, P] = size(sim.iy);
  good = ~sim.in_default;
  assert(isequal(good, sim.ib_next > 0));
  assert(isequal(sim.default_event, sim.in_default & ~isnan(sim.m)));
  % m: drawn in good standing and in the period of default only, from the
  % normal truncated to [msd_mlb, msd_mub].
  m = sim.m(~isnan(sim.m));
  assert(all(m >= p.msd_mlb & m <= p.msd_mub));
  alpha = (p.msd_mlb - p.msd_mmean) / p.msd_mstd;
  beta = (p.msd_mub - p.msd_mmean) / p.msd_mstd;
  phi = @(z) exp(-z .^ 2 / 2) / sqrt(2 * pi);
  Phi = @(z) 0.5 * erfc(-z / sqrt(2));
  mass = Phi(beta) - Phi(alpha);
  meanM = p.msd_mmean + p.msd_mstd * (phi(alpha) - phi(beta)) / mass;
  varM = p.msd_mstd ^ 2 * (1 + (alpha * phi(alpha) - beta * phi(beta)) / mass - ((phi(alpha) - phi(beta)) / mass) ^ 2);
  assert(abs(mean(m) - meanM) < 4 * sqrt(varM / numel(m)));
  assert(abs(mean(m .^ 2) - (varM + meanM ^ 2)) < 4 * std(m .^ 2) / sqrt(numel(m)));
  % The truncated normal's mass near each end, not piled on the ends.
  assert(abs(mean(m < p.msd_mlb + 0.1 * p.msd_mstd) - (Phi(alpha + 0.1) - Phi(alpha)) / mass) < 0.002);

  % Prices, spread, output and consumption are the solution's at the state
  % and the chosen issue.
  at = sub2ind([a.nb a.nmpr a.ny], sim.ib_next(good), sim.impr(good), sim.iy(good));
  assert(isequal(sim.qH(good), a.qH_ND(at)) && isequal(sim.qL(good), a.qL_ND(at)));
  assert(max(abs(sim.spread_bp(good) - a.spreadH_ND(at)) ./ abs(a.spreadH_ND(at))) < 1e-12);
  assert(all(isnan(sim.qH(~good))) && all(isnan(sim.spread_bp(~good))));
  assert(isequal(sim.output(good), a.grid_y_nd(sim.iy(good))));
  assert(isequal(sim.output(~good), a.grid_y_d(sim.iy(~good))));
  assert(isequal(sim.consumption(~good), max(p.clb, a.grid_y_d(sim.iy(~good)))));
  assert(isequal(sim.debt, a.grid_b(sim.ib)));
  % The consumption of a repaying period is m plus the cash of the interval
  % that holds m.
  s = find(good, 1, 'last');
  st = {sim.ib(s), sim.impr(s), sim.iy(s)};
  k = find(sim.m(s) >= pol.m_lo(:, st{:}), 1);
  assert(pol.choice(k, st{:}) == sim.ib_next(s));
  assert(sim.consumption(s) == sim.m(s) + pol.cash(k, st{:}));

  % Timing: debt next period is the choice, or frozen in default; re-entry
  % at the written-down debt point in the first good period after default.
  now = 1:T-1; later = 2:T;
  chose = good(now, :);
  assert(isequal(sim.ib(later, :)(chose & good(later, :) | chose & sim.default_event(later, :)), ...
                 sim.ib_next(now, :)(chose & good(later, :) | chose & sim.default_event(later, :))));
  stays = sim.in_default(now, :) & sim.in_default(later, :) & ~sim.default_event(later, :);
  assert(isequal(sim.ib(later, :)(stays), sim.ib(now, :)(stays)));
  back = sim.in_default(now, :) & (good(later, :) | sim.default_event(later, :));
  % reentry_event marks a re-entry that is a good-standing period, not one
  % in which the borrower defaults at once.
  assert(isequal(sim.reentry_event(later, :), back & good(later, :)));
  assert(any(back(:) & sim.default_event(later, :)(:)), 'no immediate default after re-entry to check');
  reenter = reentry_index(p, a.grid_b);
  assert(isequal(sim.ib(later, :)(back), reenter(sim.ib(now, :)(back))));
  % Re-entry happens with probability reenterprob from each period in default.
  inDefault = sim.in_default(now, :);
  rate = mean(back(inDefault));
  lambda = p.reenterprob;
  assert(abs(rate - lambda) < 4 * sqrt(lambda * (1 - lambda) / nnz(inDefault)));

  % Transition frequencies of TFP and mpr match P_y and P_mpr row by row.
  check_transitions(sim.iy(now, :), sim.iy(later, :), a.P_y);
  check_transitions(sim.impr(now, :), sim.impr(later, :), a.P_mpr);

  % The realised default frequency next period matches the mean of defprob
  % at the chosen debt.
  choice = sub2ind([a.nb a.nmpr a.ny], sim.ib_next(now, :)(chose), sim.impr(now, :)(chose), sim.iy(now, :)(chose));
  realised = sim.default_event(later, :)(chose);
  predicted = a.defprob(choice);
  assert(abs(mean(realised) - mean(predicted)) < 4 * sqrt(mean(predicted .* (1 - predicted)) / numel(realised)), ...
         'default frequency %g against mean defprob %g', mean(realised), mean(predicted));
end

function check_transitions(from, to, P)
  n = rows(P);
  for i = 1:n
    here = from == i;
    N = nnz(here);
    if N < 500
      continue;
    end
    freq = accumarray(to(here), 1, [n 1])' / N;
    assert(all(abs(freq - P(i, :)) <= 5 * sqrt(P(i, :) .* (1 - P(i, :)) / N) + 1e-9), ...
           'transitions from point %d do not follow the matrix', i);
  end
end

function check_moments(p, out, sim)
  exact = liquidityMoments(p, out);
  mc = liquidityMoments(p, out, sim);
  names = fieldnames(exact.se);
  for k = 1:numel(names)
    z = (mc.(names{k}) - exact.(names{k})) / mc.se.(names{k});
    assert(abs(z) < 4, 'moment %s: exact %g, paths %g (standard error %g)', names{k}, ...
           exact.(names{k}), mc.(names{k}), mc.se.(names{k}));
    assert(exact.se.(names{k}) == 0 && mc.se.(names{k}) > 0);
  end
  % The edge masses are the paths' frequencies at the edges of the grids
  % (persistent paths: a few standard errors of their ~1e6 periods).
  freq = [mean(sim.ib(:) == p.gridsize_b), mean(sim.iy(:) == 1), mean(sim.iy(:) == p.gridsize_tfp)];
  masses = [exact.mass_debt_top, exact.mass_tfp_low, exact.mass_tfp_high];
  assert(all(abs(freq - masses) < 0.005), 'edge masses %s, frequencies %s', mat2str(masses), mat2str(freq));
  % Every period is in default or repaying; a spell averages 1/reenterprob
  % periods.
  assert(abs(exact.default_spell_years - 1 / (4 * p.reenterprob)) < 1e-9);
  table = printLiquidityMoments(mc, struct('spread_mean_bp', 815));
  assert(!isempty(strfind(table, 'standard errors')) && !isempty(strfind(table, '815.0')));
end

function check_options(p, out, a)
  % The default start: drawn from the stationary distribution, so the
  % first period is spent in default with its probability there.
  dist = liquidityDistribution(p, out);
  sim = simulateLiquidityModel(p, out, struct('periods', 1, 'paths', 4000));
  share = sum(dist.in_default(:)) + sum(dist.good(:) .* reshape(liquidityPolicy(p, out).defprob_now, [], 1));
  assert(abs(mean(sim.in_default(1, :)) - share) < 4 * sqrt(share * (1 - share) / 4000));
  % A start given in part: the rest good standing, no debt, the middle TFP
  % and mpr points (the lower one of an even grid), after 500 burn-in
  % periods unless burn_in says otherwise.
  sim = simulateLiquidityModel(p, out, struct('periods', 3, 'paths', 4, 'burn_in', 0, 'initial_ib', 1));
  assert(all(sim.iy(1, :) == ceil(a.ny / 2)) && all(sim.impr(1, :) == ceil(a.nmpr / 2)));
  assert(all(sim.ib(1, :) == 1) && ~any(sim.in_default(1, :)) && ~any(sim.reentry_event(1, :)));
  % A start in default, per path.
  opts = struct('periods', 3, 'paths', 2, 'burn_in', 0, 'initial_default', [true false], ...
                'initial_ib', [5 7], 'initial_iy', 2, 'initial_impr', [1 2]);
  sim = simulateLiquidityModel(p, out, opts);
  assert(isequal(sim.in_default(1, :), [true false]) && isequal(sim.ib(1, :), [5 7]));
  assert(isequal(sim.iy(1, :), [2 2]) && isequal(sim.impr(1, :), [1 2]) && ~sim.default_event(1, 1));
  % Path 4 of five, regenerated alone.
  all = simulateLiquidityModel(p, out, struct('periods', 50, 'paths', 5, 'seed', 3));
  one = simulateLiquidityModel(p, out, struct('periods', 50, 'paths', 1, 'seed', 3, 'first_path', 4));
  for f = fieldnames(all)'
    assert(isequaln(all.(f{1})(:, 4), one.(f{1})), 'field %s of path 4 differs', f{1});
  end
  % An unconverged solution still simulates, with a warning.
  q = p;
  q.maxiters = 3;
  rough = runLiquidityVfi(q, 0, 0);
  lastwarn('');
  evalc('sim = simulateLiquidityModel(q, rough, struct(''periods'', 5, ''paths'', 2));');
  [~, id] = lastwarn();
  assert(strcmp(id, 'simulateLiquidityModel:NotConverged') && isequal(size(sim.iy), [5 2]));
end

function check_refusals(p, out)
  other = p;
  other.gridsize_b = 31;
  moved = p;
  moved.rho_tfp = 0.9;
  notResult = struct('CVD', out.CVD);
  sim = simulateLiquidityModel(p, out, struct('periods', 3, 'paths', 2));
  bad = {
    @() simulateLiquidityModel(other, out),                          'simulateLiquidityModel:BadSolution'
    @() simulateLiquidityModel(moved, out),                          'simulateLiquidityModel:BadSolution'
    @() simulateLiquidityModel(p, notResult),                        'simulateLiquidityModel:BadSolution'
    @() simulateLiquidityModel(p, setfield(out, 'idx_bchoice', out.idx_bchoice + 0.5)), 'simulateLiquidityModel:BadSolution'
    @() liquidityPolicy(other, out),                                 'liquidityPolicy:BadSolution'
    @() liquidityDistribution(p, notResult),                         'liquidityDistribution:BadSolution'
    @() simulateLiquidityModel(p, out, 3),                           'simulateLiquidityModel:InputNotStruc'
    @() simulateLiquidityModel(p, out, struct('periods', 0)),        'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('periods', 2.5)),      'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('periods', NaN)),      'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('paths', -1)),         'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('paths', [2 3])),      'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('paths', 'ten')),      'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('seed', -1)),          'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('seed', 2 ^ 32)),      'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('burn_in', -1)),       'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('periods', 1e5, 'paths', 1e5)), 'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('initial_iy', 8)),     'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('paths', 3, 'initial_ib', [1 2])), 'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('initial_default', 2)), 'simulateLiquidityModel:BadOption'
    @() simulateLiquidityModel(p, out, struct('device', 1)),         'simulateLiquidityModel:Simulate'
    @() liquidityMoments(other, out),                                'liquidityMoments:BadSolution'
    @() liquidityMoments(p, out, [sim sim]),                         'liquidityMoments:InputNotStruc'
    @() liquidityMoments(p, out, rmfield(sim, 'spread_bp')),         'liquidityMoments:BadPaths'
    @() liquidityMoments(p, out, setfield(sim, 'in_default', double(sim.in_default))), 'liquidityMoments:BadPaths'
    @() liquidityMoments(p, out, setfield(sim, 'qH', complex(sim.qH))), 'liquidityMoments:BadPaths'
    @() liquidityMoments(p, out, setfield(sim, 'debt', sim.debt(:, 1))), 'liquidityMoments:BadPaths'
  };
  for k = 1:rows(bad)
    evalc('expect_error(bad{k, 1}, bad{k, 2});');
  end
  % A seed of class uint32 is a number like any other.
  sim = simulateLiquidityModel(p, out, struct('periods', 2, 'paths', 1, 'seed', uint32(7)));
  assert(isequal(size(sim.m), [2 1]));
end
