function h = plotLiquiditySolution(out, p, file)
%PLOTLIQUIDITYSOLUTION Six-panel figure of a runLiquidityVfi solution.
%   H = PLOTLIQUIDITYSOLUTION(OUT, P) draws the solution OUT of
%   runLiquidityVfi, solved with the parameter structure P, in a new figure
%   and returns its handle.
%   H = PLOTLIQUIDITYSOLUTION(OUT, P, FILE) draws it in an invisible figure
%   and saves it as a PNG image of about 1400 x 900 pixels in FILE. The
%   figure is closed after saving unless its handle is requested.
%
%   The title says whether the solve converged, by the solver's own test on
%   the final errors (in red, with the errors, when it did not).
%
%   Every panel shows the low (first), median and high (last) TFP point at
%   the middle mpr point, ceil(nmpr/2) (of an even grid the lower of the two
%   middle points; the key names it); colour marks the TFP point (blue,
%   green, red), solid lines belong to high-valuation holders and dashed
%   lines to low-valuation holders, as the key at the top says (in grey).
%   Reference lines have their own legend, placed in the corner of the
%   panel that hides the fewest curve points. The foot of the figure names
%   the calibration: the keys of P that differ from baseline_parameters.
%     (a) good-standing prices qH_ND and qL_ND against next-period debt,
%         with the risk-free price (M+(1-M)z)/(M+r)
%     (b) annualised spread of those prices over the risk-free rate, in
%         basis points (axis capped at 3000 bp when lower spreads lie below
%         it; infinite where the price is zero, and the panel says so when
%         no spread is finite)
%     (c) next-period default probability against next-period debt, with
%         the cap max_def_prob on debt-raising choices
%     (d) debt policy: chosen next-period debt against current debt, with
%         the 45-degree line and the non-maturing stock (1-M)b (states with
%         no feasible choice are left out)
%     (e) prices in default qH_D and qL_D against the debt in default
%     (f) liquidity discount 1 - qL_ND/qH_ND against next-period debt
%
%   Inputs:
%     OUT   result structure of runLiquidityVfi
%     P     the parameter structure of the solve
%     FILE  optional name of the PNG file to write
%
%   Output:
%     H     figure handle
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 0);
%       plotLiquiditySolution(out, p, 'liquidity_solution.png');
%
%   See also LIQUIDITYSOLUTIONARRAYS, SUMMARIZELIQUIDITYSOLUTION.

a = liquiditySolutionArrays(out, p);
saving = nargin >= 3 && ~isempty(file);

widthPx = 1400;
heightPx = 900;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving);

colours = [0.00 0.35 0.80; 0.10 0.60 0.20; 0.85 0.20 0.10];
% The holders' key entries in grey: no TFP point's colour.
keyGrey = [0.45 0.45 0.45];
iy = a.tfp_profile;
im = a.mpr_profile;
tfpNames = {'low', 'median', 'high'};
tfpLabel = cell(1, 3);
for t = 1:3
  tfpLabel{t} = sprintf('%s TFP (y = %.3f)', tfpNames{t}, a.grid_y_nd(iy(t)));
end
b = a.grid_b;
M = p.debt_m;
xNext = 'next-period debt b'' (face value)';
fontSize = 10;

% (a) good-standing prices
ax = panel(1, fontSize, b);
for t = 1:3
  plot(ax, b, a.qH_ND(:, im, iy(t)), '-', 'color', colours(t, :), 'linewidth', 2);
  plot(ax, b, a.qL_ND(:, im, iy(t)), '--', 'color', colours(t, :), 'linewidth', 1.5);
end
riskFree = plot(ax, [b(1) b(end)], a.q_riskfree * [1 1], ':', 'color', [0.4 0.4 0.4], 'linewidth', 1.5);
xlabel(ax, xNext);
ylabel(ax, 'price per unit of face value');
title(ax, '(a) Bond price in good standing');
placeLegend(ax, riskFree, {sprintf('risk-free price %.3f', a.q_riskfree)}, widthPx, fontSize);

