function mom = liquidityMoments(p, out, sim)
%LIQUIDITYMOMENTS Moments of a solved model, exact or from simulated paths.
%   MOM = LIQUIDITYMOMENTS(P, OUT) computes the moments of the solution OUT
%   of runLiquidityVfi (parameters P) under its exact stationary
%   distribution (liquidityDistribution) and exact policy in the m shock
%   (liquidityPolicy): no sampling noise.
%   MOM = LIQUIDITYMOMENTS(P, OUT, SIM) computes the same moments from the
%   paths SIM of simulateLiquidityModel, pooling all periods of all paths,
%   with standard errors across paths (jackknife, leaving out one path at a
%   time).
%
%   A period counts as in default when the borrower spends it in default,
%   the period of default included (sim.in_default); every other period is
%   a good-standing period, in which the borrower repays and issues at the
%   high-valuation price. Output y is grid_y_nd of the period's TFP point;
%   consumption c is m plus the cash of the chosen debt; the trade balance
%   is y - c. Logarithms are natural; nothing is filtered.
%
%   Output MOM, a structure with these fields (per year where it says so,
%   with four periods a year, as in the quarterly calibrations):
%     share_default         share of periods in default
%     defaults_per_year     4 x probability that a period is one of default
%     default_spell_years   mean length of a default spell, default period
%                           included, in years: share_default over the
%                           frequency of defaults, over 4
%     mean_debt_output      mean over good-standing periods of the debt
%                           carried into the period over four times output
%     spread_mean_bp        mean annualised spread of the chosen issue, in
%                           basis points, over good-standing periods
%     spread_std_bp         its standard deviation
%     consumption_vol_rel   std(log c) / std(log y) over good-standing periods
%     corr_spread_output    correlation of the spread with log y, good standing
%     corr_tb_output        correlation of the trade balance over output,
%                           (y - c)/y, with log y, good standing
%     liquidity_discount    mean of 1 - qL_ND/qH_ND at the chosen issue, good
%                           standing
%     se                    a structure with the standard error of each
%                           moment (all 0 for the exact moments)
%     source                'stationary distribution' or 'paths'
%     periods               number of periods the moments rest on (Inf for
%                           the exact moments)
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 0);
%       exact = liquidityMoments(p, out);
%       sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 1000));
%       mc = liquidityMoments(p, out, sim);
%       printLiquidityMoments(exact);
%
%   See also LIQUIDITYPOLICY, LIQUIDITYDISTRIBUTION, SIMULATELIQUIDITYMODEL,
%   PRINTLIQUIDITYMOMENTS.

a = liquiditySolutionArrays(out, p);
if nargin < 3
  raw = exactRaw(p, out, a);
  mom = fromRaw(raw);
  names = fieldnames(mom);
  for k = 1:numel(names)
    mom.se.(names{k}) = 0;
  end
  mom.source = 'stationary distribution';
  mom.periods = Inf;
else
  [raw, perPath] = pathRaw(p, a, sim);
  mom = fromRaw(raw);
  mom.se = jackknife(raw, perPath, mom);
  mom.source = 'paths';
  mom.periods = numel(sim.in_default);
end
end

% Moments from expectations: probabilities of the period types and, over
% good-standing periods, means of the variables and their products.
function m = fromRaw(r)
m.share_default = r.p_in_default;
m.defaults_per_year = 4 * r.p_default;
m.default_spell_years = r.p_in_default / r.p_default / 4;
m.mean_debt_output = r.debt_output;
m.spread_mean_bp = r.sp;
m.spread_std_bp = sqrt(max(0, r.sp2 - r.sp ^ 2));
sdY = sqrt(max(0, r.ly2 - r.ly ^ 2));
m.consumption_vol_rel = sqrt(max(0, r.lc2 - r.lc ^ 2)) / sdY;
m.corr_spread_output = (r.sply - r.sp * r.ly) / (m.spread_std_bp * sdY);
m.corr_tb_output = (r.tbly - r.tb * r.ly) / (sqrt(max(0, r.tb2 - r.tb ^ 2)) * sdY);
m.liquidity_discount = r.disc;
end

function r = exactRaw(p, out, a)
pol = liquidityPolicy(p, out);
dist = liquidityDistribution(p, out);
nb = a.nb; nmpr = a.nmpr; ny = a.ny; n = a.n;
k = size(pol.prob, 1);
good = dist.good(:);
d = pol.defprob_now(:);
r.p_default = sum(good .* d);
r.p_in_default = sum(dist.in_default(:)) + r.p_default;

