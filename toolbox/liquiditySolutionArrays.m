function a = liquiditySolutionArrays(out, p)
%LIQUIDITYSOLUTIONARRAYS Grid-shaped arrays of a runLiquidityVfi result.
%   A = LIQUIDITYSOLUTIONARRAYS(OUT, P) decodes the column vectors of the
%   result OUT of runLiquidityVfi, solved with the parameter structure P, into
%   arrays indexed by grid point. It is the one place where the storage order
%   of the result is interpreted; summarizeLiquiditySolution and
%   plotLiquiditySolution work on its output only.
%
%   Inputs:
%     OUT  result structure of runLiquidityVfi (23 fields)
%     P    the parameter structure of the solve (gridsize_b, gridsize_mpr,
%          gridsize_tfp, bmax, r, debt_m, debt_z are read)
%
%   Output A, a structure with
%     nb, nmpr, ny      grid sizes
%     n                 number of states, nb*nmpr*ny
%     grid_b            nb x 1 debt grid, (0:nb-1)*(bmax/(nb-1))
%     grid_y_nd         ny x 1 output in good standing, grid_y_d in default
%     grid_mpr          nmpr x 1 market-price-of-risk grid
%     tfp_profile       1 x 3 TFP indices of the low (first), median
%                       (ceil(ny/2)) and high (last) point
%     mpr_profile       index of the middle mpr point, ceil(nmpr/2) (of an
%                       even grid the lower of the two middle points)
%     CVD, CVND, qH_ND, qL_ND, qH_D, qL_D, defprob, defthresh, idx_bchoice
%                       nb x nmpr x ny arrays: element (ib, impr, iy) belongs
%                       to debt point ib, mpr point impr and TFP point iy.
%                       For the good-standing prices and defprob, ib is the
%                       debt carried into the next period; for the default
%                       prices and values, the debt in default.
%     bchoice           nb x nmpr x ny debt level chosen, grid_b(idx_bchoice+1),
%                       NaN where no choice is feasible (idx_bchoice = -1)
%     P_y               ny x ny, P_y(i,j) = probability of TFP point j next
%                       given point i now (rows sum to one)
%     P_mpr             nmpr x nmpr, same convention for the mpr point
%     Q                 ny x ny x nmpr risk-neutral TFP transition:
%                       Q(i,j,k) = probability of TFP point j next given TFP
%                       point i and mpr point k now
%     q_riskfree        price of a default-free bond, (M+(1-M)z)/(M+r)
%     spreadH_ND, spreadL_ND
%                       nb x nmpr x ny annualised spreads in basis points of
%                       qH_ND and qL_ND over the risk-free rate; Inf where the
%                       price is not positive
%     err_Q, err_V      largest final error of the prices and the default
%                       probability, and of the two value functions (NaN if
%                       any of them is NaN)
%     converged         the solver's own test on the final errors: err_Q at
%                       most errtolQ and err_V at most errtolV (false for NaN)
%
%   The annualised spread of a price q is 1e4*((1+i)^4 - (1+r)^4), with the
%   quarterly yield i = (M+(1-M)z)/q - M that prices the bond at q.
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 0);
%       a = liquiditySolutionArrays(out, p);
%       plot(a.grid_b, a.qH_ND(:, 1, 1));   % lowest mpr and TFP point
%
%   See also SUMMARIZELIQUIDITYSOLUTION, PLOTLIQUIDITYSOLUTION, RUNLIQUIDITYVFI.

% The solver truncates grid sizes toward zero when it reads them.
nb = fix(double(p.gridsize_b));
nmpr = fix(double(p.gridsize_mpr));
ny = fix(double(p.gridsize_tfp));
n = nb * nmpr * ny;

a.nb = nb;
a.nmpr = nmpr;
a.ny = ny;
a.n = n;
a.grid_b = (0:nb-1)' * (p.bmax / (nb - 1));
a.grid_y_nd = checked(out, 'grid_y_nd', ny);
a.grid_y_d = checked(out, 'grid_y_d', ny);
a.grid_mpr = checked(out, 'grid_mpr', nmpr);
a.tfp_profile = [1, ceil(ny / 2), ny];
a.mpr_profile = ceil(nmpr / 2);

stateFields = {'CVD', 'CVND', 'qH_ND', 'qL_ND', 'qH_D', 'qL_D', ...
               'defprob', 'defthresh', 'idx_bchoice'};
for k = 1:numel(stateFields)
  name = stateFields{k};
  % Debt runs fastest, then mpr, then TFP.
  a.(name) = reshape(checked(out, name, n), nb, nmpr, ny);
end

a.bchoice = NaN(nb, nmpr, ny);
feasible = a.idx_bchoice >= 0;
a.bchoice(feasible) = a.grid_b(a.idx_bchoice(feasible) + 1);

% Stored row-major with the next point fastest; MATLAB reads column-major,
% so the transpose puts the current point on the rows.
a.P_y = reshape(checked(out, 'prob_y', ny * ny), ny, ny).';
a.P_mpr = reshape(checked(out, 'prob_mpr', nmpr * nmpr), nmpr, nmpr).';
a.Q = permute(reshape(checked(out, 'prob_RN_y_mpr_ynext', ny * nmpr * ny), ...
                      ny, nmpr, ny), [3 1 2]);

M = p.debt_m;
payment = M + (1 - M) * p.debt_z;
a.q_riskfree = payment / (M + p.r);
a.spreadH_ND = spread(a.qH_ND, payment, M, p.r);
a.spreadL_ND = spread(a.qL_ND, payment, M, p.r);

a.err_Q = largest([out.err_qH_ND, out.err_qL_ND, out.err_qH_D, out.err_qL_D, out.err_defprob]);
a.err_V = largest([out.err_CVD, out.err_CVND]);
a.converged = a.err_Q <= p.errtolQ && a.err_V <= p.errtolV;
end

function m = largest(v)
% max ignores NaN; the solver's test does not.
if any(isnan(v))
  m = NaN;
else
  m = max(v);
end
end

function v = checked(out, name, count)
if ~isfield(out, name)
  error('liquiditySolutionArrays:field', 'the result has no field %s', name);
end
v = double(out.(name)(:));
if numel(v) ~= count
  error('liquiditySolutionArrays:size', ...
        'field %s has %d elements, the grid sizes of the parameters need %d', ...
        name, numel(v), count);
end
end

function s = spread(q, payment, M, r)
yield = payment ./ q - M;
s = 1e4 * ((1 + yield) .^ 4 - (1 + r) ^ 4);
s(q <= 0) = Inf;
end
