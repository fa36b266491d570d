function h = plotLiquidityConvergence(info, p, file)
%PLOTLIQUIDITYCONVERGENCE Error history of a solve on a log scale.
%   H = PLOTLIQUIDITYCONVERGENCE(INFO, P) draws the seven errors of every
%   iteration from INFO, the second output of runLiquidityVfi, solved with
%   the parameter structure P, in a new figure and returns its handle.
%   H = PLOTLIQUIDITYCONVERGENCE(INFO, P, FILE) draws it in an invisible
%   figure and saves it as a PNG image of about 1100 x 600 pixels in FILE;
%   the figure is closed after saving unless its handle is requested.
%
%   One line per quantity (the largest absolute change of qH_ND, qL_ND,
%   qH_D, qL_D, defprob, CVD and CVND in each iteration; errors of exactly
%   0 are left out, the scale being logarithmic), dotted lines at errtolQ
%   and errtolV, and a dashed vertical line where each regime of damping
%   weights begins. The title gives the verdict: converged, or the stop
%   reason with the quantity farthest from its tolerance, and the period of
%   the errors' cycle when INFO found one. The foot of the figure names the
%   calibration.
%
%   Inputs:
%     INFO  second output of runLiquidityVfi
%     P     the parameter structure of the solve
%     FILE  optional name of the PNG file to write
%
%   Output:
%     H     figure handle
%
%   Example:
%       p = baseline_parameters();
%       p.beta = 0.96;                     % does not converge
%       [out, info] = runLiquidityVfi(p, 0, 0, struct());
%       plotLiquidityConvergence(info, p, 'errors.png');
%
%   See also RUNLIQUIDITYVFI, SWEEPLIQUIDITYMODEL, PLOTLIQUIDITYSOLUTION.

saving = nargin >= 3 && ~isempty(file);
widthPx = 1100;
heightPx = 600;
[h, restoreWarnings] = newFigure(widthPx, heightPx, saving); %#ok<ASGLU> kept until the end

names = {'qH_ND', 'qL_ND', 'qH_D', 'qL_D', 'defprob', 'CVD', 'CVND'};
styles = {'-', '--', '-', '--', '-', '-', '--'};
colours = [0.00 0.35 0.80; 0.00 0.35 0.80; 0.45 0.25 0.70; 0.45 0.25 0.70; ...
           0.85 0.20 0.10; 0.10 0.55 0.20; 0.10 0.55 0.20];
errors = info.error_history;
errors(errors <= 0) = NaN;
passes = (1:size(errors, 1))';

ax = axes('parent', h);
hold(ax, 'on');
lines = zeros(1, 7);
for k = 1:7
  lines(k) = semilogy(ax, passes, errors(:, k), styles{k}, 'color', colours(k, :), 'linewidth', 1.5);
end
set(ax, 'yscale', 'log', 'fontsize', 10);
grid(ax, 'on');
box(ax, 'on');
xlim(ax, [0, max(passes(end), 2)]);
labels = names;
extra = [];
if p.errtolQ > 0
  extra(end + 1) = plot(ax, [0 passes(end)], p.errtolQ * [1 1], ':', 'color', [0.3 0.3 0.3], 'linewidth', 1.5);
  if p.errtolV == p.errtolQ
    labels{end + 1} = sprintf('errtolQ = errtolV = %g', p.errtolQ);
  else
    labels{end + 1} = sprintf('errtolQ = %g', p.errtolQ);
  end
end
if p.errtolV > 0 && p.errtolV ~= p.errtolQ
  extra(end + 1) = plot(ax, [0 passes(end)], p.errtolV * [1 1], ':', 'color', [0.1 0.55 0.2], 'linewidth', 1.5);
  labels{end + 1} = sprintf('errtolV = %g', p.errtolV);
end
% Regime j + 1 begins with iteration UpdateRegimeIter(j) + 1.
yl = ylim(ax);
starts = double(p.UpdateRegimeIter(:))' + 1;
for s = starts(starts > 1 & starts <= passes(end))
  plot(ax, [s s], yl, '--', 'color', [0.5 0.5 0.5]);
end
ylim(ax, yl);
xlabel(ax, 'iteration');
ylabel(ax, 'largest absolute change');
legend([lines, extra], labels, 'location', 'eastoutside', 'interpreter', 'none');

if info.converged
  verdict = sprintf('Converged in %d iterations (%.1f s)', info.iterations, info.seconds);
  colour = [0 0.45 0];
else
  verdict = sprintf('NOT CONVERGED: %d iterations, the limit; %s farthest from its tolerance', ...
                    info.iterations, info.farthest);
  colour = [0.8 0 0];
end
if info.cycle.found
  verdict = sprintf('%s; errors repeat with period %d', verdict, info.cycle.period);
end
title(ax, verdict, 'color', colour, 'fontweight', 'bold', 'interpreter', 'none');
addCaption(h, p, 9);

if saving
  saveFigure(h, file, widthPx, heightPx, nargout > 0);
end
end