% Per repaid interval (k x n): its state's TFP and mpr points and debt.
[ib, impr, iy] = ndgrid(1:nb, 1:nmpr, 1:ny);
iyK = repmat(iy(:)', k, 1);
imprK = repmat(impr(:)', k, 1);
y = a.grid_y_nd(iyK);
debt = a.grid_b(repmat(ib(:)', k, 1));
w = reshape(pol.prob, k, n) .* repmat(good', k, 1);
held = w > 0;
w = w(held); y = y(held); debt = debt(held);
choice = reshape(pol.choice, k, n)(held);
at = sub2ind([nb nmpr ny], choice, imprK(held), iyK(held));
cash = reshape(pol.cash, k, n)(held);
lo = reshape(pol.m_lo, k, n)(held);
hi = reshape(pol.m_hi, k, n)(held);

% E[f(m) | m in [lo, hi]] of the truncated normal, by a 21-point
% Gauss-Legendre rule on each interval.
[x, gw] = gaussLegendre(21);
m = (lo + hi) / 2 + (hi - lo) / 2 * x';
dens = exp(-0.5 * ((m - p.msd_mmean) / p.msd_mstd) .^ 2) .* ((hi - lo) / 2 * gw');
dens = dens ./ sum(dens, 2);
c = cash + m;
cond = @(f) sum(dens .* f, 2);
lc = cond(log(c)); lc2 = cond(log(c) .^ 2);
ec = cond(c); ec2 = cond(c .^ 2);

W = sum(w);
E = @(v) sum(w .* v) / W;
ly = log(y);
sp = a.spreadH_ND(at);
r.debt_output = E(debt ./ (4 * y));
r.sp = E(sp); r.sp2 = E(sp .^ 2); r.sply = E(sp .* ly);
r.ly = E(ly); r.ly2 = E(ly .^ 2);
r.lc = E(lc); r.lc2 = E(lc2);
tb = 1 - ec ./ y;
r.tb = E(tb); r.tb2 = E(1 - 2 * ec ./ y + ec2 ./ y .^ 2); r.tbly = E(tb .* ly);
r.disc = E(1 - a.qL_ND(at) ./ a.qH_ND(at));
end

% Sums per path (1 x paths) of the period types and of the good-standing
% variables and products; their pooled means.
function [r, s] = pathRaw(p, a, sim)
fields = {'in_default', 'default_event', 'output', 'debt', 'consumption', 'qH', 'qL', 'spread_bp'};
for k = 1:numel(fields)
  if ~isfield(sim, fields{k})
    error('liquidityMoments:BadPaths', 'the paths have no field %s: pass the result of simulateLiquidityModel', fields{k});
  end
end
good = ~sim.in_default;
s.periods = size(good, 1) * ones(1, size(good, 2));
s.in_default = sum(sim.in_default, 1);
s.default = sum(sim.default_event, 1);
s.good = sum(good, 1);
y = sim.output;
ly = log(y);
c = sim.consumption;
vars.debt_output = sim.debt ./ (4 * y);
vars.sp = sim.spread_bp;
vars.sp2 = sim.spread_bp .^ 2;
vars.sply = sim.spread_bp .* ly;
vars.ly = ly;
vars.ly2 = ly .^ 2;
vars.lc = log(c);
vars.lc2 = log(c) .^ 2;
tb = (y - c) ./ y;
vars.tb = tb;
vars.tb2 = tb .^ 2;
vars.tbly = tb .* ly;
vars.disc = 1 - sim.qL ./ sim.qH;
names = fieldnames(vars);
for k = 1:numel(names)
  v = vars.(names{k});
  v(~good) = 0;
  s.(names{k}) = sum(v, 1);
end
r = pooled(s, true(1, numel(s.periods)));
end

function r = pooled(s, keep)
r.p_in_default = sum(s.in_default(keep)) / sum(s.periods(keep));
r.p_default = sum(s.default(keep)) / sum(s.periods(keep));
names = {'debt_output', 'sp', 'sp2', 'sply', 'ly', 'ly2', 'lc', 'lc2', 'tb', 'tb2', 'tbly', 'disc'};
for k = 1:numel(names)
  r.(names{k}) = sum(s.(names{k})(keep)) / sum(s.good(keep));
end
end

% Jackknife over paths: the moments leaving out each path in turn.
function se = jackknife(~, s, mom)
P = numel(s.periods);
names = fieldnames(mom);
est = zeros(P, numel(names));
for q = 1:P
  keep = true(1, P);
  keep(q) = false;
  m = fromRaw(pooled(s, keep));
  for k = 1:numel(names)
    est(q, k) = m.(names{k});
  end
end
for k = 1:numel(names)
  e = est(:, k);
  se.(names{k}) = sqrt((P - 1) / P * sum((e - mean(e)) .^ 2));
end
end

% Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1]
% (eigenvalues of the Jacobi matrix).
function [x, w] = gaussLegendre(n)
beta = (1:n-1) ./ sqrt(4 * (1:n-1) .^ 2 - 1);
[V, D] = eig(diag(beta, 1) + diag(beta, -1));
[x, order] = sort(diag(D));
w = 2 * V(1, order)' .^ 2;
end
