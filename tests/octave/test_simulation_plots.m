% The path figure and the default-probability heat maps write readable PNGs
% of the size they state, leave no figure open, and keep their panels
% labelled; a path in default is shaded.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 3;
p.gridsize_b = 12;
p.maxiters = 60;
warning('off', 'simulateLiquidityModel:NotConverged');
warning('off', 'liquidityPolicy:NotConverged');
evalc('out = runLiquidityVfi(p, 0, 0);');
sim = simulateLiquidityModel(p, out, struct('periods', 80, 'paths', 2, 'initial_default', true, 'burn_in', 0));

figuresBefore = get(0, 'children');
cases = {@(f) plotLiquidityPath(sim, p, 1, f), 1200, 900, 3;
         @(f) plotLiquidityDefaultMap(p, out, 2, f), 1400, 650, 2};
for k = 1:rows(cases)
  [draw, w, h, panels] = cases{k, :};
  file = [tempname() '.png'];
  draw(file);
  fid = fopen(file, 'r');
  header = fread(fid, 24, 'uint8')';
  fclose(fid);
  info = dir(file);
  delete(file);
  assert(isequal(header(1:8), [137 80 78 71 13 10 26 10]) && info.bytes > 10000, 'figure %d is no PNG of substance', k);
  width = header(17:20) * 256 .^ (3:-1:0)';
  height = header(21:24) * 256 .^ (3:-1:0)';
  assert(abs(width - w) <= 0.02 * w && abs(height - h) <= 0.02 * h, 'figure %d is %d x %d pixels', k, width, height);
  assert(isequal(get(0, 'children'), figuresBefore), 'figure %d was left open', k);

  fig = draw([tempname() '.png']);
  axes = findobj(fig, 'type', 'axes', '-not', 'tag', 'legend', '-not', 'tag', 'colorbar', '-not', 'tag', 'caption');
  % The calibration: the baseline on another grid, and fewer iterations.
  assert(strcmp(get(findobj(fig, 'tag', 'calibration'), 'string'), ...
                'Calibration: the baseline with gridsize_tfp = 5, gridsize_b = 12, maxiters = 60'));
  assert(numel(axes) == panels, 'figure %d has %d panels', k, numel(axes));
  for a = axes'
    assert(!isempty(get(get(a, 'title'), 'string')) && !isempty(get(get(a, 'ylabel'), 'string')));
  end
  if k == 1
    % The path starts in default: a grey patch from the first period.
    patches = findobj(fig, 'type', 'patch');
    assert(!isempty(patches) && min(get(patches(end), 'xdata')) == 0.5);
  end
  close(fig);
end
expect_error(@() plotLiquidityPath(sim, p, 3), 'plotLiquidityPath:BadPath');
expect_error(@() plotLiquidityDefaultMap(p, out, 4), 'plotLiquidityDefaultMap:BadMpr');
printf('test_simulation_plots: all checks passed\n');
