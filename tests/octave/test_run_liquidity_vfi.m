% runLiquidityVfi loaded by Octave: a small calibration solved through the
% real MEX module, the result structure, the console and every error.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 2;
p.gridsize_b = 12;
p.maxiters = 40;
nb = p.gridsize_b; ny = p.gridsize_tfp; nmpr = p.gridsize_mpr; n = nb * ny * nmpr;

console = evalc('out = runLiquidityVfi(p, 0, 20);');
assert(~isempty(strfind(console, sprintf('Parameters satisfy checks.\nRunning with CPU device 0 of 1.\n'))), console);
assert(~isempty(regexp(console, 'iter 20, err\(defprob\)=\S+, err\(qs\)=\S+, err\(CVD\)=\S+, err\(CVND\)=\S+\. \S+ seconds elapsed\.', 'once')), console);
assert(~isempty(strfind(console, sprintf('Program stopped after %d iterations.', out.iter))), console);

names = {'iter', 'err_qH_ND', 'err_qL_ND', 'err_qH_D', 'err_qL_D', 'err_defprob', 'err_CVD', 'err_CVND', ...
         'CVD', 'CVND', 'qH_ND', 'qL_ND', 'qH_D', 'qL_D', 'defprob', 'defthresh', 'idx_bchoice', ...
         'prob_y', 'prob_mpr', 'prob_RN_y_mpr_ynext', 'grid_y_nd', 'grid_y_d', 'grid_mpr'};
