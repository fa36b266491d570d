% sweepLiquidityModel: every point solved on its own calibration, the order
% of the rows, keys that change together, rows that survive failures of the
% solve, the moments or the save, the folder written as rows finish and its
% resumption, Ctrl-C, and refusals.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 2;
p.gridsize_b = 12;

%% Each point is the solve of its own calibration, whatever the order.
console = evalc('[out, info, rows] = sweepLiquidityModel(p, ''beta'', [0.95 0.952 0.954]);');
[edgeWarning, edgeId] = lastwarn();
assert(iscell(out) && iscell(info) && numel(out) == 3 && numel(rows) == 3);
assert(isequal(vertcat(rows.values), [0.95; 0.952; 0.954]));
assert(all([rows.converged]) && all([rows.plain]) && all(strcmp({rows.stop_reason}, 'converged')));
evalc('[backwards, ~, reversed] = sweepLiquidityModel(p, ''beta'', [0.954 0.952 0.95]);');
robust = struct('Strategy', 'robust');
for k = 1:3
  [direct, directInfo] = runLiquidityVfi(setfield(p, 'beta', rows(k).values), 0, 0, robust);
  assert(isequal(out{k}, direct) && isequal(backwards{4 - k}, direct), 'point %d is not its own solve', k);
  % The plain solve and its check.
  assert(rows(k).iterations == sum([directInfo.route.iterations]) && reversed(4 - k).iterations == rows(k).iterations);
end
assert(~isempty(strfind(console, 'Sweep of beta: 3 calibrations, each solved on its own')), console);
assert(~isempty(regexp(console, 'point 2 of 3 \(beta 0\.952\): converged after \d+ iterations in [\d.]+ s \(the plain solve\)', 'once')), console);
assert(~isempty(regexp(console, '\n  0\.954\s+yes\s+yes\s+\d+', 'once')), console);
% The exact moments and edge masses of each converged solution, in the rows
% and the table; liquidityMoments' own warning is held back.
mom = liquidityMoments(setfield(p, 'beta', 0.952), out{2});
assert(isequal(rows(2).moments, mom) && rows(2).mass_debt_top == mom.mass_debt_top);
assert(~isempty(strfind(console, sprintf('%.1f', mom.spread_mean_bp))), console);
assert(~isempty(strfind(console, sprintf('%.2f%%', 100 * mom.mass_debt_top))), console);
assert(isempty(strfind(console, 'liquidityMoments: ')), console);
assert(strcmp(edgeId, 'sweepLiquidityModel:EdgeMass') && ~isempty(strfind(edgeWarning, '3 of 3 calibrations (rows 1, 2, 3)')), ...
       edgeWarning);
evalc('[~, ~, bare] = sweepLiquidityModel(p, ''beta'', 0.954, ''Moments'', false, ''Progress'', false);');
assert(isempty(bare.moments) && isnan(bare.mass_debt_top));

%% A point whose plain solve stops at maxiters is the robust solve's, from
%% a schedule of the damping portfolio; with 'Strategy' 'plain' it stays
%% unconverged.
q = setfield(p, 'maxiters', 1800);
evalc('[out, info, rows] = sweepLiquidityModel(q, ''beta'', [0.96 0.955]);');
assert(all([rows.converged]) && isequal([rows.plain], [true false]) && ~isempty(rows(2).moments));
[direct, directInfo] = runLiquidityVfi(setfield(q, 'beta', 0.955), 0, 0, robust);
assert(isequal(out{2}, direct) && strcmp(directInfo.route(2).purpose, 'damping'));
assert(rows(2).iterations == sum([directInfo.route.iterations]));
evalc('[~, ~, plainRows] = sweepLiquidityModel(q, ''beta'', [0.96 0.955], ''Strategy'', ''plain'', ''Moments'', false);');
assert(isequal([plainRows.converged], [true false]) && isequal([plainRows.plain], [true false]));
assert(plainRows(2).iterations == 1801);
expect_error(@() sweepLiquidityModel(q, 'beta', 0.955, 'Strategy', 'quick'), 'sweepLiquidityModel:Usage');

%% Two keys: every combination, the first key slowest.
evalc('[~, ~, grid] = sweepLiquidityModel(p, ''beta'', [0.95 0.954], ''r'', [0.01 0.011 0.012]);');
assert(isequal(vertcat(grid.values), [0.95 0.01; 0.95 0.011; 0.95 0.012; 0.954 0.01; 0.954 0.011; 0.954 0.012]));

%% Keys that change together, each taking its own columns: damping per
%% regime, and a key whose value fails the parameter checks.
q = p;
q.maxiters = 30;
console = evalc(['[out, info, rows] = sweepLiquidityModel(q, {''UpdateWeightOldQ'', ''rra''}, ' ...
                 '[0.9 0.8 2; 0.9 0.85 1; 0.95 0.9 2]);']);
