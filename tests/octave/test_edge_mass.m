function test_edge_mass()
% The stationary mass at the edges of the grids: liquidityMoments reports it,
% warns (liquidityMoments:EdgeMass) for each edge above 1% with the key that
% moves it, and summarizeLiquiditySolution judges the debt grid by it.
  % name, grid (ny nmpr nb), bmax, the edges expected above 1% (debt, low
  % TFP, high TFP)
  cases = {'nothing at an edge, though states choose bmax', [11 2 12], 1.5, [false false false];
           'the debt grid binds', [11 2 12], 0.5, [true false false];
           'a coarse TFP grid', [5 2 12], 2.5, [false true true];
           'both', [5 2 12], 1.5, [true true true]};
  for c = 1:size(cases, 1)
    [name, grid, bmax, above] = cases{c, :};
    p = baseline_parameters();
    p.gridsize_tfp = grid(1);
    p.gridsize_mpr = grid(2);
    p.gridsize_b = grid(3);
    p.bmax = bmax;
    out = runLiquidityVfi(p, 0, 0);
    lastwarn('');
    evalc('m = liquidityMoments(p, out);');
    [text, id] = lastwarn();
    masses = [m.mass_debt_top, m.mass_tfp_low, m.mass_tfp_high];
    assert(isequal(masses > 0.01, above), '%s: masses %s', name, mat2str(masses));
    assert(strcmp(id, 'liquidityMoments:EdgeMass') == any(above), '%s: warning %s', name, id);
    assert(~isempty(strfind(text, 'raise bmax (now')) == above(1), '%s: %s', name, text);
    assert(~isempty(strfind(text, 'width_std_tfp')) == any(above(2:3)), '%s: %s', name, text);

    % The TFP chain moves whatever the borrower does: its edge masses are the
    % stationary probabilities of P_y's first and last points.
    Py = reshape(out.prob_y, grid(1), grid(1))';
    [v, d] = eig(Py');
    [~, one] = min(abs(diag(d) - 1));
    pi_y = v(:, one) / sum(v(:, one));
    assert(abs(m.mass_tfp_low - pi_y(1)) < 1e-9 && abs(m.mass_tfp_high - pi_y(end)) < 1e-9, name);
    % The debt edge is the distribution's own mass at the last debt point.
    dist = liquidityDistribution(p, out);
    top = dist.good(end, :, :) + dist.in_default(end, :, :);
    assert(abs(m.mass_debt_top - sum(top(:))) < 1e-12, name);

    % The summary's verdict on the debt grid follows the mass, not the share
    % of states choosing bmax.
    printed = evalc('s = summarizeLiquiditySolution(out, p);');
    assert(s.debt_grid_binds == above(1) && isequal([s.mass_debt_top, s.mass_tfp_low, s.mass_tfp_high], masses));
    assert(isempty(strfind(printed, 'the debt grid binds')) ~= above(1), '%s: %s', name, printed);
    assert(isempty(strfind(printed, 'warning')) ~= any(above), '%s: %s', name, printed);
    if c == 1
      assert(s.share_at_bmax > 0, 'the first case must have states choosing bmax');
    end
  end

  % Moments from paths do not read the grid points: no edge masses.
  sim = simulateLiquidityModel(p, out, struct('periods', 20, 'paths', 10));
  mc = liquidityMoments(p, out, sim);
  assert(isnan(mc.mass_debt_top) && isnan(mc.mass_tfp_low) && isnan(mc.mass_tfp_high));
  printf('test_edge_mass: all checks passed\n');
end
