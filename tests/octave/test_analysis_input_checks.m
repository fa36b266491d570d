function test_analysis_input_checks()
% What the four analysis modules refuse before they compute anything: a
% result with parameters that fail the solver's checks, a result holding
% NaN or infinities, and a result of other parameters (one solver pass from
% it moves it by more than ten times the tolerances); and what they take: a
% converged result with other iteration settings, and an unconverged result
% of its own parameters, with a warning.
  % The small grid's mass at the top debt point is not what is tested here.
  edge = warning('off', 'liquidityMoments:EdgeMass');
  restore = onCleanup(@() warning(edge));
  p = baseline_parameters();
  p.gridsize_tfp = 5;
  p.gridsize_mpr = 2;
  p.gridsize_b = 12;
  out = runLiquidityVfi(p, 0, 0);
  rough_p = setfield(p, 'maxiters', 300);
  rough = runLiquidityVfi(rough_p, 0, 0);
  sim = simulateLiquidityModel(p, out, struct('periods', 5, 'paths', 2));
  calls = {
    'liquidityPolicy',        @(q, r) liquidityPolicy(q, r)
    'liquidityDistribution',  @(q, r) liquidityDistribution(q, r)
    'simulateLiquidityModel', @(q, r) simulateLiquidityModel(q, r, struct('periods', 5, 'paths', 2))
    'liquidityMoments',       @(q, r) liquidityMoments(q, r)
    'liquidityMoments',       @(q, r) liquidityMoments(q, r, sim)
  };
  nan_at = out.CVND; nan_at(7) = NaN;
  inf_at = out.qH_ND; inf_at(3) = Inf;
  % (parameters, result, mnemonic, a fragment of the message or the console)
  refused = {
    setfield(p, 'beta', 2),       out, 'CheckParms', 'warning: beta<0 || beta>=1.'
    setfield(p, 'beta', NaN),     out, 'CheckParms', 'warning: beta is not a number.'
    setfield(p, 'msd_mstd', -1),  out, 'CheckParms', 'warning: msd_mstd <= 0.'
    setfield(p, 'rra', -3),       out, 'CheckParms', 'warning: rra<=0 or rra==1.'
    p, setfield(out, 'CVND', nan_at),      'BadSolution', 'Field CVND of the result holds NaN at element 7'
    p, setfield(out, 'qH_ND', inf_at),     'BadSolution', 'Field qH_ND of the result holds an infinity at element 3'
    p, setfield(out, 'defprob', -Inf * out.defprob), 'BadSolution', 'Field defprob of the result holds'
    setfield(p, 'r', 0.02),       out, 'NotSolution', 'one pass of the solver from it changes qH_ND by'
    setfield(p, 'rra', 5),        out, 'NotSolution', 'changes CVND by'
    setfield(p, 'bmax', 2),       out, 'NotSolution', 'more than 10 times the larger of errtolV = 1e-06'
    setfield(rough_p, 'rra', 5),  rough, 'NotSolution', 'changes CVD by'
  };
  for c = 1:rows(calls)
    for k = 1:rows(refused)
      err = [];
      console = evalc('try, unused = calls{c, 2}(refused{k, 1}, refused{k, 2}); catch err, end');
      id = [calls{c, 1} ':' refused{k, 3}];
      assert(~isempty(err), '%s case %d: no error', calls{c, 1}, k);
      assert(strcmp(err.identifier, id), '%s case %d: %s (%s)', calls{c, 1}, k, err.identifier, err.message);
      assert(~isempty(strfind([console err.message], refused{k, 4})), '%s case %d: %s %s', calls{c, 1}, k, ...
             console, err.message);
    end
  end

  % Taken, silently: other iteration settings of the same model. Taken with
  % the module's warning: the unconverged result of its own parameters.
  for c = 1:rows(calls)
    lastwarn('');
    console = evalc('result = calls{c, 2}(setfield(setfield(p, ''maxiters'', 7), ''errtolQ'', 1e-5), out);');
    [~, id] = lastwarn();
    assert(isstruct(result) && isempty(console) && isempty(id), '%s: %s %s', calls{c, 1}, console, id);
    evalc('result = calls{c, 2}(rough_p, rough);');
    [~, id] = lastwarn();
    assert(isstruct(result) && strcmp(id, [calls{c, 1} ':NotConverged']), '%s warned %s', calls{c, 1}, id);
  end
  printf('test_analysis_input_checks: all checks passed\n');
end
