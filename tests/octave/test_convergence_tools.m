% The toolbox around the convergence record: plotLiquidityConvergence, and
% the convergence status in the summary and the solution figure
% (sweepLiquidityModel has test_sweep).
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 2;
p.gridsize_b = 12;

%% The error history figure: its title gives the verdict.
[direct, convergedInfo] = runLiquidityVfi(p, 0, 0);
short = p; short.maxiters = 20;
warning('off', 'runLiquidityVfi:NotConverged');
[shortOut, shortInfo] = runLiquidityVfi(short, 0, 0);
warning('on', 'runLiquidityVfi:NotConverged');
figuresBefore = get(0, 'children');
file = [tempname() '.png'];
plotLiquidityConvergence(shortInfo, short, file);
d = dir(file);
assert(numel(d) == 1 && d.bytes > 5000, 'no PNG written');
delete(file);
assert(isequal(get(0, 'children'), figuresBefore), 'the saved figure was left open');
verdicts = {convergedInfo, p, '^Converged in \d+ iterations'; shortInfo, short, '^NOT CONVERGED: 21 iterations'};
for k = 1:size(verdicts, 1)
  h = plotLiquidityConvergence(verdicts{k, 1}, verdicts{k, 2}, [tempname() '.png']);
  ax = findobj(h, 'type', 'axes', '-not', 'tag', 'legend', '-not', 'tag', 'caption');
  heading = get(get(ax, 'title'), 'string');
  caption = get(findobj(h, 'tag', 'calibration'), 'string');
  assert(strncmp(caption, 'Calibration: the baseline', 25), caption);
  assert(~isempty(regexp(heading, verdicts{k, 3}, 'once')), heading);
  lines = findobj(ax, 'type', 'line');
  assert(numel(lines) >= 8, '%d lines', numel(lines));   % seven errors and a tolerance
  close(h);
end

%% The summary and the solution figure show the status.
console = evalc('s = summarizeLiquiditySolution(shortOut, short, shortInfo);');
assert(~s.converged && strcmp(s.stop_reason, 'maxiters') && s.cycle_period == 0);
assert(~isempty(strfind(console, 'NOT converged')), console);
assert(~isempty(strfind(console, sprintf('Stopped: the iteration limit (maxiters = 20) after 21 iterations'))), console);
assert(~isempty(strfind(console, ['farthest from its tolerance: ' shortInfo.farthest])), console);
for k = 1:2
  if k == 1
    [o, q, expected] = deal(shortOut, short, '^NOT CONVERGED after 21 iterations');
  else
    [o, q, expected] = deal(direct, p, '^Converged in \d+ iterations');
  end
  h = plotLiquiditySolution(o, q, [tempname() '.png']);
  status = get(findobj(h, 'tag', 'convergence status'), 'string');
  assert(~isempty(regexp(status, expected, 'once')), status);
  close(h);
end
printf('test_convergence_tools: all checks passed\n');
