% The baseline calibration solved to convergence: shapes of the solution
% that any correct solve of this model must have, the solver's own record
% of it (converged, and no cycle in its errors), and its exact moments
% against simulated ones.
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
% The exact policy chooses at the mean shock what idx_bchoice chooses,
% wherever the borrower repays there (idx_bchoice ignores default).
pol = liquidityPolicy(p, out);
repays = pol.choice_at_mean > 0;
differ = repays(:) & pol.choice_at_mean(:) ~= out.idx_bchoice + 1;
assert(~any(differ), '%d of %d states choose otherwise at the mean', nnz(differ), nnz(repays));

% Exact moments and those of many simulated paths agree within a few
% standard errors.
exact = liquidityMoments(p, out);
sim = simulateLiquidityModel(p, out, struct('periods', 500, 'paths', 1000, 'seed', 5));
mc = liquidityMoments(p, out, sim);
for name = fieldnames(exact.se)'
  z = (mc.(name{1}) - exact.(name{1})) / mc.se.(name{1});
  assert(abs(z) < 4, 'moment %s: exact %g, paths %g (standard error %g)', name{1}, exact.(name{1}), ...
         mc.(name{1}), mc.se.(name{1}));
end
printf('test_baseline_solution: converged in %d iterations; all checks passed\n', out.iter);
