function [out, info, rows] = sweepLiquidityModel(p, varargin)
%SWEEPLIQUIDITYMODEL Solve a sequence of calibrations, each started from the previous solution.
%   [OUT, INFO, ROWS] = SWEEPLIQUIDITYMODEL(P, NAME, VALUES) solves the
%   model for the parameter structure P with the key NAME set to each of
%   VALUES in turn. Each solve starts from the solution of the one before
%   (runLiquidityVfi's opts.InitialGuess), which takes far fewer iterations
%   than a start from zero when the calibrations are close. A table of the
%   calibrations is printed at the end, with the exact moments of each
%   converged solution (liquidityMoments).
%   SWEEPLIQUIDITYMODEL(P, NAME1, VALUES1, NAME2, VALUES2) solves every
%   combination, NAME1 in the outer loop; the inner loop runs forward and
%   backward in turn, so that each solve starts from a neighbouring one.
%   SWEEPLIQUIDITYMODEL(..., OPTION, VALUE, ...) sets an option:
%     'Device'        device number for runLiquidityVfi (default 0)
%     'Display'       DisplayInterval of each solve (default 0: silent)
%     'WarmStart'     false starts every solve from zero, or from
%                     'InitialGuess' when given (default true)
%     'InitialGuess'  a result to start the first solve from (default none)
%     'Moments'       false skips the moments (default true)
%
%   NAME is a key of P, or a cell array of keys that change together.
%   VALUES has one row per calibration, split among the keys in order, each
%   key taking as many columns as it has elements in P: a key that holds
%   one number per regime (UpdateWeightOldQ, ...) takes a row of that
%   length. For a single scalar key VALUES may be any vector.
%
%   A hard calibration (one that stops at maxiters) can often be reached in
%   steps from an easy one: step msd_mstd (with its bounds) from a larger
%   value down to the target, the damping UpdateWeightOld* from heavy to
%   the target, or the parameter that makes it hard from its baseline
%   value; each step starts from the previous solution, and the last row is
%   the calibration wanted.
%
%   Where the model has more than one solution, a chain of warm starts may
%   end at another one than a solve from zero (both meet the tolerances):
%   solve the calibration that matters from zero too when that matters.
%
%   A solve that fails (for instance refused parameters) becomes a row with
%   its error message, and the next solve starts from the last solution
%   found. Ctrl-C (runLiquidityVfi:Interrupted) stops the whole sweep.
%   runLiquidityVfi's runLiquidityVfi:NotConverged warnings are off during
%   the sweep; the table says which calibrations did not converge, and one
%   warning sweepLiquidityModel:NotConverged at the end says how many.
%
%   Inputs:
%     P       the parameter structure (see BASELINE_PARAMETERS)
%     NAME    a key of P, or a cell array of keys
%     VALUES  one row per calibration (see above)
%
%   Outputs:
%     OUT     1 x N cell array of runLiquidityVfi results ([] for a
%             failed solve), in the order solved
%     INFO    1 x N cell array of runLiquidityVfi's second outputs
%     ROWS    1 x N structure array, one element per calibration:
%               values       the row of key values of this calibration
%                            (all keys, in the order given)
%               converged    the solver's verdict
%               stop_reason  'converged', 'maxiters' or 'error'
%               iterations   iterations performed
%               seconds      seconds of the solve
%               err_Q        largest final price/default-probability error
%               err_V        largest final value-function error
%               message      the error message of a failed solve, else ''
%               moments      liquidityMoments of a converged solution, []
%                            otherwise (or with 'Moments' false)
%
%   Examples:
%       p = baseline_parameters();
%       [out, info] = sweepLiquidityModel(p, 'beta', [0.95 0.955 0.96]);
%       % every combination of two keys
%       [out, info] = sweepLiquidityModel(p, 'beta', [0.95 0.954], 'r', [0.01 0.012]);
%       % prob_liqshock 0.10 in steps from the baseline's 0.05
%       [out, info, rows] = sweepLiquidityModel(p, 'prob_liqshock', 0.05:0.01:0.10);
%       % the m shock narrowed in steps, its bounds at two standard deviations
%       s = [0.006; 0.0045; 0.003];
%       sweepLiquidityModel(p, {'msd_mstd', 'msd_mlb', 'msd_mub', 'msd_mDval'}, [s, -2*s, 2*s, -2*s]);
%
%   See also RUNLIQUIDITYVFI, PLOTLIQUIDITYCONVERGENCE, LIQUIDITYMOMENTS,
%   SUMMARIZELIQUIDITYSOLUTION, BASELINE_PARAMETERS.

[sweeps, opts] = parseArguments(p, varargin);

% One row of value indices per calibration, in the order solved.
order = (1:sweeps(1).count)';
if numel(sweeps) == 2
  inner = (1:sweeps(2).count)';
  order = zeros(0, 2);
  for i = 1:sweeps(1).count
    order = [order; repmat(i, numel(inner), 1), inner]; %#ok<AGROW>
    inner = flipud(inner);
  end
end
n = size(order, 1);

out = cell(1, n);
info = cell(1, n);
rows = struct('values', cell(1, n), 'converged', false, 'stop_reason', '', 'iterations', 0, ...
              'seconds', 0, 'err_Q', NaN, 'err_V', NaN, 'message', '', 'moments', []);
warningState = warning('off', 'runLiquidityVfi:NotConverged');
restoreWarning = onCleanup(@() warning(warningState));
guess = opts.InitialGuess;
for k = 1:n
  q = p;
  values = [];
  for a = 1:numel(sweeps)
    row = sweeps(a).values(order(k, a), :);
    values = [values, row]; %#ok<AGROW>
    q = setKeys(q, sweeps(a), row);
  end
  rows(k).values = values;
  solveOpts = struct();
  if ~isempty(guess)
    solveOpts.InitialGuess = guess;
  end
  try
    [out{k}, info{k}] = runLiquidityVfi(q, opts.Device, opts.Display, solveOpts);
  catch err
    if strcmp(err.identifier, 'runLiquidityVfi:Interrupted')
      rethrow(err);
    end
    rows(k).stop_reason = 'error';
    rows(k).message = err.message;
    continue;
  end
  a = liquiditySolutionArrays(out{k}, q);
  rows(k).converged = info{k}.converged;
  rows(k).stop_reason = info{k}.stop_reason;
  rows(k).iterations = info{k}.iterations;
  rows(k).seconds = info{k}.seconds;
  rows(k).err_Q = a.err_Q;
  rows(k).err_V = a.err_V;
  if opts.Moments && rows(k).converged
    rows(k).moments = liquidityMoments(q, out{k});
  end
  if opts.WarmStart
    guess = out{k};
  end
end
clear restoreWarning;

printTable(sweeps, rows, opts.WarmStart, opts.Moments);
unconverged = sum(~[rows.converged]);
if unconverged > 0
  warning('sweepLiquidityModel:NotConverged', '%d of %d calibrations did not converge (see the table).', ...
          unconverged, n);
end
end

function [sweeps, opts] = parseArguments(p, args)
if ~isstruct(p) || numel(p) ~= 1
  error('sweepLiquidityModel:Usage', 'P must be a parameter structure.');
end
opts = struct('Device', 0, 'Display', 0, 'WarmStart', true, 'InitialGuess', [], 'Moments', true);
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

function printTable(sweeps, rows, warm, moments)
labels = {sweeps.label};
if warm
  how = 'each started from the previous solution';
else
  how = 'each started afresh';
end
fprintf('Sweep of %s: %d calibrations, %s\n', strjoin(labels, ' and '), numel(rows), how);
widths = max(12, cellfun(@numel, labels) + 2);
header = '';
for a = 1:numel(labels)
  header = [header, sprintf('%-*s', widths(a), labels{a})]; %#ok<AGROW>
end
momentColumns = '';
if moments
  momentColumns = sprintf('%13s%11s%12s%11s%11s', 'defaults/yr', 'debt/y', 'spread bp', 'sd bp', 'liq.disc');
end
fprintf('  %s%-11s%11s%10s%12s%12s%s\n', header, 'converged', 'iterations', 'seconds', 'err_Q', 'err_V', momentColumns);
for k = 1:numel(rows)
  line = '';
  at = 0;
  for a = 1:numel(sweeps)
    w = sum(sweeps(a).widths);
    v = rows(k).values(at + (1:w));
    at = at + w;
    if w == 1
      shown = sprintf('%g', v);
    else
      shown = ['[' strtrim(sprintf('%g ', v)) ']'];
    end
    line = [line, sprintf('%-*s', widths(a), shown)]; %#ok<AGROW>
  end
  if strcmp(rows(k).stop_reason, 'error')
    fprintf('  %serror: %s\n', line, strtrim(rows(k).message));
    continue;
  end
  verdict = 'yes';
  if ~rows(k).converged
    verdict = 'NO';
  end
  momentValues = '';
  if ~isempty(rows(k).moments)
    m = rows(k).moments;
    momentValues = sprintf('%12.2f%%%10.1f%%%12.1f%11.1f%10.3f%%', 100 * m.defaults_per_year, ...
                           100 * m.mean_debt_output, m.spread_mean_bp, m.spread_std_bp, 100 * m.liquidity_discount);
  end
  fprintf('  %s%-11s%11d%10.1f%12.3g%12.3g%s\n', line, verdict, rows(k).iterations, rows(k).seconds, ...
          rows(k).err_Q, rows(k).err_V, momentValues);
end
end
