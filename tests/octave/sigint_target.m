function sigint_target(target)
% SIGINT_TARGET  The Octave side of tests/octave/sigint_call.sh: a call that
%   would run for seconds to hours, stopped by the driver's SIGINT; then
%   what the call raised, and a second call in the same session.
%   TARGET is one of
%     solve, solve_display  a baseline solve that never converges, silent or
%                           with a progress line every pass
%     policy                the policy of 128 x 16 x 256 points (its one-pass
%                           check runs long enough to be stopped inside)
%     distribution, moments a chain of some 40,000 iterations
%     paths, burn_in        200,000 paths of 200 periods; one path of a
%                           burn-in of 5e7 periods
  more off;
  page_output_immediately(true);
  p = baseline_parameters();
  small = p;
  small.gridsize_tfp = 5;
  small.gridsize_mpr = 2;
  small.gridsize_b = 12;
  small.maxiters = 20;
  warning('off', 'all');   % the NotConverged warnings of these rough results
  switch target
    case {'solve', 'solve_display'}
      p.maxiters = 1e6;
      p.errtolV = -1;
      p.errtolQ = -1;
      module = 'runLiquidityVfi';
      call = @() runLiquidityVfi(p, 0, double(strcmp(target, 'solve_display')));
    case 'policy'
      p.gridsize_tfp = 128;
      p.gridsize_mpr = 16;
      p.gridsize_b = 256;
      p.maxiters = 0;
      out = runLiquidityVfi(p, 0, 0);
      module = 'liquidityPolicy';
      call = @() liquidityPolicy(p, out);
    case {'distribution', 'moments'}
      p.maxiters = 100;
      p.rho_tfp = 0.998;
      out = runLiquidityVfi(p, 0, 0);
      module = ifelse(strcmp(target, 'moments'), 'liquidityMoments', 'liquidityDistribution');
      call = @() feval(module, p, out);
    case {'paths', 'burn_in'}
      out = runLiquidityVfi(small, 0, 0);
      module = 'simulateLiquidityModel';
      opts = ifelse(strcmp(target, 'paths'), struct('periods', 200, 'paths', 200000), ...
                    struct('periods', 1, 'paths', 1, 'burn_in', 5e7));
      call = @() simulateLiquidityModel(small, out, opts);
  end
  printf('MODULE %s\n', module);
  % An analysis starts right after READY (a solve is told by its progress
  % line or its own start).
  if ~strcmp(target, 'solve_display')
    printf('READY\n');
  end
  fflush(stdout);
  try
    unused = call();  %#ok<NASGU> one output, as a caller that keeps the result
    printf('NOT INTERRUPTED\n');
  catch err
    printf('CAUGHT %s\nMESSAGE %s\n', err.identifier, strtrim(err.message));
    fflush(stdout);
  end
  out = runLiquidityVfi(small, 0, 0);
  sim = simulateLiquidityModel(small, out, struct('periods', 3, 'paths', 2));
  printf('SECOND %d x %d paths\n', rows(sim.iy), columns(sim.iy));
end

function v = ifelse(condition, a, b)
  if condition
    v = a;
  else
    v = b;
  end
end
