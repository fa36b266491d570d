function [out, info, rows] = sweepLiquidityModel(p, varargin)
%SWEEPLIQUIDITYMODEL Solve a set of calibrations, each on its own, and tabulate them.
%   [OUT, INFO, ROWS] = SWEEPLIQUIDITYMODEL(P, NAME, VALUES) solves the
%   model for the parameter structure P with the key NAME set to each of
%   VALUES in turn, and prints a table of the calibrations with the exact
%   moments of each converged solution (liquidityMoments) and the
%   stationary mass at the edges of its grids.
%   SWEEPLIQUIDITYMODEL(P, NAME1, VALUES1, NAME2, VALUES2) solves every
%   combination, NAME1 in the outer loop.
%   SWEEPLIQUIDITYMODEL(..., OPTION, VALUE, ...) sets an option:
%     'Device'    device number for runLiquidityVfi (default 0)
%     'Strategy'  runLiquidityVfi's solve strategy of every point:
%                 'robust' (default: the plain solve, then the fallbacks
%                 where it does not converge), 'plain' or 'fast'
%     'Display'   DisplayInterval of each solve (default 0: silent)
%     'Moments'   false skips the moments and edge masses (default true)
%     'Progress'  false drops the line printed as each point finishes
%                 (default true)
%     'OutDir'    a folder that receives, as each point finishes, its row,
%                 result and info (point_NNNN.mat, NNNN the row), the
%                 table so far (sweep.csv) and the sweep's description
%                 (sweep.mat); a folder that holds a sweep already is
%                 refused unless 'Resume' is true (default: none)
%     'Resume'    true: continue the sweep of OutDir, keeping the points it
%                 finished and solving the others; a folder that holds
%                 another sweep (other P, keys, values or options) is
%                 refused (default false)
%
%   Each point is solved from its own calibration alone, never from
%   another point's solution: its row does not depend on the other points,
%   their order or what was solved before, and resuming gives the rows an
%   uninterrupted sweep gives.
%
%   NAME is a key of P, or a cell array of keys that change together.
%   VALUES has one row per calibration, split among the keys in order, each
%   key taking as many columns as it has elements in P: a key that holds
%   one number per regime (UpdateWeightOldQ, ...) takes a row of that
%   length. For a single scalar key VALUES may be any vector.
%
%   Nothing that goes wrong at one point stops the sweep: a solve that
%   fails (for instance refused parameters), moments that cannot be found
%   (liquidityMoments:NotUnique without re-entry) or a file that cannot be
%   written each leave the point's row, with the reason in its message.
%   Ctrl-C (runLiquidityVfi:Interrupted) stops the sweep: the table of the
%   finished points is printed, with OutDir they are on disk, and the error
%   is raised again. The warnings runLiquidityVfi:NotConverged and
%   liquidityMoments:EdgeMass are off during the sweep; the table says
%   which calibrations did not converge and where the mass sits, and the
%   warnings sweepLiquidityModel:NotConverged and sweepLiquidityModel:EdgeMass
%   at the end say how many.
%
%   Inputs:
%     P       the parameter structure (see BASELINE_PARAMETERS)
%     NAME    a key of P, or a cell array of keys
%     VALUES  one row per calibration (see above)
%
%   Outputs:
%     OUT     1 x N cell array of runLiquidityVfi results ([] for a
%             failed solve), in the order of the table
%     INFO    1 x N cell array of runLiquidityVfi's second outputs
%     ROWS    1 x N structure array, one element per calibration:
%               values       the row of key values of this calibration
%                            (all keys, in the order given)
%               converged    the solver's verdict (robust: the result
%                            is a fixed point of the calibration)
%               plain        true when the plain solve from zero converged
%                            and the result is its (info.plain_converged)
%               stop_reason  'converged', 'maxiters' or 'error' (the last
%                            solve's, as info.stop_reason)
%               iterations   passes of every solve the strategy ran
%               seconds      seconds of those solves
%               err_Q        largest final price/default-probability error
%               err_V        largest final value-function error
%               message      '' when every step succeeded, else
%                            'identifier: message' of each step that failed
%                            (the solve, the moments, the save)
%               moments      liquidityMoments of a converged solution, []
%                            otherwise (or with 'Moments' false)
%               mass_debt_top, mass_tfp_low, mass_tfp_high
%                            the stationary mass at the top debt point and
%                            at the lowest and highest TFP point (NaN
%                            without moments)
%               file         the point's file in OutDir, '' without
%
%   Examples:
%       p = baseline_parameters();
%       p.gridsize_tfp = 11;
%       p.gridsize_b = 50;
%       [out, info, rows] = sweepLiquidityModel(p, 'beta', [0.95 0.952 0.954]);
%       % every combination of two keys, written to a folder as they finish
%       sweepLiquidityModel(p, 'beta', [0.95 0.954], 'r', [0.01 0.011], 'OutDir', 'sweep');
%       sweepLiquidityModel(p, 'beta', [0.95 0.954], 'r', [0.01 0.011], 'OutDir', 'sweep', 'Resume', true);
%       % keys that move together: the m shock narrowed, its bounds at two
%       % standard deviations
%       s = [0.006; 0.0045];
%       sweepLiquidityModel(p, {'msd_mstd', 'msd_mlb', 'msd_mub', 'msd_mDval'}, [s, -2*s, 2*s, -2*s]);
%
%   See also RUNLIQUIDITYVFI, PLOTLIQUIDITYCONVERGENCE, LIQUIDITYMOMENTS,
%   SUMMARIZELIQUIDITYSOLUTION, BASELINE_PARAMETERS.

[sweeps, opts] = parseArguments(p, varargin);

% One row of value indices per calibration, the first key slowest.
order = (1:sweeps(1).count)';
if numel(sweeps) == 2
  [inner, outer] = ndgrid(1:sweeps(2).count, 1:sweeps(1).count);
  order = [outer(:), inner(:)];
end
n = size(order, 1);
values = zeros(n, 0);
for a = 1:numel(sweeps)
  values = [values, sweeps(a).values(order(:, a), :)]; %#ok<AGROW>
end

out = cell(1, n);
info = cell(1, n);
rows = repmat(emptyRow(), 1, n);
folder = openFolder(opts, struct('p', p, 'keys', {[sweeps.keys]}, 'values', values, ...
                                 'moments', logical(opts.Moments), 'device', double(opts.Device), ...
                                 'strategy', opts.Strategy));
warningState = [warning('off', 'runLiquidityVfi:NotConverged'), warning('off', 'liquidityMoments:EdgeMass')];
restoreWarnings = onCleanup(@() warning(warningState));
for k = 1:n
  file = '';
  if ~isempty(folder)
    file = fullfile(folder, sprintf('point_%04d.mat', k));
    if opts.Resume && exist(file, 'file')
      saved = load(file);
      [out{k}, info{k}, rows(k)] = deal(saved.out, saved.info, saved.row);
      report(opts, k, n, sweeps, rows(k), 'finished before, read from OutDir');
      continue;
    end
  end
  q = p;
  at = 0;
  for a = 1:numel(sweeps)
    w = sum(sweeps(a).widths);
    q = setKeys(q, sweeps(a), values(k, at + (1:w)));
    at = at + w;
  end
  try
    [out{k}, info{k}, rows(k)] = solvePoint(q, values(k, :), opts);
  catch err
    if isInterrupt(err)
      printTable(sweeps, rows(1:k-1), opts.Moments);
      fprintf('sweepLiquidityModel: interrupted after %d of %d points%s\n', k - 1, n, resumeHint(folder));
    end
    rethrow(err);
  end
  if ~isempty(folder)
    rows(k) = savePoint(file, out{k}, info{k}, rows(k));
    writeTable(fullfile(folder, 'sweep.csv'), sweeps, rows(1:k));
  end
  report(opts, k, n, sweeps, rows(k), '');
end
clear restoreWarnings;

printTable(sweeps, rows, opts.Moments);
unconverged = sum(~[rows.converged]);
if unconverged > 0
  warning('sweepLiquidityModel:NotConverged', '%d of %d calibrations did not converge (see the table).', ...
          unconverged, n);
end
atEdge = find(max([[rows.mass_debt_top]; [rows.mass_tfp_low]; [rows.mass_tfp_high]], [], 1) > 0.01);
if ~isempty(atEdge)
  warning('sweepLiquidityModel:EdgeMass', ['%d of %d calibrations (rows %s) have more than 1%% of their ' ...
          'stationary mass at an edge of a grid: their moments describe the grid, not the model.'], ...
          numel(atEdge), n, strjoin(arrayfun(@num2str, atEdge, 'UniformOutput', false), ', '));
end
end

function [out, info, row] = solvePoint(q, values, opts)
% One point: its solve from its own calibration, then its moments. Only a
% Ctrl-C escapes; every other failure is the row's message.
row = emptyRow();
row.values = values;
out = [];
info = [];
try
  [out, info] = runLiquidityVfi(q, opts.Device, opts.Display, struct('Strategy', opts.Strategy));
catch err
  if isInterrupt(err)
    rethrow(err);
  end
  row.stop_reason = 'error';
  row.message = describe(err);
  return;
end
a = liquiditySolutionArrays(out, q);
row.converged = info.converged;
row.plain = info.plain_converged;
row.stop_reason = info.stop_reason;
row.iterations = sum([info.route.iterations]);
row.seconds = sum([info.route.seconds]);
row.err_Q = a.err_Q;
row.err_V = a.err_V;
if opts.Moments && row.converged
  try
    row.moments = liquidityMoments(q, out);
    row.mass_debt_top = row.moments.mass_debt_top;
    row.mass_tfp_low = row.moments.mass_tfp_low;
    row.mass_tfp_high = row.moments.mass_tfp_high;
  catch err
    if isInterrupt(err)
      rethrow(err);
    end
    row.message = describe(err);
  end
end
end

function row = emptyRow()
row = struct('values', [], 'converged', false, 'plain', false, 'stop_reason', '', 'iterations', 0, ...
             'seconds', 0, 'err_Q', NaN, 'err_V', NaN, 'message', '', 'moments', [], ...
             'mass_debt_top', NaN, 'mass_tfp_low', NaN, 'mass_tfp_high', NaN, 'file', '');
end

function yes = isInterrupt(err)
yes = ~isempty(regexp(err.identifier, ':Interrupted$', 'once'));
end

function text = describe(err)
% 'identifier: message' on one line, without the "module: " Octave puts
% before a MEX module's message.
text = strtrim(strrep(err.message, sprintf('\n'), ' '));
if ~isempty(err.identifier)
  module = [strtok(err.identifier, ':') ': '];
  if strncmp(text, module, numel(module))
    text = text(numel(module) + 1:end);
  end
  text = [err.identifier ': ' text];
end
end

function text = resumeHint(folder)
text = '';
if ~isempty(folder)
  text = sprintf('; the finished rows are in %s, and ''Resume'', true continues the sweep', folder);
end
end

function folder = openFolder(opts, description)
% The output folder, its description checked (Resume) or written.
folder = opts.OutDir;
if isempty(folder)
  if opts.Resume
    error('sweepLiquidityModel:Usage', '''Resume'' needs the ''OutDir'' of the sweep to continue.');
  end
  return;
end
described = fullfile(folder, 'sweep.mat');
if exist(described, 'file')
  if ~opts.Resume
    error('sweepLiquidityModel:OutDir', ['%s holds a sweep already: pass ''Resume'', true to continue it, ' ...
          'or choose another folder.'], folder);
  end
  before = load(described);
  for part = fieldnames(description)'
    if ~isfield(before.description, part{1}) || ~isequaln(before.description.(part{1}), description.(part{1}))
      error('sweepLiquidityModel:Resume', '%s holds another sweep, which differs in %s: resume needs the same sweep.', ...
            folder, part{1});
    end
  end
  return;
end
if ~exist(folder, 'dir') && ~mkdir(folder)
  error('sweepLiquidityModel:OutDir', 'cannot create the folder %s.', folder);
end
saveAtomically(described, struct('description', description));
end

function row = savePoint(file, out, info, row)
% A point's file, written whole or not at all; a failure is the row's.
row.file = file;
try
  saveAtomically(file, struct('row', row, 'out', {out}, 'info', {info}));
catch err
  row.file = '';
  if isempty(row.message)
    row.message = describe(err);
  else
    row.message = [row.message '; ' describe(err)];
  end
end
end

function saveAtomically(file, contents)
% A temporary file in the same folder, then a rename: the file is either
% the old one or the new one, never half of it.
temporary = [file '.part'];
save('-v7', temporary, '-struct', 'contents');
replaceFile(temporary, file);
end

function replaceFile(temporary, file)
if exist('OCTAVE_VERSION', 'builtin')
  [status, message] = rename(temporary, file);
  ok = status == 0;
else
  [ok, message] = movefile(temporary, file, 'f');
end
if ~ok
  delete(temporary);
  error('sweepLiquidityModel:Save', 'cannot write %s: %s', file, message);
end
end

function writeTable(file, sweeps, rows)
% The rows so far as CSV, one column per key element; a failure to write
% it leaves the previous table and is reported once per point.
names = {};
for a = 1:numel(sweeps)
  for j = 1:numel(sweeps(a).keys)
    key = sweeps(a).keys{j};
    if sweeps(a).widths(j) == 1
      names{end + 1} = key; %#ok<AGROW>
    else
      names = [names, arrayfun(@(e) sprintf('%s_%d', key, e), 1:sweeps(a).widths(j), 'UniformOutput', false)]; %#ok<AGROW>
    end
  end
end
% The moments' columns are those of the first row that has moments (the
% table is written whole each time).
moments = {};
withMoments = find(~cellfun(@isempty, {rows.moments}), 1);
if ~isempty(withMoments)
  moments = fieldnames(rows(withMoments).moments)';
  moments = moments(~ismember(moments, {'se', 'source', 'periods', 'mass_debt_top', 'mass_tfp_low', 'mass_tfp_high'}));
end
header = [{'point'}, names, {'converged', 'plain', 'stop_reason', 'iterations', 'seconds', 'err_Q', 'err_V'}, ...
          moments, {'mass_debt_top', 'mass_tfp_low', 'mass_tfp_high', 'message', 'file'}];
temporary = [file '.part'];
try
  f = fopen(temporary, 'w');
  if f < 0
    error('sweepLiquidityModel:Save', 'cannot write %s.', temporary);
  end
  closeFile = onCleanup(@() fclose(f));
  fprintf(f, '%s\n', strjoin(header, ','));
  for k = 1:numel(rows)
    r = rows(k);
    m = NaN(1, numel(moments));
    if ~isempty(r.moments)
      m = cellfun(@(name) r.moments.(name), moments);
    end
    numbers = sprintf(',%.17g', [r.iterations, r.seconds, r.err_Q, r.err_V, m, r.mass_debt_top, ...
                                 r.mass_tfp_low, r.mass_tfp_high]);
    fprintf(f, '%d%s,%d,%d,%s%s,%s,%s\n', k, sprintf(',%.17g', r.values), r.converged, r.plain, ...
            r.stop_reason, numbers, quoted(r.message), quoted(r.file));
  end
  clear closeFile;
  replaceFile(temporary, file);
catch err
  warning('sweepLiquidityModel:Save', 'the table was not written: %s', describe(err));
end
end

function text = quoted(text)
text = ['"' strrep(text, '"', '""') '"'];
end

function report(opts, k, n, sweeps, row, note)
% The line printed as a point finishes.
if ~opts.Progress
  return;
end
if isempty(note)
  if strcmp(row.stop_reason, 'error')
    note = ['failed: ' row.message];
  else
    how = 'the plain solve';
    if ~row.plain
      how = 'not the plain solve';
    end
    verdict = 'converged';
    if ~row.converged
      verdict = 'NOT converged';
    end
    note = sprintf('%s after %d iterations in %.1f s (%s)', verdict, row.iterations, row.seconds, how);
    if ~isempty(row.message)
      note = [note '; ' row.message];
    end
  end
end
fprintf('sweepLiquidityModel: point %d of %d (%s): %s\n', k, n, pointLabel(sweeps, row.values), note);
end

function text = pointLabel(sweeps, values)
parts = {};
at = 0;
for a = 1:numel(sweeps)
  w = sum(sweeps(a).widths);
  parts{end + 1} = [sweeps(a).label ' ' shownValues(values(at + (1:w)))]; %#ok<AGROW>
  at = at + w;
end
text = strjoin(parts, ', ');
end

function shown = shownValues(v)
if numel(v) == 1
  shown = sprintf('%g', v);
else
  shown = ['[' strtrim(sprintf('%g ', v)) ']'];
end
end

function [sweeps, opts] = parseArguments(p, args)
if ~isstruct(p) || numel(p) ~= 1
  error('sweepLiquidityModel:Usage', 'P must be a parameter structure.');
end
opts = struct('Device', 0, 'Strategy', 'robust', 'Display', 0, 'Moments', true, 'Progress', true, 'OutDir', '', ...
              'Resume', false);
optionNames = fieldnames(opts);
sweeps = struct('keys', {}, 'widths', {}, 'values', {}, 'count', {}, 'label', {});
k = 1;
while k <= numel(args)
  name = args{k};
  if k == numel(args)
    error('sweepLiquidityModel:Usage', 'the last argument has no value: keys and options come in pairs.');
  end
  value = args{k + 1};
  k = k + 2;
  if ischar(name) && any(strcmp(name, optionNames))
    opts.(name) = value;
    continue;
  end
  if ischar(name)
    name = {name};
  end
  if ~iscellstr(name) || isempty(name)
    error('sweepLiquidityModel:Usage', 'a key must be a name or a cell array of names of fields of P.');
  end
  for key = name(:)'
    if ~isfield(p, key{1})
      error('sweepLiquidityModel:UnknownParameter', 'P has no key %s (options: %s).', key{1}, ...
            strjoin(optionNames', ', '));
    end
  end
  if numel(sweeps) == 2
    error('sweepLiquidityModel:Usage', 'at most two keys, or two cell arrays of keys, can be swept.');
  end
  widths = cellfun(@(key) numel(p.(key)), name(:)');
  if ~isnumeric(value) || isempty(value) || ~isreal(value)
    error('sweepLiquidityModel:Values', 'the values of %s must be a non-empty real numeric array.', strjoin(name, ', '));
  end
  if sum(widths) == 1
    value = value(:);
  end
  if size(value, 2) ~= sum(widths)
    error('sweepLiquidityModel:Values', ...
          'the values of %s need %d columns (one per element of the keys in P), not %d.', ...
          strjoin(name, ', '), sum(widths), size(value, 2));
  end
  sweeps(end + 1) = struct('keys', {name(:)'}, 'widths', widths, 'values', double(value), ...
                         'count', size(value, 1), 'label', strjoin(name, '/')); %#ok<AGROW>
end
if isempty(sweeps)
  error('sweepLiquidityModel:Usage', 'usage: sweepLiquidityModel(p, name, values[, name2, values2][, option, value])');
end
if ~ischar(opts.OutDir)
  error('sweepLiquidityModel:Usage', '''OutDir'' must be a folder name.');
end
if ~ischar(opts.Strategy) || ~any(strcmpi(opts.Strategy, {'plain', 'robust', 'fast'}))
  error('sweepLiquidityModel:Usage', '''Strategy'' must be ''plain'', ''robust'' or ''fast''.');
end
opts.Strategy = lower(opts.Strategy);
end

function q = setKeys(q, sweep, row)
at = 0;
for j = 1:numel(sweep.keys)
  % A per-regime key keeps its shape; the reader counts elements only.
  v = reshape(row(at + (1:sweep.widths(j))), size(q.(sweep.keys{j})));
  q.(sweep.keys{j}) = v;
  at = at + sweep.widths(j);
end
end

function printTable(sweeps, rows, moments)
labels = {sweeps.label};
fprintf('Sweep of %s: %d calibrations, each solved on its own\n', strjoin(labels, ' and '), numel(rows));
widths = max(12, cellfun(@numel, labels) + 2);
header = '';
for a = 1:numel(labels)
  header = [header, sprintf('%-*s', widths(a), labels{a})]; %#ok<AGROW>
end
momentColumns = '';
if moments
  momentColumns = sprintf('%13s%11s%12s%11s%11s%11s', 'defaults/yr', 'debt/y', 'spread bp', 'sd bp', 'liq.disc', ...
                          'at edge');
end
fprintf('  %s%-11s%-7s%11s%10s%12s%12s%s\n', header, 'converged', 'plain', 'iterations', 'seconds', 'err_Q', ...
        'err_V', momentColumns);
for k = 1:numel(rows)
  line = '';
  at = 0;
  for a = 1:numel(sweeps)
    w = sum(sweeps(a).widths);
    line = [line, sprintf('%-*s', widths(a), shownValues(rows(k).values(at + (1:w))))]; %#ok<AGROW>
    at = at + w;
  end
  if strcmp(rows(k).stop_reason, 'error')
    fprintf('  %serror: %s\n', line, rows(k).message);
    continue;
  end
  verdict = 'yes';
  if ~rows(k).converged
    verdict = 'NO';
  end
  plain = 'yes';
  if ~rows(k).plain
    plain = 'no';
  end
  momentValues = '';
  if ~isempty(rows(k).moments)
    m = rows(k).moments;
    edge = max([rows(k).mass_debt_top, rows(k).mass_tfp_low, rows(k).mass_tfp_high]);
    momentValues = sprintf('%12.2f%%%10.1f%%%12.1f%11.1f%10.3f%%%10.2f%%', 100 * m.defaults_per_year, ...
                           100 * m.mean_debt_output, m.spread_mean_bp, m.spread_std_bp, ...
                           100 * m.liquidity_discount, 100 * edge);
  elseif ~isempty(rows(k).message)
    momentValues = ['  ' rows(k).message];
  end
  fprintf('  %s%-11s%-7s%11d%10.1f%12.3g%12.3g%s\n', line, verdict, plain, rows(k).iterations, rows(k).seconds, ...
          rows(k).err_Q, rows(k).err_V, momentValues);
end
end