assert(isequal(rows(1).values, [0.9 0.8 2]) && isequal(rows(3).values, [0.95 0.9 2]));
assert(strcmp(rows(2).stop_reason, 'error') && isempty(out{2}));
assert(strcmp(rows(2).message, 'runLiquidityVfi:SolveModel: Error in SolveModel.'), rows(2).message);
assert(~isempty(strfind(console, '[0.9 0.85 1]')), console);
assert(~isempty(strfind(console, 'error: runLiquidityVfi:SolveModel')), console);
% Not converged in 31 iterations, nor in the fallbacks' budgets (four
% times as many for the portfolio, twice for going on): the rows say so,
% one warning at the end, and the warnings the sweep holds back are as they
% were before.
assert(~rows(1).converged && strcmp(rows(3).stop_reason, 'maxiters') && isempty(rows(1).moments));
assert(~isempty(regexp(console, 'NO\s+no\s+217', 'once')), console);
[msg, id] = lastwarn();
assert(strcmp(id, 'sweepLiquidityModel:NotConverged') && ~isempty(strfind(msg, '3 of 3 calibrations')), msg);
for held = {'runLiquidityVfi:NotConverged', 'liquidityMoments:EdgeMass'}
  state = warning('query', held{1});
  assert(strcmp(state.state, 'on'), 'the sweep left %s %s', held{1}, state.state);
end

%% Moments that cannot be found leave the row, with the reason: without
%% re-entry the chain has no unique distribution.
console = evalc('[~, ~, rows] = sweepLiquidityModel(p, ''reenterprob'', [0 0.0385]);');
assert(numel(rows) == 2 && rows(1).converged && isempty(rows(1).moments) && isnan(rows(1).mass_debt_top));
assert(strncmp(rows(1).message, 'liquidityMoments:NotUnique: The chain of the solved model', 57), rows(1).message);
assert(~isempty(rows(2).moments) && isempty(rows(2).message));
assert(~isempty(strfind(console, ['  ' rows(1).message])), console);

%% The folder: rows on disk as they finish, and a resumption that solves
%% only the points it lacks.
folder = tempname();
console = evalc('[out, ~, rows] = sweepLiquidityModel(p, ''beta'', [0.95 1 0.954], ''OutDir'', folder);');
assert(all(cellfun(@(f) exist(fullfile(folder, f), 'file') == 2, ...
                   {'sweep.mat', 'sweep.csv', 'point_0001.mat', 'point_0002.mat', 'point_0003.mat'})));
assert(strcmp(rows(3).file, fullfile(folder, 'point_0003.mat')));
saved = load(rows(3).file);
assert(isequal(saved.out, out{3}) && isequaln(saved.row, rows(3)));
lines = strsplit(strtrim(fileread(fullfile(folder, 'sweep.csv'))), sprintf('\n'));
assert(numel(lines) == 4 && strncmp(lines{1}, 'point,beta,converged,plain,stop_reason,iterations,', 50), lines{1});
assert(~isempty(strfind(lines{3}, '"runLiquidityVfi:SolveModel: Error in SolveModel."')), lines{3});
delete(fullfile(folder, 'point_0003.mat'));
console = evalc('[again, ~, resumed] = sweepLiquidityModel(p, ''beta'', [0.95 1 0.954], ''OutDir'', folder, ''Resume'', true);');
assert(numel(regexp(console, 'finished before, read from OutDir')) == 2, console);
assert(~isempty(regexp(console, 'point 3 of 3 \(beta 0\.954\): converged', 'once')), console);
assert(isequaln(resumed(1:2), rows(1:2)) && isequal(again{3}, out{3}) && resumed(3).iterations == rows(3).iterations);
expect_error(@() sweepLiquidityModel(p, 'beta', [0.95 1 0.954], 'OutDir', folder), 'sweepLiquidityModel:OutDir');
expect_error(@() sweepLiquidityModel(p, 'beta', [0.95 1], 'OutDir', folder, 'Resume', true), ...
             'sweepLiquidityModel:Resume', [folder ' holds another sweep, which differs in values: resume needs the same sweep.']);
expect_error(@() sweepLiquidityModel(setfield(p, 'r', 0.011), 'beta', [0.95 1 0.954], 'OutDir', folder, ...
                                     'Resume', true), 'sweepLiquidityModel:Resume');
expect_error(@() sweepLiquidityModel(p, 'beta', 0.95, 'Resume', true), 'sweepLiquidityModel:Usage');
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');

%% A point that cannot be written keeps its row (a folder stands where its
%% file would go).
folder = tempname();
mkdir(fullfile(folder, 'point_0001.mat'));
evalc('[out, ~, rows] = sweepLiquidityModel(p, ''beta'', [0.95 0.954], ''OutDir'', folder);');
assert(rows(1).converged && ~isempty(rows(1).moments) && isempty(rows(1).file) && ~isempty(out{1}));
assert(strncmp(rows(1).message, 'sweepLiquidityModel:Save: cannot write ', 39), rows(1).message);
assert(isempty(rows(2).message) && exist(rows(2).file, 'file') == 2);
assert(isempty(dir(fullfile(folder, '*.part'))), 'a temporary file was left');
rmdir(folder, 's');

%% Ctrl-C in any solve stops the whole sweep, after the table of the
%% finished rows: a stand-in module that is always interrupted.
folder = tempname();
mkdir(folder);
fid = fopen(fullfile(folder, 'runLiquidityVfi.m'), 'w');
fprintf(fid, 'function [out, info] = runLiquidityVfi(varargin)\n');
fprintf(fid, 'error(''runLiquidityVfi:Interrupted'', ''Interrupted by the user at iteration 3'');\n');
fclose(fid);
addpath(folder);
printed = '';
try
  printed = evalc('sweepLiquidityModel(p, ''beta'', [0.95 0.96]);');
  caught = '';
catch err
  caught = err.identifier;
end
rmpath(folder);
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
expect_error(@() sweepLiquidityModel(p, 'beta', 0.95, 'OutDir', 3), 'sweepLiquidityModel:Usage');
printf('test_sweep: all checks passed\n');
