function test_inspect_liquidity_grids()
% End-to-end checks of inspectLiquidityGrids under Octave: the returned
% structure and its MATLAB-side layout, the console report, the call errors,
% and the values the reader refuses.
  p = baseline_parameters();
  keys = fieldnames(p);
  missing = setdiff(liq_parameter_keys(), keys);
  extra = setdiff(keys, liq_parameter_keys());
  assert(isempty(missing) && isempty(extra), 'baseline_parameters lacks %s and has %s', ...
         strjoin(missing, ', '), strjoin(extra, ', '));

  % The report: a few of its lines, in order (the C++ tests check every key's).
  txt = evalc('s = inspectLiquidityGrids(p);');
  lines = strsplit(txt, "\n");
  assert(strcmp(lines{1}, 'Parameters: '));
  shown = {'rra: 2', 'beta: 0.954', 'gridsize_tfp: 21', 'gridsize_mpr: 3', 'gridsize_b: 100', ...
           'UpdateWeightOldV[1]: 0', 'UpdateWeightOldQ[1]: 0.8', 'UpdateWeightOldDefProb[1]: 0.8'};
  [found, at] = ismember(shown, lines);
  assert(all(found), 'the report lacks %s', strjoin(shown(!found), ', '));
  assert(issorted(at), 'the report shows %s out of order', strjoin(shown, ', '));

  assert(isequal(fieldnames(s), {'grid_mpr'; 'grid_y_nd'; 'P_y'; 'P_mpr'; 'Q_y_mpr_ynext'}));
  ny = 21; nmpr = 3;
  sizes = {[nmpr 1], [ny 1], [ny*ny 1], [nmpr*nmpr 1], [ny*nmpr*ny 1]};
  names = fieldnames(s);
  for f = 1:5
    v = s.(names{f});
    assert(isa(v, 'double') && isreal(v), names{f});
    assert(isequal(size(v), sizes{f}), names{f});
  end

  % TFP levels: a symmetric log grid with its middle at 1.
  z = log(s.grid_y_nd);
  assert(abs(s.grid_y_nd(11) - 1) < 1e-15);
  assert(max(abs(z + flipud(z))) < 1e-15);

  % Reshaped to ny x ny, the next point runs down each column.
  P = reshape(s.P_y, ny, ny);
  assert(all(P(:) >= 0));
  assert(max(abs(sum(P, 1) - 1)) < 1e-10);
  assert(max(abs(sum(reshape(s.P_mpr, nmpr, nmpr), 1) - 1)) < 1e-10);

  % Reshaped to ny x nmpr x ny, Q(:, k, i) is column i of P tilted by
  % exp(-x_k * c * z_next) and renormalised.
  Q = reshape(s.Q_y_mpr_ynext, ny, nmpr, ny);
  c = p.corr_sdf_tfp_shock;
  for i = 1:ny
    for k = 1:nmpr
      expected = P(:, i) .* exp(-s.grid_mpr(k) * c * z);
      expected = expected / sum(expected);
      assert(max(abs(Q(:, k, i) - expected)) < 1e-13, sprintf('Q(:, %d, %d)', k, i));
    end
  end

  % Call errors, checked in the order inputs, outputs, structure.
  expect_error(@() inspectLiquidityGrids(), 1, 'inspectLiquidityGrids:nrhs', 'Should have exactly 1 input');
  expect_error(@() inspectLiquidityGrids(p, p), 0, 'inspectLiquidityGrids:nrhs', 'Should have exactly 1 input');
  expect_error(@() inspectLiquidityGrids(p), 0, 'inspectLiquidityGrids:nlhs', 'Should have exactly 1 output');
  expect_error(@() inspectLiquidityGrids(p), 2, 'inspectLiquidityGrids:nlhs', 'Should have exactly 1 output');
  expect_error(@() inspectLiquidityGrids(1), 1, 'inspectLiquidityGrids:InputNotStruc', 'Input must be a structure.');
  expect_error(@() inspectLiquidityGrids({p}), 1, 'inspectLiquidityGrids:InputNotStruc', 'Input must be a structure.');

  % Every key of the example is needed, and its absence is named.
  for k = 1:numel(keys)
    expect_read_failure(rmfield(p, keys{k}), ["Unable to read parameter " keys{k} "\n"]);
  end

  % Values the reader refuses rather than misreads, and why.
  scalar = 'expected a real double scalar, got';
  array = 'expected a real double array, got';
  int32_range = 'expected a number within the int32 range, got';
  refused = {'beta', sparse(0.95), [scalar ' sparse double.']; 'gridsize_tfp', int32(21), [scalar ' int32.']
             'rra', single(2), [scalar ' single.']; 'rra', 2 + 1i, [scalar ' complex double.']
             'clb', true, [scalar ' logical.']; 'clb', 'x', [scalar ' char.']
             'msd_mstd', [], 'expected a scalar, got 0 elements.'
             'UpdateWeightOldQ', sparse([0.9 0.8]), [array ' sparse double.']
             'UpdateWeightOldV', int32([1 0]), [array ' int32.']
             'UpdateWeightOldQ', [0.9 0.8 0.7], 'expected 2 elements (one per update regime), got 3.'
             'maxiters', NaN, [int32_range ' NaN.']; 'gridsize_b', Inf, [int32_range ' Inf.']
             'NumUpdateRegimes', 2^31, [int32_range ' 2.14748e+09.']};
  for k = 1:rows(refused)
    q = p;
    q.(refused{k, 1}) = refused{k, 2};
    expect_read_failure(q, ["Unable to read parameter " refused{k, 1} ": " refused{k, 3} "\n"]);
  end
  q = p; q.gridsize_mpr = 0;
  expect_read_failure(q, "Unable to read parameter gridsize_mpr: the grid size must be at least 1.\n");
  q = p; q.width_std_mpr = 0;
  % The discretisation's message has no newline: the reader's continues its line.
  expect_read_failure(q, ["ContructGrids:: check parameters" "Error running tauchen2d_correlated.\n"]);
  first = liq_parameter_keys(){1};
  expect_read_failure(struct(first, {}), ["Unable to read parameter " first "\n"]);

  % Element 1 of a structure array is read; further elements are ignored.
  pp = [p, p];
  pp(2).rra = 'ignored';
  evalc('s2 = inspectLiquidityGrids(pp);');
  assert(isequal(s2, s));

  % One mpr point: the mean, with certainty.
  q = p; q.gridsize_mpr = 1; q.gridsize_tfp = 300;
  evalc('s1 = inspectLiquidityGrids(q);');
  assert(s1.grid_mpr == p.mean_mpr && s1.P_mpr == 1);
  assert(numel(s1.grid_y_nd) == 300 && numel(s1.Q_y_mpr_ynext) == 300 * 300);
end

function expect_error(f, nout, id, text)
  try
    switch nout
      case 0
        f();
      case 1
        x = f();
      case 2
        [x, y] = f();
    end
  catch err
    assert(strcmp(err.identifier, id), 'expected %s, got "%s"', id, err.identifier);
    assert(endsWith(err.message, text), 'message "%s"', err.message);
    return;
  end
  error('test:noError', 'expected the error %s', id);
end

% The reader's message followed by the module's, and no output.
function expect_read_failure(q, message)
  txt = evalc('try, s = inspectLiquidityGrids(q); catch, end');
  assert(strcmp(txt, [message "Error reading parameters.\n"]), 'console "%s"', txt);
  assert(!exist('s', 'var'), 'an output was set');
end
