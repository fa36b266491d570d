function h = plotLiquidityDefaultMap(p, out, impr, file)
%PLOTLIQUIDITYDEFAULTMAP Heat maps of the default probability over debt and TFP.
%   H = PLOTLIQUIDITYDEFAULTMAP(P, OUT, IMPR) draws, for the solution OUT of
%   runLiquidityVfi (parameters P) at mpr point IMPR (default: the middle
%   point ceil(nmpr/2), of an even grid the lower of the two middle points),
%   two heat maps in a new figure and returns its handle:
%     (a) the probability of defaulting this period, from the exact policy
%         of liquidityPolicy, against the debt carried into the period over
%         four times output and log TFP;
%     (b) the probability of defaulting next period, defprob, against the
%         chosen debt over four times this period's output and log TFP.
%   Each TFP point has its own range of debt to output, so part of the
%   plane lies beyond the debt grid: it is grey, apart from the white of a
%   zero probability. The foot of the figure names the calibration.
%   H = PLOTLIQUIDITYDEFAULTMAP(P, OUT, IMPR, FILE) draws them in an
%   invisible figure and saves it as a PNG image of about 1400 x 650 pixels
%   in FILE; the figure is closed after saving unless its handle is
%   requested.
%
%   Example:
%       plotLiquidityDefaultMap(p, out, [], 'default_map.png');
%
%   See also LIQUIDITYPOLICY, PLOTLIQUIDITYSOLUTION.

a = liquiditySolutionArrays(out, p);
if nargin < 3 || isempty(impr)
  impr = a.mpr_profile;
end
if ~(isscalar(impr) && impr >= 1 && impr <= a.nmpr && impr == fix(impr))
  error('plotLiquidityDefaultMap:BadMpr', 'IMPR must be an mpr point from 1 to %d', a.nmpr);
end
saving = nargin >= 4 && ~isempty(file);
pol = liquidityPolicy(p, out);

widthPx = 1400;
heightPx = 650;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving);
[B, Y] = ndgrid(a.grid_b, a.grid_y_nd);
debtOutput = 100 * B ./ (4 * Y);
logTfp = log(Y);
maps = {squeeze(pol.defprob_now(:, impr, :)), 'current debt / annual output (%)', ...
        '(a) Default probability this period';
        squeeze(a.defprob(:, impr, :)), 'chosen debt / annual output (%)', ...
        '(b) Default probability next period'};
for k = 1:2
  ax = subplot(1, 2, k);
  % Room at the foot for the calibration.
  pos = get(ax, 'position');
  set(ax, 'position', [pos(1), pos(2) + 0.05, pos(3), pos(4) - 0.05]);
  hold(ax, 'on');
  % Each TFP point has its own debt-to-output axis: a warped grid, and a
  % grey strip from its last point to the edge of the plot.
  xRange = [0, max(debtOutput(:))];
  yRange = [logTfp(1, 1), logTfp(1, end)];
  surface(ax, debtOutput, logTfp, zeros(size(B)), 100 * maps{k, 1}, 'edgecolor', 'none', 'facecolor', 'interp');
  beyond = [debtOutput(end, :); xRange(2) * ones(1, a.ny)];
  surface(ax, beyond, logTfp([1 1], :), zeros(2, a.ny), 'facecolor', [0.72 0.72 0.72], 'edgecolor', 'none');
  view(ax, 2);
  colormap(ax, flipud(hot(64)));
  caxis(ax, [0 100]);
  cb = colorbar(ax);
  ylabel(cb, 'probability (%)');
  xlim(ax, xRange);
  ylim(ax, yRange);
  box(ax, 'on');
  set(ax, 'fontsize', 11, 'layer', 'top');
  xlabel(ax, [maps{k, 2} '; grey: beyond the debt grid']);
  ylabel(ax, 'log TFP');
  title(ax, sprintf('%s (mpr point %d of %d, mpr = %g)', maps{k, 3}, impr, a.nmpr, a.grid_mpr(impr)));
end
addCaption(h, p, 10);

if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end
