% The CUDA variant of runLiquidityVfi loaded by Octave on a machine without a
% usable GPU: it reads and checks the parameters exactly as the CPU variant
% does, and then reports that the requested device does not exist.
folder = fileparts(which('runLiquidityVfi'));
[~, leaf] = fileparts(folder);
assert(strcmp(leaf, 'cuda'), 'runLiquidityVfi resolves to %s, not to the cuda folder', which('runLiquidityVfi'));
assert(strcmp(fileparts(which('inspectLiquidityGrids')), folder), which('inspectLiquidityGrids'));
assert(strcmp(fileparts(which('inspectLegacyInputs')), folder), which('inspectLegacyInputs'));

p = baseline_parameters();
no_device = sprintf('Error: program requested device 0; only 0 device(s) are available.\n');

% The reader, the checks and the call checks come before any device work.
missing = rmfield(p, {'beta', 'r'});
console = evalc('expect_error(@() runLiquidityVfi(missing, 0, 0), ''runLiquidityVfi:ReadParms'', ''Error reading parameters.'');');
assert(strcmp(console, sprintf('Unable to read parameter beta\n')), console);

bad = p; bad.beta = 1;
console = evalc('expect_error(@() runLiquidityVfi(bad, 0, 0), ''runLiquidityVfi:SolveModel'', ''Error in SolveModel.'');');
assert(strcmp(console, sprintf('warning: beta<0 || beta>=1.\nParameters do not satisfy checks.\nError with parameter(s).')), console);

expect_error(@() runLiquidityVfi(p, int32(0), 0), 'runLiquidityVfi:InputNotDouble', 'Input[1] must be a number.');

% The baseline finds no device: display off prints only the verdict and the
% device line.
console = evalc('expect_error(@() runLiquidityVfi(p, 0, 0), ''runLiquidityVfi:SolveModel'', ''Error in SolveModel.'');');
assert(strcmp(console, [sprintf('Parameters satisfy checks.\n') no_device]), console);

% With display on the report comes first; nothing follows the device line.
console = evalc('expect_error(@() runLiquidityVfi(p, 0, 1), ''runLiquidityVfi:SolveModel'', ''Error in SolveModel.'');');
head = sprintf('Parameters: \nrra: %g\n', p.rra);
assert(strncmp(console, head, numel(head)), console);
tail = [sprintf('Parameters satisfy checks.\n') no_device];
assert(numel(console) > numel(tail) && strcmp(console(end - numel(tail) + 1:end), tail), console);
assert(isempty(strfind(console, 'Running with')), console);

% The ordinal is truncated toward zero before the count check.
console = evalc('expect_error(@() runLiquidityVfi(p, 1.7, 0), ''runLiquidityVfi:SolveModel'');');
assert(~isempty(strfind(console, sprintf('Error: program requested device 1; only 0 device(s) are available.\n'))), console);

% The inspection modules of the same folder work without a device.
evalc('g = inspectLiquidityGrids(p);');
assert(numel(g.grid_mpr) == p.gridsize_mpr);
disp('test_cuda_variant passed');
