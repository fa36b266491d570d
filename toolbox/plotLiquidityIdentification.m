function h = plotLiquidityIdentification(est, file)
%PLOTLIQUIDITYIDENTIFICATION Elasticities of the targeted moments and the objective's profiles.
%   H = PLOTLIQUIDITYIDENTIFICATION(EST) draws, for an estimate EST of
%   estimateLiquidityModel, in a new figure whose handle it returns:
%     (a) a heat map of the elasticities d log(moment) / d log(parameter)
%         at the estimate (EST.elasticities: a row per targeted moment, a
%         column per key), each cell labelled with its value: a key whose
%         column is near zero is not identified by the targets;
%     (b) for each key of EST.profile, the objective along the key's bounds
%         with the other keys at the estimate (log scale when positive),
%         the estimate dashed and the points without moments grey.
%   H = PLOTLIQUIDITYIDENTIFICATION(EST, FILE) draws it in an invisible
%   figure and saves it as a PNG image in FILE; the figure is closed after
%   saving unless its handle is requested.
%
%   Example:
%       est = estimateLiquidityModel(p, keys, bounds, targets, struct('Profile', {keys}));
%       plotLiquidityIdentification(est, 'identification.png');
%
%   See also ESTIMATELIQUIDITYMODEL.

if ~(isstruct(est) && isfield(est, 'elasticities') && isfield(est, 'profile'))
  error('plotLiquidityIdentification:BadEstimate', 'EST must be a result of estimateLiquidityModel');
end
saving = nargin >= 2 && ~isempty(file);
profiled = fieldnames(est.profile);
panels = 1 + numel(profiled);
widthPx = 550 + 450 * numel(profiled);
heightPx = 480;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving);

ax = subplot(1, panels, 1);
e = est.elasticities;
bound = max(abs(e(isfinite(e))));
if isempty(bound) || bound == 0
  bound = 1;
end
imagesc(ax, e, [-bound, bound]);
colormap(ax, blueRed(64));
colorbar(ax);
for i = 1:size(e, 1)
  for j = 1:size(e, 2)
    text(ax, j, i, sprintf('%.3g', e(i, j)), 'horizontalalignment', 'center', 'fontsize', 10, ...
         'interpreter', 'none');
  end
end
set(ax, 'xtick', 1:numel(est.keys), 'xticklabel', est.keys, 'ytick', 1:numel(est.moment_names), ...
    'yticklabel', est.moment_names, 'ticklabelinterpreter', 'none', 'fontsize', 10);
title(ax, '(a) d log moment / d log parameter');

for k = 1:numel(profiled)
  ax = subplot(1, panels, 1 + k);
  pr = est.profile.(profiled{k});
  ok = pr.converged;
  hold(ax, 'on');
  for x = pr.values(~ok)'
    plot(ax, [x x], [min(pr.objective(ok)) max(pr.objective(ok))], '-', 'color', [0.8 0.8 0.8], 'linewidth', 3);
  end
  plot(ax, pr.values(ok), pr.objective(ok), 'o-', 'linewidth', 1.5);
  y = pr.objective(ok);
  if all(y > 0) && ~isempty(y)
    set(ax, 'yscale', 'log');
  end
  yl = ylim(ax);
  plot(ax, est.values.(profiled{k}) * [1 1], yl, 'r--');
  box(ax, 'on');
  xlabel(ax, profiled{k}, 'interpreter', 'none');
  ylabel(ax, 'objective');
  title(ax, sprintf('(%c) profile in %s', 'a' + k, profiled{k}), 'interpreter', 'none');
end

if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end

function map = blueRed(n)
% White at zero, blue below, red above.
t = linspace(0, 1, n)';
map = [min(1, 2 * t), 1 - abs(2 * t - 1), min(1, 2 - 2 * t)];
end
