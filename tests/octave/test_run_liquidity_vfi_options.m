% The extended form [out, info] = runLiquidityVfi(p, useDevice,
% DisplayInterval, opts) loaded by Octave: the same result as the
% three-argument form, the record in info, the warning of an unconverged
% solve, the warm start and every refusal of malformed options with Octave's
% own array classes.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 2;
p.gridsize_b = 12;
n = 120;

% Bit for bit the same result, whatever the form of the call.
p300 = p; p300.maxiters = 299;   % both regimes, not converged
warning('off', 'runLiquidityVfi:NotConverged');
plain = runLiquidityVfi(p300, 0, 0);
[extended, info] = runLiquidityVfi(p300, 0, 0, struct());
warning('on', 'runLiquidityVfi:NotConverged');
assert(isequal(fieldnames(plain), fieldnames(extended)));
for f = fieldnames(plain)'
  a = plain.(f{1}); b = extended.(f{1});
  assert(isequal(size(a), size(b)) && isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64')), f{1});
end
assert(islogical(info.converged) && ~info.converged && strcmp(info.stop_reason, 'maxiters'));
assert(isequal(size(info.error_history), [300 7]) && info.iterations == 300);
errNames = {'qH_ND', 'qL_ND', 'qH_D', 'qL_D', 'defprob', 'CVD', 'CVND'};
assert(isequal(info.error_history(end, :), cellfun(@(q) plain.(['err_' q]), errNames)));
c = info.largest_change.(info.farthest);
assert(c.state == c.debt_index + 12 * ((c.mpr_index - 1) + 2 * (c.tfp_index - 1)));
assert(c.mpr == plain.grid_mpr(c.mpr_index) && c.tfp == plain.grid_y_nd(c.tfp_index));

% The warning of a solve stopped at the limit, and how to silence it.
lastwarn('');
out = runLiquidityVfi(p300, 0, 0);
[msg, id] = lastwarn();
assert(strcmp(id, 'runLiquidityVfi:NotConverged'), id);
assert(~isempty(strfind(msg, 'Not converged after 300 iterations (maxiters = 299)')), msg);
assert(~isempty(strfind(msg, ['in ' info.farthest ', is'])), msg);
lastwarn('');
warning('off', 'runLiquidityVfi:NotConverged');
out = runLiquidityVfi(p300, 0, 0);
warning('on', 'runLiquidityVfi:NotConverged');
assert(isempty(lastwarn()));

% A converged solve says so and does not warn; a warm start from it
% converges at once.
lastwarn('');
[cold, coldInfo] = runLiquidityVfi(p, 0, 0);
assert(coldInfo.converged && strcmp(coldInfo.stop_reason, 'converged') && isempty(lastwarn()));
% The robust strategy keeps a converged plain solve bit for bit, and says so.
[robust, robustInfo] = runLiquidityVfi(p, 0, 0, struct('Strategy', 'robust'));
assert(isequal(robust, cold) && robustInfo.converged && robustInfo.plain_converged);
assert(strcmp(robustInfo.strategy, 'robust') && isequal(size(robustInfo.route), [2 1]));
assert(isequal({robustInfo.route.purpose}, {'plain', 'check'}) && isequal({robustInfo.route.start}, {'zero', 'the result'}));
assert(isequal(fieldnames(robustInfo.route), {'purpose'; 'moved'; 'start'; 'iterations'; 'converged'; 'seconds'}));
assert(robustInfo.route(1).iterations == coldInfo.iterations && robustInfo.route(2).converged);
assert(strcmp(coldInfo.strategy, 'plain') && coldInfo.plain_converged);
[warm, warmInfo] = runLiquidityVfi(p, 0, 0, struct('InitialGuess', cold));
assert(warmInfo.converged && warmInfo.iterations <= 2, '%d iterations from the solution', warmInfo.iterations);

% Every refusal, with Octave's own classes and shapes.
usage3 = 'Input[3] must be a structure of options with one element.';
needs = 'CVD, CVND, qH_ND, qL_ND, qH_D, qL_D and defprob (a previous result will do).';
notDouble = ' must be a real double array (not complex, sparse or of another class).';
withField = @(name, value) setfield(cold, name, value);
nanAt7 = cold.qH_D; nanAt7(7) = NaN;
refusals = {
  'a number as options',      1,                                          'runLiquidityVfi:InputNotStruc', usage3
  'options as a cell',        {},                                         'runLiquidityVfi:InputNotStruc', usage3
  'two option structures',    struct('InitialGuess', {cold, cold}),       'runLiquidityVfi:InputNotStruc', usage3
  'a misspelled option',      struct('initialguess', cold),               'runLiquidityVfi:UnknownOption', ...
      'Unknown option initialguess; did you mean InitialGuess? The options are InitialGuess, Strategy and StartFrom.'
  'an unknown strategy',      struct('Strategy', 'quick'),                'runLiquidityVfi:Strategy', ...
      'opts.Strategy must be ''plain'', ''robust'' or ''fast''.'
  'a start for the plain strategy', struct('StartFrom', struct('p', p, 'out', cold)), 'runLiquidityVfi:StartFrom', ...
      'opts.StartFrom is the start of the robust strategy (opts.Strategy); the plain and fast strategies start from opts.InitialGuess.'
  'a guess that is a number', struct('InitialGuess', 0),                  'runLiquidityVfi:InitialGuess', ...
      ['opts.InitialGuess must be a structure with one element holding ' needs]
  'a guess without CVND',     struct('InitialGuess', rmfield(cold, 'CVND')), 'runLiquidityVfi:InitialGuess', ...
      ['opts.InitialGuess has no field CVND; it needs ' needs]
  'a single-precision array', struct('InitialGuess', withField('CVD', single(cold.CVD))), 'runLiquidityVfi:InitialGuess', ...
      ['opts.InitialGuess.CVD' notDouble]
  'a cell array',             struct('InitialGuess', withField('qL_ND', {{1}})), 'runLiquidityVfi:InitialGuess', ...
      ['opts.InitialGuess.qL_ND' notDouble]
  'a complex array',          struct('InitialGuess', withField('qH_ND', cold.qH_ND + 1i)), 'runLiquidityVfi:InitialGuess', ...
      ['opts.InitialGuess.qH_ND' notDouble]
  'an int32 array',           struct('InitialGuess', withField('defprob', int32(cold.defprob))), 'runLiquidityVfi:InitialGuess', ...
      ['opts.InitialGuess.defprob' notDouble]
  'a NaN',                    struct('InitialGuess', withField('qH_D', nanAt7)), 'runLiquidityVfi:InitialGuess', ...
      'opts.InitialGuess.qH_D(7) is NaN: the guess must hold finite values.'
  'too few states',           struct('InitialGuess', withField('qL_D', cold.qL_D(1:end-1))), 'runLiquidityVfi:InitialGuess', ...
      sprintf('opts.InitialGuess.qL_D has %d elements, but the grid of the parameters has %d states (12 debt x 2 mpr x 5 TFP points): the guess belongs to another grid.', n - 1, n)
};
for k = 1:rows(refusals)
  [what, opts, id, message] = refusals{k, :};
  console = evalc('expect_error(@() runLiquidityVfi(p, 0, 0, opts), id, message);');
  assert(isempty(console), '%s: printed "%s" before refusing', what, console);
end

% The guess of another grid: a result for three mpr points.
q = p; q.gridsize_mpr = 3;
expect_error(@() runLiquidityVfi(q, 0, 0, struct('InitialGuess', cold)), 'runLiquidityVfi:InitialGuess', ...
             'opts.InitialGuess.grid_mpr has 2 points, but the parameters have gridsize_mpr = 3: the guess belongs to another grid.');
printf('test_run_liquidity_vfi_options: all checks passed\n');
