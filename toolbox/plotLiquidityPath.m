function h = plotLiquidityPath(sim, p, path, file)
%PLOTLIQUIDITYPATH Figure of one simulated path, default spells shaded.
%   H = PLOTLIQUIDITYPATH(SIM, P, PATH) draws path number PATH (a column of
%   the arrays) of the result SIM of simulateLiquidityModel, simulated with
%   the parameter structure P, in a new figure and returns its handle.
%   H = PLOTLIQUIDITYPATH(SIM, P, PATH, FILE) draws it in an invisible
%   figure and saves it as a PNG image of about 1200 x 900 pixels in FILE;
%   the figure is closed after saving unless its handle is requested.
%
%   Three panels against the period, with every period in default shaded
%   grey: (a) output (grid_y_nd in good standing, output net of the default
%   cost in default), (b) debt carried into the period over four times the
%   period's output, (c) annualised spread of the chosen issue in basis
%   points (none in default). The foot of the figure names the calibration.
%
%   Example:
%       sim = simulateLiquidityModel(p, out, struct('periods', 400, 'paths', 10));
%       plotLiquidityPath(sim, p, 1, 'path.png');
%
%   See also SIMULATELIQUIDITYMODEL, LIQUIDITYMOMENTS.

if nargin < 3 || isempty(path)
  path = 1;
end
saving = nargin >= 4 && ~isempty(file);
if ~(isscalar(path) && path >= 1 && path <= size(sim.in_default, 2) && path == fix(path))
  error('plotLiquidityPath:BadPath', 'PATH must be a column of the paths, 1 to %d', size(sim.in_default, 2));
end
widthPx = 1200;
heightPx = 900;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving);

t = (1:size(sim.in_default, 1))';
spell = sim.in_default(:, path);
y = sim.output(:, path);
debtOutput = 100 * sim.debt(:, path) ./ (4 * y);
spread = sim.spread_bp(:, path);
spread(~isfinite(spread)) = NaN;
series = {y, 'output', '(a) Output';
          debtOutput, 'debt / annual output (%)', '(b) Debt to annual output';
          spread, 'annualised spread (bp)', '(c) Spread of the chosen issue'};
fontSize = 11;
for k = 1:3
  ax = subplot(3, 1, k);
  hold(ax, 'on');
  v = series{k, 1};
  lo = min(v(isfinite(v)));
  hi = max(v(isfinite(v)));
  if isempty(lo)
    lo = 0; hi = 1;
  end
  % A series that stays flat still gets a visible range.
  pad = 0.05 * max(hi - lo, 1e-3 * max(1, abs(hi)));
  range = [lo - pad, hi + pad];
  shadeSpells(ax, spell, range);
  plot(ax, t, v, '-', 'color', [0.00 0.35 0.80], 'linewidth', 1.5);
  xlim(ax, [t(1) - 0.5, t(end) + 0.5]);
  ylim(ax, range);
  box(ax, 'on');
  grid(ax, 'on');
  set(ax, 'fontsize', fontSize);
  ylabel(ax, series{k, 2});
  title(ax, series{k, 3});
end
xlabel(ax, sprintf('period (path %d; grey: in default)', path));
addCaption(h, p, 10);

if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end

% A grey box behind every run of periods in default.
function shadeSpells(ax, spell, range)
edges = diff([0; spell(:); 0]);
starts = find(edges == 1);
stops = find(edges == -1) - 1;
for k = 1:numel(starts)
  x = [starts(k) - 0.5, stops(k) + 0.5];
  fill(ax, [x(1) x(2) x(2) x(1)], [range(1) range(1) range(2) range(2)], [0.85 0.85 0.85], ...
       'edgecolor', 'none');
end
end
