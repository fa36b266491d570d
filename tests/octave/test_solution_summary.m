% summarizeLiquiditySolution: the printed lines and the returned numbers,
% first on a hand-built result whose answers are known, then on a small
% solved case, where they must agree with the raw result fields.

%% Hand-built: 3 debt x 2 mpr x 4 TFP points; profiles at TFP 1, 2, 4 and mpr 1.
[out, p] = tiny_liquidity_result();
nb = 3; nmpr = 2; ny = 4;
at = @(ib, impr, iy) ib + nb * ((impr - 1) + nmpr * (iy - 1));   % 1-based state -> flat
out.defprob(:) = 1;          % everywhere off the profiles
out.qH_ND(:) = 1;
profile = {1, [0 0.1 0.8]; 2, [0 0 0]; 4, [0.02 0.5 0.75]};   % 0.1 and 0.75 do not exceed
for t = 1:3
  iy = profile{t, 1};
  for ib = 1:nb
    out.defprob(at(ib, 1, iy)) = profile{t, 2}(ib);
  end
end
qrf = (p.debt_m + (1 - p.debt_m) * p.debt_z) / (p.debt_m + p.r);
out.qH_ND(at(1, 1, 1)) = 0.99 * qrf;
out.qH_ND(at(1, 1, 2)) = qrf;
out.qH_ND(at(1, 1, 4)) = 0.5 * qrf;
out.qH_ND(at(3, 1, 1)) = 0;

console = evalc('s = summarizeLiquiditySolution(out, p);');
lines = strsplit(console, sprintf('\n'));
assert(isequaln(s.debt_at_defprob, [0.75 1.5 1.5; NaN NaN NaN; 0 0.75 NaN]), ...
       'debt_at_defprob = %s', mat2str(s.debt_at_defprob));
medianRow = lines{find(strncmp(lines, '  median', 8), 1)};
assert(numel(strfind(medianRow, 'none on the grid')) == 3, medianRow);
assert(~isempty(regexp(console, 'low\s+0\.7500\s+1\.5000\s+1\.5000', 'once')), console);
assert(~isempty(regexp(console, 'high\s+0\.0000\s+0\.7500\s+none on the grid', 'once')), console);
assert(isequal(s.defprob_levels, [0.01 0.10 p.max_def_prob]));
errNames = {'qH_ND', 'qL_ND', 'qH_D', 'qL_D', 'defprob', 'CVD', 'CVND'};
for k = 1:numel(errNames)
  e = out.(['err_' errNames{k}]);
  assert(s.errors.(errNames{k}) == e, 'error of %s', errNames{k});
  assert(~isempty(strfind(console, sprintf(' %s %g', errNames{k}, e))), console);
end
assert(s.iter == 7 && s.err_Q == 5e-7 && s.err_V == 8e-7 && s.converged);
assert(max(abs(s.qH_ND_zero_debt - [0.99 1 0.5] * qrf)) < 1e-15);
assert(isequal(s.tfp_index, [1 2 4]) && s.mpr_index == 1 && s.mpr_level == out.grid_mpr(1));
assert(isequal(s.spread_debt, [0 0.75 1.5]));
assert(s.spread_bp(1, 3) == Inf && abs(s.spread_bp(2, 1)) < 1e-9 && s.spread_bp(3, 1) > 1000);
assert(~isempty(regexp(console, '\n  low\s+\S+\s+\S+\s+Inf\n', 'once')), console);

% The fixture's policy holds both -1 and the last debt index.
assert(abs(s.share_infeasible - mean(out.idx_bchoice == -1)) < 1e-15 && s.share_infeasible > 0);
assert(abs(s.share_at_bmax - mean(out.idx_bchoice == nb - 1)) < 1e-15 && s.share_at_bmax > 0);
% No solution of p: no stationary mass, so no verdict on the grids, only why.
assert(isnan(s.mass_debt_top) && ~s.debt_grid_binds && isempty(strfind(console, 'warning')), console);
assert(strncmp(s.edge_mass_note, 'liquidityMoments:BadSolution: ', 30), s.edge_mass_note);
assert(~isempty(strfind(console, ['Stationary mass at the grid edges: not available (' s.edge_mass_note ')'])), console);