% (b) annualised spreads, with the axis capped so that the rise near the
% borrowing limit does not flatten the rest
ax = panel(2, fontSize, b);
capBp = 3000;
finiteSpreads = [];
for t = 1:3
  sH = finiteOrNaN(a.spreadH_ND(:, im, iy(t)));
  sL = finiteOrNaN(a.spreadL_ND(:, im, iy(t)));
  plot(ax, b, sH, '-', 'color', colours(t, :), 'linewidth', 2);
  plot(ax, b, sL, '--', 'color', colours(t, :), 'linewidth', 1.5);
  finiteSpreads = [finiteSpreads; sH(isfinite(sH)); sL(isfinite(sL))]; %#ok<AGROW>
end
xlabel(ax, xNext);
ylabel(ax, 'annualised spread (basis points)');
if isempty(finiteSpreads)
  ylim(ax, [0 100]);
  text(mean(b([1 end])), 50, 'no finite spread: every price here is 0', 'parent', ax, ...
       'horizontalalignment', 'center', 'fontsize', fontSize);
  title(ax, '(b) Spread over the risk-free rate');
else
  low = min([0; finiteSpreads]);
  high = max(finiteSpreads);
  capped = high > capBp && min(finiteSpreads) < capBp;
  if capped
    top = capBp;
  else
    top = max(low + 100, 1.05 * high);
  end
  ylim(ax, [low, top]);
  if capped
    title(ax, sprintf('(b) Spread over the risk-free rate (axis capped at %d bp)', capBp));
  else
    title(ax, '(b) Spread over the risk-free rate');
  end
end

% (c) default probabilities
ax = panel(3, fontSize, b);
for t = 1:3
  plot(ax, b, 100 * a.defprob(:, im, iy(t)), '-', 'color', colours(t, :), 'linewidth', 2);
end
cap = plot(ax, [b(1) b(end)], 100 * p.max_def_prob * [1 1], ':', 'color', [0.4 0.4 0.4], 'linewidth', 1.5);
ylim(ax, [0 100]);
xlabel(ax, xNext);
ylabel(ax, 'next-period default probability (%)');
title(ax, '(c) Default probability next period');
placeLegend(ax, cap, {sprintf('cap on new borrowing %g%%', 100 * p.max_def_prob)}, widthPx, fontSize);

% (d) debt policy
ax = panel(4, fontSize, b);
for t = 1:3
  plot(ax, b, a.bchoice(:, im, iy(t)), '-', 'color', colours(t, :), 'linewidth', 2);
end
diagonal = plot(ax, [b(1) b(end)], [b(1) b(end)], ':', 'color', [0.4 0.4 0.4], 'linewidth', 1.5);
keep = plot(ax, [b(1) b(end)], (1 - M) * [b(1) b(end)], '-.', 'color', [0.55 0.55 0.55], 'linewidth', 1);
ylim(ax, [b(1) b(end)]);
xlabel(ax, 'current debt b (face value)');
ylabel(ax, 'chosen debt b'' (face value)');
title(ax, '(d) Debt policy at the mean m shock');
placeLegend(ax, [diagonal, keep], {'45-degree line', '(1-M) b: no new issue'}, widthPx, fontSize);

% (e) prices in default
ax = panel(5, fontSize, b);
for t = 1:3
  plot(ax, b, a.qH_D(:, im, iy(t)), '-', 'color', colours(t, :), 'linewidth', 2);
  plot(ax, b, a.qL_D(:, im, iy(t)), '--', 'color', colours(t, :), 'linewidth', 1.5);
end
xlabel(ax, 'debt in default b (face value)');
ylabel(ax, 'price per unit of face value');
title(ax, '(e) Bond price in default');

% (f) liquidity discount
ax = panel(6, fontSize, b);
for t = 1:3
  qH = a.qH_ND(:, im, iy(t));
  discount = 1 - a.qL_ND(:, im, iy(t)) ./ qH;
  discount(~(qH > 0)) = NaN;
  plot(ax, b, 100 * discount, '-', 'color', colours(t, :), 'linewidth', 2);
end
xlabel(ax, xNext);
ylabel(ax, 'liquidity discount 1 - q^L/q^H (%)');
title(ax, '(f) Liquidity discount in good standing');

