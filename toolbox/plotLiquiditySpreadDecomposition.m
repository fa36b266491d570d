function h = plotLiquiditySpreadDecomposition(d, p, file)
%PLOTLIQUIDITYSPREADDECOMPOSITION Figure of the spread's default, risk and liquidity parts.
%   H = PLOTLIQUIDITYSPREADDECOMPOSITION(D, P) draws the decomposition D of
%   liquiditySpreadDecomposition (parameters P) in a new figure and returns
%   its handle.
%   H = PLOTLIQUIDITYSPREADDECOMPOSITION(D, P, FILE) draws it in an
%   invisible figure and saves it as a PNG image of about 1400 x 600 pixels
%   in FILE; the figure is closed after saving unless its handle is
%   requested.
%
%   (a) The mean spread at the issued debt as the sum of its parts: default
%   risk, risk premium and illiquidity, with their values in basis points.
%   (b) The spreads of the three pricings against next-period debt at the
%   middle mpr point (ceil(nmpr/2)) and the median TFP point
%   (ceil(ny/2)): physical lenders without frictions (default risk),
%   risk-neutral lenders without frictions (adding the risk premium) and
%   the full model (adding illiquidity); the axis is capped at 3000 bp when
%   lower spreads lie below it. The foot of the figure names the
%   calibration.
%
%   Example:
%       d = liquiditySpreadDecomposition(p, out);
%       plotLiquiditySpreadDecomposition(d, p, 'decomposition.png');
%
%   See also LIQUIDITYSPREADDECOMPOSITION, PLOTLIQUIDITYSOLUTION.

saving = nargin >= 3 && ~isempty(file);
widthPx = 1400;
heightPx = 600;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving); %#ok<ASGLU> kept until the end
fontSize = 11;
colours = [0.00 0.35 0.80; 0.10 0.60 0.20; 0.85 0.20 0.10];
names = {'default risk', 'risk premium', 'illiquidity'};
parts = [d.default_bp, d.risk_premium_bp, d.liquidity_bp];

ax = subplot(1, 2, 1);
lift(ax);
hold(ax, 'on');
base = 0;
for k = 1:3
  fill(ax, [0.6 1.4 1.4 0.6], base + [0 0 parts(k) parts(k)], colours(k, :), 'edgecolor', 'none');
  text(1.5, base + parts(k) / 2, sprintf('%s %.1f bp', names{k}, parts(k)), 'parent', ax, 'fontsize', fontSize);
  base = base + parts(k);
end
xlim(ax, [0 3]);
ylim(ax, [min(0, min(cumsum(parts))), max(1, 1.1 * max(cumsum(parts)))]);
set(ax, 'xtick', [], 'fontsize', fontSize);
box(ax, 'on');
grid(ax, 'on');
ylabel(ax, 'mean spread at the issued debt (bp)');
title(ax, sprintf('(a) Mean spread %.1f bp (the model''s own: %.1f bp)', d.total_bp, d.model_bp));

ax = subplot(1, 2, 2);
lift(ax);
hold(ax, 'on');
nb = size(d.qH.full, 1);
b = (0:nb - 1)' * (p.bmax / (nb - 1));
im = ceil(size(d.qH.full, 2) / 2);
iy = ceil(size(d.qH.full, 3) / 2);
curves = {d.state.default_bp(:, im, iy), 'physical, no frictions: default risk';
          d.state.default_bp(:, im, iy) + d.state.risk_premium_bp(:, im, iy), 'risk-neutral, no frictions: + risk premium';
          d.state.total_bp(:, im, iy), 'full model: + illiquidity'};
finite = [];
lines = zeros(1, 3);
for k = 1:3
  v = curves{k, 1};
  v(~isfinite(v)) = NaN;
  lines(k) = plot(ax, b, v, '-', 'color', colours(k, :), 'linewidth', 2);
  finite = [finite; v(isfinite(v))]; %#ok<AGROW>
end
capBp = 3000;
if isempty(finite)
  ylim(ax, [0 100]);
elseif max(finite) > capBp && min(finite) < capBp
  ylim(ax, [min(0, min(finite)), capBp]);
else
  ylim(ax, [min(0, min(finite)), max(min(finite) + 100, 1.05 * max(finite))]);
end
xlim(ax, [b(1) b(end)]);
box(ax, 'on');
grid(ax, 'on');
set(ax, 'fontsize', fontSize);
legend(lines, curves(:, 2), 'location', 'northwest');
xlabel(ax, 'next-period debt b'' (face value)');
ylabel(ax, 'annualised spread (bp)');
title(ax, sprintf('(b) Spreads at mpr point %d of %d and TFP point %d of %d', im, size(d.qH.full, 2), iy, ...
                  size(d.qH.full, 3)));
addCaption(h, p, fontSize - 1);
if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end

function lift(ax)
% Room at the foot for the calibration.
pos = get(ax, 'position');
set(ax, 'position', [pos(1), pos(2) + 0.04, pos(3), pos(4) - 0.06]);
end