% Convergence needs every price error (default probability included)
% within errtolQ and both value errors within errtolV; the bounds count,
% and a NaN error is not converged (as in the solver's own test).
convergence = {'err_CVND', 1e-6, true; 'err_CVND', 2e-6, false; 'err_CVD', 2e-6, false; ...
               'err_defprob', 1e-6, true; 'err_defprob', 2e-6, false; 'err_qL_D', 2e-6, false; ...
               'err_qH_ND', NaN, false; 'err_CVD', NaN, false};
for k = 1:size(convergence, 1)
  c = out;
  c.(convergence{k, 1}) = convergence{k, 2};
  printed = evalc('r = summarizeLiquiditySolution(c, p);');
  assert(r.converged == convergence{k, 3}, '%s = %g', convergence{k, 1}, convergence{k, 2});
  assert(xor(isempty(strfind(printed, 'NOT converged')), ~convergence{k, 3}), printed);
end

%% A small solved case: printed and returned numbers agree with the result.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_mpr = 2;
p.gridsize_b = 12;
out = runLiquidityVfi(p, 0, 0);
nb = 12; nmpr = 2; ny = 5;
at = @(ib, impr, iy) ib + nb * ((impr - 1) + nmpr * (iy - 1));
grid_b = (0:nb-1)' * (p.bmax / (nb - 1));
console = evalc('s = summarizeLiquiditySolution(out, p);');

M = p.debt_m; z = p.debt_z;
qrf = (M + (1 - M) * z) / (M + p.r);
assert(abs(s.q_riskfree - qrf) < 1e-14);
assert(~isempty(strfind(console, sprintf('Risk-free price (M+(1-M)z)/(M+r): %.6f', qrf))), console);
assert(s.iter == out.iter && ~isempty(strfind(console, sprintf('Iterations: %d,', out.iter))), console);
assert(s.errors.CVND == out.err_CVND && s.errors.qL_D == out.err_qL_D);
errQ = max([out.err_qH_ND, out.err_qL_ND, out.err_qH_D, out.err_qL_D, out.err_defprob]);
assert(s.converged == (errQ <= p.errtolQ && max(out.err_CVD, out.err_CVND) <= p.errtolV));

tfp = [1 3 5]; impr = 1;
assert(isequal(s.tfp_index, tfp) && s.mpr_index == impr);
for t = 1:3
  assert(s.qH_ND_zero_debt(t) == out.qH_ND(at(1, impr, tfp(t))));
  assert(s.qH_ND_zero_debt(t) <= qrf + 1e-9, 'a bond above the risk-free price');
  dp = out.defprob(at(1:nb, impr, tfp(t)));
  for l = 1:3
    first = find(dp > s.defprob_levels(l), 1);
    if isempty(first)
      assert(isnan(s.debt_at_defprob(t, l)));
    else
      assert(s.debt_at_defprob(t, l) == grid_b(first));
    end
  end
  spreadIdx = round(s.spread_debt / (p.bmax / (nb - 1))) + 1;
  q = out.qH_ND(at(spreadIdx, impr, tfp(t)));
  yield = (M + (1 - M) * z) ./ q' - M;
  expected = 1e4 * ((1 + yield) .^ 4 - (1 + p.r) ^ 4);
  expected(q' <= 0) = Inf;
  assert(all(abs(s.spread_bp(t, :) - expected) <= 1e-9 * max(1, abs(expected)) | s.spread_bp(t, :) == expected));
end
assert(s.spread_debt(1) == 0 && s.spread_debt(end) == p.bmax);

assert(s.share_infeasible == mean(out.idx_bchoice == -1));
assert(s.share_at_bmax == mean(out.idx_bchoice == nb - 1));
n = nb * nmpr * ny;
assert(~isempty(strfind(console, sprintf('States with no feasible debt choice: %.2f%% (%d of %d)', ...
                                         100 * s.share_infeasible, sum(out.idx_bchoice == -1), n))), console);
assert(~isempty(strfind(console, sprintf('States choosing the top of the debt grid: %.2f%% (%d of %d)', ...
                                         100 * s.share_at_bmax, sum(out.idx_bchoice == nb - 1), n))), console);
printf('test_solution_summary: all checks passed\n');
