function addCaption(h, p, fontSize)
% ADDCAPTION  Writes the calibration line of P (calibrationCaption) at the
%   foot of figure H, in an invisible axes tagged 'caption'.
ax = axes('parent', h, 'position', [0.02 0.005 0.96 0.03], 'visible', 'off', 'xlim', [0 1], 'ylim', [0 1], ...
          'tag', 'caption');
text(0, 0.5, calibrationCaption(p), 'parent', ax, 'fontsize', fontSize, 'interpreter', 'none', ...
     'color', [0.25 0.25 0.25], 'tag', 'calibration');
end