% One key for all panels: colour marks the TFP point, line style the holder.
key = axes('parent', h, 'position', [0.05 0.915 0.9 0.04], 'visible', 'off', ...
           'xlim', [0 1], 'ylim', [0 1]);
hold(key, 'on');
hk = zeros(1, 5);
for t = 1:3
  hk(t) = plot(key, NaN, NaN, '-', 'color', colours(t, :), 'linewidth', 2);
end
hk(4) = plot(key, NaN, NaN, '-', 'color', keyGrey, 'linewidth', 2);
hk(5) = plot(key, NaN, NaN, '--', 'color', keyGrey, 'linewidth', 1.5);
legend(hk, [tfpLabel, {'high-valuation holders (q^H)', 'low-valuation holders (q^L)'}], ...
       'orientation', 'horizontal', 'location', 'north', 'fontsize', fontSize + 1);
% gnuplot cannot take a line break inside one text, hence two.
text(0, 0.9, sprintf('mpr point %d of %d', im, a.nmpr), 'parent', key, 'fontsize', fontSize + 1);
text(0, 0.1, sprintf('(mpr = %g)', a.grid_mpr(im)), 'parent', key, 'fontsize', fontSize + 1);
% The title: the solver's own verdict on the final errors, so that an
% unconverged solution never looks like a converged one.
if a.converged
  status = sprintf('Converged in %d iterations', out.iter);
  colour = [0 0.45 0];
else
  status = sprintf('NOT CONVERGED after %d iterations: errors %.2g (prices, errtolQ %g) and %.2g (values, errtolV %g)', ...
                   out.iter, a.err_Q, p.errtolQ, a.err_V, p.errtolV);
  colour = [0.8 0 0];
end
banner = axes('parent', h, 'position', [0.05 0.965 0.9 0.03], 'visible', 'off', 'xlim', [0 1], 'ylim', [0 1]);
text(0.5, 0.5, status, 'parent', banner, 'horizontalalignment', 'center', 'color', colour, ...
     'fontsize', fontSize + 3, 'fontweight', 'bold', 'tag', 'convergence status');
addCaption(h, p, fontSize);

if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end

function ax = panel(k, fontSize, b)
ax = subplot(2, 3, k);
% Room at the top for the title and the key.
pos = get(ax, 'position');
set(ax, 'position', [pos(1), 0.03 + 0.88 * pos(2), pos(3), 0.88 * pos(4)]);
hold(ax, 'on');
xlim(ax, [b(1) b(end)]);
box(ax, 'on');
grid(ax, 'on');
set(ax, 'fontsize', fontSize);
end

function placeLegend(ax, handles, labels, widthPx, fontSize)
% Octave places 'best' in the north-east corner whatever lies there, so the
% corner crossed by the fewest drawn points is picked here, with the box
% size estimated from the text.
xl = xlim(ax);
yl = ylim(ax);
pos = get(ax, 'position');
halfWidth = (0.65 * fontSize * max(cellfun(@numel, labels)) + 50) / (pos(3) * widthPx);
halfHeight = 0.06 * numel(labels) + 0.03;
corners = {'northwest', 0, 1; 'northeast', 1, 1; 'southwest', 0, 0; 'southeast', 1, 0};
crossings = zeros(1, size(corners, 1));
lines = findobj(ax, 'type', 'line');
for k = 1:numel(lines)
  u = (get(lines(k), 'xdata') - xl(1)) / diff(xl);
  v = (get(lines(k), 'ydata') - yl(1)) / diff(yl);
  if numel(u) > 1
    % Dense points along each segment, so steep jumps count too.
    dense = linspace(1, numel(u), 20 * numel(u));
    u = interp1(1:numel(u), u, dense);
    v = interp1(1:numel(v), v, dense);
  end
  visible = u >= 0 & u <= 1 & v >= 0 & v <= 1;
  for c = 1:size(corners, 1)
    crossings(c) = crossings(c) + sum(visible & abs(u - corners{c, 2}) < halfWidth & ...
                                      abs(v - corners{c, 3}) < halfHeight);
  end
end
[~, best] = min(crossings);
legend(handles, labels, 'location', corners{best, 1});
end

function v = finiteOrNaN(v)
v(~isfinite(v)) = NaN;
end
