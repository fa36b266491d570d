function h = plotLiquidityEventStudy(ev, p, file)
%PLOTLIQUIDITYEVENTSTUDY Figure of the average paths around defaults.
%   H = PLOTLIQUIDITYEVENTSTUDY(EV, P) draws the event study EV of
%   liquidityEventStudy (paths simulated with the parameter structure P) in
%   a new figure and returns its handle.
%   H = PLOTLIQUIDITYEVENTSTUDY(EV, P, FILE) draws it in an invisible figure
%   and saves it as a PNG image of about 1400 x 850 pixels in FILE; the
%   figure is closed after saving unless its handle is requested.
%
%   Panels against the periods from the default (0: the period of
%   default): (a) the spread of the chosen issue (none in default), (b)
%   output, (c) debt over four times output, (d) consumption, (e) the trade
%   balance over output, each the mean across the events (line) within its
%   25-75 % band (dark) and 5-95 % band (light); (f) the number of events
%   with a value at each offset. The foot of the figure names the
%   calibration.
%
%   Example:
%       ev = liquidityEventStudy(p, out, sim, 12);
%       plotLiquidityEventStudy(ev, p, 'event_study.png');
%
%   See also LIQUIDITYEVENTSTUDY, PLOTLIQUIDITYPATH.

saving = nargin >= 3 && ~isempty(file);
widthPx = 1400;
heightPx = 850;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving); %#ok<ASGLU> kept until the end

series = {'spread_bp', 1, 'spread (bp)', '(a) Spread of the chosen issue';
          'output', 1, 'output', '(b) Output';
          'debt_output', 100, 'debt / annual output (%)', '(c) Debt to annual output';
          'consumption', 1, 'consumption', '(d) Consumption';
          'trade_balance', 100, 'trade balance / output (%)', '(e) Trade balance'};
blue = [0.00 0.35 0.80];
x = ev.offset;
fontSize = 10;
for k = 1:5
  [name, scale, yname, heading] = series{k, :};
  s = ev.(name);
  ax = panel(k, fontSize, x);
  q = scale * s.quantiles;
  band(ax, x, q(:, 1), q(:, 5), [0.82 0.88 0.97]);
  band(ax, x, q(:, 2), q(:, 4), [0.58 0.70 0.92]);
  plot(ax, x, scale * s.mean, '-', 'color', blue, 'linewidth', 2);
  plot(ax, x, q(:, 3), '--', 'color', blue, 'linewidth', 1);
  finite = q(isfinite(q));
  if ~isempty(finite)
    pad = 0.05 * max(max(finite) - min(finite), 1e-3 * max(1, abs(max(finite))));
    yl = [min(finite) - pad, max(finite) + pad];
    ylim(ax, yl);
    plot(ax, [0 0], yl, ':', 'color', [0.3 0.3 0.3], 'linewidth', 1.2);
  end
  ylabel(ax, yname);
  title(ax, heading);
end
ax = panel(6, fontSize, x);
plot(ax, x, ev.output.count, '-', 'color', blue, 'linewidth', 2);
plot(ax, x, ev.spread_bp.count, '--', 'color', [0.85 0.20 0.10], 'linewidth', 1.5);
ylim(ax, [0, max(1, 1.05 * max(ev.output.count))]);
legend(ax, {'every series but the spread', 'the spread'}, 'location', 'south');
ylabel(ax, 'events with a value');
title(ax, '(f) Events at each offset');

banner = axes('parent', h, 'position', [0.05 0.955 0.9 0.04], 'visible', 'off', 'xlim', [0 1], 'ylim', [0 1]);
text(0.5, 0.5, sprintf(['%d defaults: mean (line), median (dashed), 25-75%% band (dark), 5-95%% band ' ...
                        '(light)'], ev.events), ...
     'parent', banner, 'horizontalalignment', 'center', 'fontsize', fontSize + 2, 'fontweight', 'bold');
addCaption(h, p, fontSize);
if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end

function ax = panel(k, fontSize, x)
ax = subplot(2, 3, k);
pos = get(ax, 'position');
set(ax, 'position', [pos(1), 0.03 + 0.9 * pos(2), pos(3), 0.9 * pos(4)]);
hold(ax, 'on');
xlim(ax, [x(1), max(x(end), x(1) + 1)]);
box(ax, 'on');
grid(ax, 'on');
set(ax, 'fontsize', fontSize);
xlabel(ax, 'periods from the default');
end

% A filled band between two curves, skipping offsets without values.
function band(ax, x, lo, hi, colour)
ok = isfinite(lo) & isfinite(hi);
edges = diff([0; ok(:); 0]);
starts = find(edges == 1);
stops = find(edges == -1) - 1;
for k = 1:numel(starts)
  i = starts(k):stops(k);
  fill(ax, [x(i); flipud(x(i))], [lo(i); flipud(hi(i))], colour, 'edgecolor', 'none');
end
end
