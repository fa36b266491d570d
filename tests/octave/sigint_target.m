function sigint_target(display)
% SIGINT_TARGET  The Octave side of tests/octave/sigint_solve.sh: a baseline
%   solve that would run for hours, with a progress line every DISPLAY
%   iterations (0: none), until the driver's SIGINT stops it; then what the
%   call raised, and a second solve in the same session.
  more off;
  page_output_immediately(true);
  p = baseline_parameters();
  p.maxiters = 1e6;
  p.errtolV = -1;
  p.errtolQ = -1;
  printf('SOLVING\n');
  fflush(stdout);
  try
    out = runLiquidityVfi(p, 0, display);
    printf('NOT INTERRUPTED after %d iterations\n', out.iter);
  catch err
    printf('CAUGHT %s\nMESSAGE %s\n', err.identifier, strtrim(err.message));
    fflush(stdout);
  end
  q = baseline_parameters();
  q.gridsize_tfp = 5;
  q.gridsize_mpr = 2;
  q.gridsize_b = 12;
  [out, info] = runLiquidityVfi(q, 0, 0);
  printf('SECOND %s after %d iterations\n', info.stop_reason, out.iter);
end
