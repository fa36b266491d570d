% The CUDA variant of runLiquidityVfi loaded by Octave on a machine without a
% usable GPU: it reads and checks the parameters exactly as the CPU variant
% does, and then reports that the requested device does not exist.
1;

% Console output and error of a call that must fail with IDENTIFIER and TEXT
% (Octave puts the module name before the text).
function console = failing_call(call, identifier, text)
  console = evalc('try, unused = call(); catch err, end');
  assert(exist('err', 'var') == 1, 'the call succeeded');
  assert(strcmp(err.identifier, identifier), 'expected %s, got %s: %s', identifier, err.identifier, err.message);
  assert(any(strcmp(strtrim(err.message), {text, ['runLiquidityVfi: ' text]})), 'message "%s"', err.message);
end

folder = fileparts(which('runLiquidityVfi'));
[~, leaf] = fileparts(folder);
assert(strcmp(leaf, 'cuda'), 'runLiquidityVfi resolves to %s, not to the cuda folder', which('runLiquidityVfi'));
assert(strcmp(fileparts(which('inspectLiquidityGrids')), folder), which('inspectLiquidityGrids'));
assert(strcmp(fileparts(which('inspectLegacyInputs')), folder), which('inspectLegacyInputs'));

p = baseline_parameters();
solve_failed = {'runLiquidityVfi:SolveModel', 'Error in SolveModel.'};
no_device = sprintf('Error: program requested device 0; only 0 device(s) are available.\n');

% The call checks, the reader and the parameter checks come before any
% device work.
console = failing_call(@() runLiquidityVfi(p, int32(0), 0), 'runLiquidityVfi:InputNotDouble', 'Input[1] must be a number.');
assert(isempty(console), console);

missing = rmfield(p, {'beta', 'r'});
console = failing_call(@() runLiquidityVfi(missing, 0, 0), 'runLiquidityVfi:ReadParms', 'Error reading parameters.');
assert(strcmp(console, sprintf('Unable to read parameter beta\n')), console);

bad = p; bad.beta = 1;
console = failing_call(@() runLiquidityVfi(bad, 0, 0), solve_failed{:});
assert(strcmp(console, sprintf('warning: beta<0 || beta>=1.\nParameters do not satisfy checks.\nError with parameter(s).')), console);

% The baseline finds no device: with display off only the verdict and the
% device line appear.
console = failing_call(@() runLiquidityVfi(p, 0, 0), solve_failed{:});
assert(strcmp(console, [sprintf('Parameters satisfy checks.\n') no_device]), console);

% With display on the report comes first, and nothing follows the device line.
console = failing_call(@() runLiquidityVfi(p, 0, 1), solve_failed{:});
report_start = sprintf('Parameters: \n');
verdict_end = [sprintf('Parameters satisfy checks.\n') no_device];
assert(strncmp(console, report_start, numel(report_start)), console);
assert(!isempty(strfind(console, sprintf('\nrra: %g\n', p.rra))), console);
assert(numel(console) > numel(verdict_end) && strcmp(console(end - numel(verdict_end) + 1:end), verdict_end), console);

% The ordinal is truncated toward zero before the count check.
console = failing_call(@() runLiquidityVfi(p, 1.7, 0), solve_failed{:});
assert(strcmp(console, sprintf('Parameters satisfy checks.\nError: program requested device 1; only 0 device(s) are available.\n')), console);

% The analysis modules of the folder read the parameters and the result
% first, then find no device either.
q = p; q.gridsize_tfp = 3; q.gridsize_mpr = 2; q.gridsize_b = 4;
tiny = struct('CVD', 0);
console = evalc('try, unused = liquidityPolicy(q, tiny); catch err, end');
assert(strcmp(err.identifier, 'liquidityPolicy:BadSolution'), err.identifier);
evalc('try, unused = simulateLiquidityModel(q, tiny); catch err, end');
assert(strcmp(err.identifier, 'simulateLiquidityModel:BadSolution'), err.identifier);
evalc('try, unused = liquidityMoments(q, tiny); catch err, end');
assert(strcmp(err.identifier, 'liquidityMoments:BadSolution'), err.identifier);
for name = {'liquidityPolicy', 'liquidityDistribution', 'liquidityMoments', 'simulateLiquidityModel'}
  assert(strcmp(fileparts(which(name{1})), folder), which(name{1}));
end

% The inspection modules of the same folder work without a device.
evalc('g = inspectLiquidityGrids(p);');
assert(numel(g.grid_mpr) == p.gridsize_mpr);
% Each module of the folder has its help text beside it.
for name = {'runLiquidityVfi', 'inspectLiquidityGrids', 'inspectLegacyInputs', 'liquidityPolicy', ...
            'liquidityDistribution', 'liquidityMoments', 'simulateLiquidityModel'}
  txt = evalc(['help ' name{1}]);
  assert(!isempty(strfind(txt, [upper(name{1}) '('])), 'help %s: %s', name{1}, txt);
end
disp('test_cuda_variant passed');
