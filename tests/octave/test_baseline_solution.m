% The baseline calibration solved to convergence: shapes of the solution
% that any correct solve of this model must have, and the solver's own
% record of it (converged, and no cycle in its errors).
p = baseline_parameters();
lastwarn('');
[out, info] = runLiquidityVfi(p, 0, 0);
assert(info.converged && strcmp(info.stop_reason, 'converged') && info.iterations == out.iter);
assert(~info.cycle.found && info.cycle.period == 0 && info.cycle.window == 200, 'a cycle on the converged baseline');
assert(isempty(lastwarn()), 'a converged solve warned: %s', lastwarn());
nb = p.gridsize_b; nmpr = p.gridsize_mpr; ny = p.gridsize_tfp;
assert(out.iter <= p.maxiters, 'the baseline did not converge in %d iterations', p.maxiters);
assert(max([out.err_qH_ND, out.err_qL_ND, out.err_qH_D, out.err_qL_D, out.err_defprob]) <= p.errtolQ);
assert(max(out.err_CVD, out.err_CVND) <= p.errtolV);

% Weak monotonicity in debt, up to the convergence tolerance.
tol = 1e-6;
falls = @(x) all(all(all(diff(reshape(x, nb, nmpr, ny), 1, 1) <= tol)));
assert(falls(out.CVND), 'CVND rises with debt somewhere');
assert(falls(out.qH_ND), 'qH_ND rises with debt somewhere');
assert(falls(out.qH_D), 'qH_D rises with debt somewhere');
assert(falls(-out.defprob), 'defprob falls with debt somewhere');

% High-valuation holders value the bond at least as much as low-valuation ones.
assert(all(out.qH_ND >= out.qL_ND - tol), 'qL_ND above qH_ND somewhere');
assert(all(out.qH_D >= out.qL_D - tol), 'qL_D above qH_D somewhere');

% No bond is worth more than a risk-free one.
M = p.debt_m; z = p.debt_z;
assert(all(out.qH_ND <= (M + (1 - M) * z) / (M + p.r) + tol));
printf('test_baseline_solution: converged in %d iterations; all checks passed\n', out.iter);
