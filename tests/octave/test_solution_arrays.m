% liquiditySolutionArrays decodes the storage order of a result: states
% debt fastest, then mpr, then TFP; transition matrices row-major with the
% next point fastest.
[out, p, code, policy] = tiny_liquidity_result();
a = liquiditySolutionArrays(out, p);
nb = 3; nmpr = 2; ny = 4;

assert(isequal([a.nb, a.nmpr, a.ny, a.n], [nb, nmpr, ny, nb * nmpr * ny]));
stateFields = {'CVD', 'CVND', 'qH_ND', 'qL_ND', 'qH_D', 'qL_D', 'defprob', 'defthresh'};
for k = 1:numel(stateFields)
  v = a.(stateFields{k});
  assert(isequal(size(v), [nb, nmpr, ny]), '%s has size %s', stateFields{k}, mat2str(size(v)));
  [ib, impr, iy] = ind2sub(size(v), find(v ~= code + 1000 * k, 1));
  assert(isempty(ib), '%s(%d,%d,%d) holds %g, which encodes another state or field', ...
         stateFields{k}, ib, impr, iy, v(ib, impr, iy));
end
% One entry spelled out: debt 2, mpr 1, TFP 4 of qH_ND (field 3).
assert(a.qH_ND(2, 1, 4) == 3214);

assert(isequal(a.idx_bchoice, policy));
grid_b = [0; 0.75; 1.5];
assert(isequal(a.grid_b, grid_b));
expected = NaN(nb, nmpr, ny);
expected(policy >= 0) = grid_b(policy(policy >= 0) + 1);
assert(isequaln(a.bchoice, expected), 'bchoice does not map the policy index to the debt grid');
assert(any(isnan(a.bchoice(:))) && all(isnan(a.bchoice(policy == -1))));

% Transition matrices: (i,j) = from current point i to next point j.
[J, I] = meshgrid(1:ny, 1:ny);
assert(isequal(a.P_y, I + J / 10), 'P_y is not oriented current x next');
[L, K] = meshgrid(1:nmpr, 1:nmpr);
assert(isequal(a.P_mpr, K + L / 10), 'P_mpr is not oriented current x next');
assert(isequal(size(a.Q), [ny, ny, nmpr]));
for k = 1:nmpr
  assert(max(max(abs(a.Q(:, :, k) - (I + J / 10 + k / 100)))) < 1e-12, ...
         'Q(:,:,%d) is not the risk-neutral transition at mpr point %d', k, k);
end

assert(isequal(a.grid_y_nd, out.grid_y_nd) && isequal(a.grid_mpr, out.grid_mpr));
assert(isequal(a.tfp_profile, [1 2 4]) && a.mpr_profile == 1);

% Spreads: a risk-free price gives zero, a price at a 2% quarterly yield
% gives the annualised difference to 1% quarterly, a price of zero or below
% an infinite spread, a NaN price stays unknown.
M = p.debt_m; z = p.debt_z; r = p.r;
qrf = (M + (1 - M) * z) / (M + r);
assert(abs(a.q_riskfree - qrf) < 1e-15);
cases = [qrf, 0; (M + (1 - M) * z) / (M + 0.02), 1e4 * (1.02^4 - 1.01^4); ...
         0, Inf; -0.3, Inf];
priced = out;
priced.qH_ND(1:4) = cases(:, 1);
priced.qL_ND(5) = NaN;
b = liquiditySolutionArrays(priced, p);
got = reshape(b.spreadH_ND(1:4), 1, 4);
assert(all(abs(got - cases(:, 2)') < 1e-9 | got == cases(:, 2)'), ...
       'spreads %s, expected %s', mat2str(got), mat2str(cases(:, 2)'));
assert(isnan(b.spreadL_ND(5)));

% A result that does not fit the grid sizes of the parameters is refused.
expect_error(@() liquiditySolutionArrays(out, setfield(p, 'gridsize_b', 4)), 'liquiditySolutionArrays:size');
expect_error(@() liquiditySolutionArrays(rmfield(out, 'qL_D'), p), 'liquiditySolutionArrays:field');
printf('test_solution_arrays: all checks passed\n');
