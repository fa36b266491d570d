function [h, restore] = newFigure(widthPx, heightPx, saving)
% NEWFIGURE  A white figure of widthPx x heightPx pixels, invisible when it
%   is only to be saved. Octave without a display draws through gnuplot;
%   RESTORE puts back the warnings silenced for that when it is cleared.
dpi = 100;
args = {'color', 'w', 'position', [40 40 widthPx heightPx], ...
        'paperunits', 'inches', 'paperposition', [0 0 widthPx heightPx] / dpi};
if saving
  args = [args, {'visible', 'off'}];
end
restore = [];
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  % Keep the user's toolkit whenever it is usable.
  kit = graphics_toolkit();
  if ~any(strcmp(available_graphics_toolkits(), kit))
    kit = 'gnuplot';
  end
  args = [args, {'__graphics_toolkit__', kit}];
  % Octave's advice against gnuplot and its note on missing Ghostscript
  % (not needed for PNG through gnuplot) would only bury the output.
  state = [warning('off', 'Octave:gnuplot-graphics'), warning('off', 'print:nogs')];
  restore = onCleanup(@() warning(state));
end
h = figure(args{:});
end
