function [out, p, code, policy] = tiny_liquidity_result()
% TINY_LIQUIDITY_RESULT  A hand-built result of 3 debt x 2 mpr x 4 TFP points.
%   Every state field is written element by element in the solver's flat
%   order s = ib + nb*(impr + nmpr*iy) (0-based), and the value of a state
%   encodes its own indices: code(ib, impr, iy) = 100*ib + 10*impr + iy
%   (1-based). Field k of the state fields adds 1000*k, so mixing up two
%   fields shows as well. The debt policy idx_bchoice instead holds
%   policy(ib, impr, iy) = mod(ib + impr + iy, nb + 1) - 1 (1-based), which
%   runs through -1 (no feasible choice) and every debt index 0 .. nb-1.
%   The grid sizes differ from each other so that any swap of the
%   dimensions changes the decoded arrays.
%   The transition matrices are asymmetric with known entries:
%   P_y(i,j) = i + j/10, P_mpr(k,l) = k + l/10, Q(i,j,k) = i + j/10 + k/100.
p = baseline_parameters();
p.gridsize_b = 3;
p.gridsize_mpr = 2;
p.gridsize_tfp = 4;
p.bmax = 1.5;
nb = 3; nmpr = 2; ny = 4; n = nb * nmpr * ny;

stateFields = {'CVD', 'CVND', 'qH_ND', 'qL_ND', 'qH_D', 'qL_D', ...
               'defprob', 'defthresh'};
code = zeros(nb, nmpr, ny);
policy = zeros(nb, nmpr, ny);
flat = zeros(n, 1);
flatPolicy = zeros(n, 1);
for iy = 0:ny-1
  for impr = 0:nmpr-1
    for ib = 0:nb-1
      c = 100 * (ib + 1) + 10 * (impr + 1) + (iy + 1);
      s = ib + nb * (impr + nmpr * iy) + 1;
      code(ib + 1, impr + 1, iy + 1) = c;
      flat(s) = c;
      policy(ib + 1, impr + 1, iy + 1) = mod(ib + impr + iy + 3, nb + 1) - 1;
      flatPolicy(s) = policy(ib + 1, impr + 1, iy + 1);
    end
  end
end
for k = 1:numel(stateFields)
  out.(stateFields{k}) = flat + 1000 * k;
end
out.idx_bchoice = flatPolicy;

out.prob_y = zeros(ny * ny, 1);
for i = 0:ny-1
  for j = 0:ny-1
    out.prob_y(i * ny + j + 1) = (i + 1) + (j + 1) / 10;
  end
end
out.prob_mpr = zeros(nmpr * nmpr, 1);
for k = 0:nmpr-1
  for l = 0:nmpr-1
    out.prob_mpr(k * nmpr + l + 1) = (k + 1) + (l + 1) / 10;
  end
end
out.prob_RN_y_mpr_ynext = zeros(ny * nmpr * ny, 1);
for i = 0:ny-1
  for k = 0:nmpr-1
    for j = 0:ny-1
      out.prob_RN_y_mpr_ynext((i * nmpr + k) * ny + j + 1) = (i + 1) + (j + 1) / 10 + (k + 1) / 100;
    end
  end
end
out.grid_y_nd = exp(linspace(-0.1, 0.1, ny))';
out.grid_y_d = 0.9 * out.grid_y_nd;
out.grid_mpr = [2.5; 3.5];
out.iter = 7;
out.err_qH_ND = 1e-7;
out.err_qL_ND = 2e-7;
out.err_qH_D = 3e-7;
out.err_qL_D = 4e-7;
out.err_defprob = 5e-7;
out.err_CVD = 6e-7;
out.err_CVND = 8e-7;
end