assert(isequal(fieldnames(out), names'));
sizes = [ones(1, 8), n * ones(1, 9), ny^2, nmpr^2, nmpr * ny^2, ny, ny, nmpr];
for k = 1:numel(names)
  v = out.(names{k});
  assert(isa(v, 'double') && isreal(v), names{k});
  assert(isequal(size(v), [sizes(k), 1]), '%s has size %s', names{k}, mat2str(size(v)));
end
% The last pass misses the tolerances, so the loop ran to its cap.
errQ = max([out.err_qH_ND, out.err_qL_ND, out.err_qH_D, out.err_qL_D, out.err_defprob]);
assert(errQ > p.errtolQ || max(out.err_CVD, out.err_CVND) > p.errtolV);
assert(out.iter == p.maxiters + 1, 'iter %d after maxiters %d', out.iter, p.maxiters);
assert(all(out.idx_bchoice == round(out.idx_bchoice)));
assert(all(out.idx_bchoice >= -1 & out.idx_bchoice <= nb - 1));
assert(all(out.defprob >= 0 & out.defprob <= 1 + 1e-12));

% Tolerances that no error can meet: exactly maxiters + 1 passes, one for
% maxiters = 0.
never = p; never.errtolV = -1; never.errtolQ = -1;
for maxiters = [0, 5]
  never.maxiters = maxiters;
  evalc('r = runLiquidityVfi(never, 0, 0);');
  assert(r.iter == maxiters + 1, 'iter %d after maxiters %d', r.iter, maxiters);
end

% The grids agree with the inspection module's, and the state fields
% reshape to debt x mpr x TFP.
g = inspectLiquidityGrids(p);
assert(isequal(out.grid_mpr, g.grid_mpr) && isequal(out.prob_y, g.P_y));
assert(isequal(out.prob_RN_y_mpr_ynext, g.Q_y_mpr_ynext));
q = reshape(out.qH_ND, nb, nmpr, ny);
assert(q(3, 2, 4) == out.qH_ND(3 + nb * (1 + nmpr * 3)));

% Every error identifier, with the call forms that raise it.
usage = sprintf(['Correct format: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval)\n' ...
                 '            or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts)']);
expect_error(@() runLiquidityVfi(p, 0), 'runLiquidityVfi:nrhs', usage);
expect_error(@() runLiquidityVfi(p, 0, 0, struct(), 0), 'runLiquidityVfi:nrhs', usage);
try
  runLiquidityVfi(p, 0, 0);
  error('test:fail', 'a call without an output did not fail');
catch err
  assert(strcmp(err.identifier, 'runLiquidityVfi:nlhs'), err.identifier);
end
expect_error(@() runLiquidityVfi(1, 0, 0), 'runLiquidityVfi:InputNotStruc', 'Input[0] must be a structure.');
expect_error(@() runLiquidityVfi(p, int32(0), 0), 'runLiquidityVfi:InputNotDouble', 'Input[1] must be a number.');
expect_error(@() runLiquidityVfi(p, 0, 'x'), 'runLiquidityVfi:InputNotDouble', 'Input[2] must be a number.');

missing = rmfield(p, {'beta', 'r'});
console = evalc('expect_error(@() runLiquidityVfi(missing, 0, 0), ''runLiquidityVfi:ReadParms'', ''Error reading parameters.'');');
assert(strcmp(console, sprintf('Unable to read parameter beta\n')), console);

console = evalc('expect_error(@() runLiquidityVfi(p, 1, 0), ''runLiquidityVfi:SolveModel'', ''Error in SolveModel.'');');
assert(strcmp(console, sprintf('Parameters satisfy checks.\nError: program requested device 1; only 1 device(s) are available.\n')), console);

bad = p; bad.beta = 1;
console = evalc('expect_error(@() runLiquidityVfi(bad, 0, 0), ''runLiquidityVfi:SolveModel'');');
assert(strcmp(console, sprintf('warning: beta<0 || beta>=1.\nParameters do not satisfy checks.\nError with parameter(s).')), console);

% A parameter structure of the older form lacks keys of the current one (the
% risk-free rate among them): the first in reading order is named. Its own
% keys are named as unknown, each with the nearest current key.
warning('off', 'runLiquidityVfi:UnknownParameter');
lacking = setdiff(liq_parameter_keys(), fieldnames(legacy_parameters()), 'stable');
assert(any(strcmp(lacking, 'r')));
console = evalc('expect_error(@() runLiquidityVfi(legacy_parameters(), 0, 0), ''runLiquidityVfi:ReadParms'');');
assert(strcmp(console, sprintf('Unable to read parameter %s\n', lacking{1})), console);
warning('on', 'runLiquidityVfi:UnknownParameter');

% A misspelled key: one warning with the identifier and the nearest key, and
% the solve goes on (the real key is still there).
typo = p; typo.prob_liqshok = 0.1; typo.maxiters = 0;
lastwarn('');
warning('off', 'runLiquidityVfi:NotConverged');   % one pass: the solve stops unconverged
console = evalc('out = runLiquidityVfi(typo, 0, 0);');
warning('on', 'runLiquidityVfi:NotConverged');
[msg, id] = lastwarn();
assert(strcmp(id, 'runLiquidityVfi:UnknownParameter'), id);
% Octave puts "<module>: " before the text, as it does for errors.
assert(endsWith(msg, 'Unknown parameter prob_liqshok is ignored; did you mean prob_liqshock?'), msg);
assert(out.iter == 1);

% Arguments that are not real double scalars.
for bad_value = {[], 1i, sparse(1), [0 1]}
  expect_error(@() runLiquidityVfi(p, bad_value{1}, 0), 'runLiquidityVfi:InputNotScalar', 'Input[1] must be a real scalar.');
  expect_error(@() runLiquidityVfi(p, 0, bad_value{1}), 'runLiquidityVfi:InputNotScalar', 'Input[2] must be a real scalar.');
end

% Non-finite parameters fail the checks, naming the key; the infinities with
% a meaning solve.
nan_beta = p; nan_beta.beta = NaN;
console = evalc('expect_error(@() runLiquidityVfi(nan_beta, 0, 0), ''runLiquidityVfi:SolveModel'');');
assert(strcmp(console, sprintf('warning: beta is not a number.\nParameters do not satisfy checks.\nError with parameter(s).')), console);
uncapped = p; uncapped.recovery_bmax = Inf; uncapped.msd_mlb = -Inf; uncapped.maxiters = 20;
out = runLiquidityVfi(uncapped, 0, 0);
assert(all(isfinite(out.CVND)) && all(isfinite(out.qH_ND)) && all(isfinite(out.defprob)));

printf('test_run_liquidity_vfi: all checks passed\n');
