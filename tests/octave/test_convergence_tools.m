% The toolbox around the convergence record: sweepLiquidityModel (order,
% warm starts, keys that change together, failed solves, Ctrl-C, refusals),
% plotLiquidityConvergence, and the convergence status in the summary and
% the solution figure.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 2;
p.gridsize_b = 12;

%% One key: rows in the order given, each solve started from the previous one.
console = evalc('[out, info, rows] = sweepLiquidityModel(p, ''beta'', [0.95 0.952 0.954]);');
assert(iscell(out) && iscell(info) && numel(out) == 3 && numel(rows) == 3);
assert(isequal(vertcat(rows.values), [0.95; 0.952; 0.954]));
assert(all([rows.converged]) && all(strcmp({rows.stop_reason}, 'converged')));
for k = 1:3
  assert(rows(k).iterations == info{k}.iterations && rows(k).iterations == out{k}.iter);
end
[direct, directInfo] = runLiquidityVfi(p, 0, 0);
% The same calibration twice: the second solve starts from the first's
% solution and has nothing left to do.
evalc('[~, ~, twice] = sweepLiquidityModel(p, ''beta'', [0.954 0.954]);');
assert(twice(1).iterations == directInfo.iterations && twice(2).iterations <= 2);
assert(~isempty(regexp(console, 'Sweep of beta: 3 calibrations, each started from the previous solution', 'once')), console);
assert(~isempty(regexp(console, '\n  0\.954\s+yes\s+\d+', 'once')), console);
% The exact moments of each converged solution, in the rows and the table.
mom = liquidityMoments(setfield(p, 'beta', 0.952), out{2});
assert(isequal(rows(2).moments, mom));
assert(~isempty(strfind(console, sprintf('%.1f', mom.spread_mean_bp))), console);
evalc('[~, ~, bare] = sweepLiquidityModel(p, ''beta'', 0.954, ''Moments'', false, ''InitialGuess'', direct);');
assert(isempty(bare.moments));
% WarmStart false: every solve from zero, as the direct one.
evalc('[~, ~, fresh] = sweepLiquidityModel(p, ''beta'', 0.954, ''WarmStart'', false);');
assert(fresh.iterations == directInfo.iterations);
% InitialGuess starts the first solve.
evalc('[~, ~, again] = sweepLiquidityModel(p, ''beta'', 0.954, ''InitialGuess'', direct);');
assert(again.iterations <= 2);

%% Two keys: every combination, the inner key back and forth.
evalc('[~, ~, grid] = sweepLiquidityModel(p, ''beta'', [0.95 0.954], ''r'', [0.01 0.011 0.012]);');
assert(isequal(vertcat(grid.values), [0.95 0.01; 0.95 0.011; 0.95 0.012; 0.954 0.012; 0.954 0.011; 0.954 0.01]));

%% Keys that change together, each taking its own columns: damping per
%% regime, and a key whose value fails the parameter checks.
q = p;
q.maxiters = 30;
console = evalc(['[out, info, rows] = sweepLiquidityModel(q, {''UpdateWeightOldQ'', ''rra''}, ' ...
                 '[0.9 0.8 2; 0.9 0.85 1; 0.95 0.9 2]);']);
assert(isequal(rows(1).values, [0.9 0.8 2]) && isequal(rows(3).values, [0.95 0.9 2]));
assert(strcmp(rows(2).stop_reason, 'error') && isempty(out{2}) && ~isempty(strfind(rows(2).message, 'Error in SolveModel')));
assert(~isempty(strfind(console, '[0.9 0.85 1]')), console);
assert(~isempty(strfind(console, 'error: ')), console);
% Not converged in 31 iterations: the rows say so, one warning at the end,
% and runLiquidityVfi's own warning is as it was before.
assert(~rows(1).converged && strcmp(rows(3).stop_reason, 'maxiters') && isempty(rows(1).moments));
assert(~isempty(regexp(console, 'NO\s+31', 'once')), console);
[msg, id] = lastwarn();
assert(strcmp(id, 'sweepLiquidityModel:NotConverged') && ~isempty(strfind(msg, '3 of 3 calibrations')), msg);
state = warning('query', 'runLiquidityVfi:NotConverged');
assert(strcmp(state.state, 'on'));

%% Ctrl-C in any solve stops the whole sweep: a stand-in module that is
%% always interrupted.
folder = tempname();
mkdir(folder);
fid = fopen(fullfile(folder, 'runLiquidityVfi.m'), 'w');
fprintf(fid, 'function [out, info] = runLiquidityVfi(varargin)\n');
fprintf(fid, 'error(''runLiquidityVfi:Interrupted'', ''Interrupted by the user at iteration 3'');\n');
fclose(fid);
addpath(folder);
try
  evalc('sweepLiquidityModel(p, ''beta'', [0.95 0.96]);');
  caught = '';
catch err
  caught = err.identifier;
end
rmpath(folder);
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
assert(strcmp(caught, 'runLiquidityVfi:Interrupted'), 'the sweep swallowed the interrupt: "%s"', caught);

%% Refusals.
expect_error(@() sweepLiquidityModel(p, 'betta', 0.95), 'sweepLiquidityModel:UnknownParameter');
expect_error(@() sweepLiquidityModel(p, 'UpdateWeightOldQ', [0.9 0.8 0.7]), 'sweepLiquidityModel:Values', ...
             'the values of UpdateWeightOldQ need 2 columns (one per element of the keys in P), not 3.');
expect_error(@() sweepLiquidityModel(p, 'beta', 'x'), 'sweepLiquidityModel:Values');
expect_error(@() sweepLiquidityModel(p, 'beta', 0.95, 'r', 0.01, 'rra', 2), 'sweepLiquidityModel:Usage');
expect_error(@() sweepLiquidityModel(p, 'beta'), 'sweepLiquidityModel:Usage');
expect_error(@() sweepLiquidityModel(p), 'sweepLiquidityModel:Usage');

%% The error history figure: its title gives the verdict.
[~, convergedInfo] = runLiquidityVfi(p, 0, 0);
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
