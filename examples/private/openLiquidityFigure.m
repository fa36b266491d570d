function [h, restore] = openLiquidityFigure(widthPx, heightPx, dpi, saving)
%OPENLIQUIDITYFIGURE A white figure of WIDTHPX x HEIGHTPX pixels for the toolbox's plots.
%   [H, RESTORE] = OPENLIQUIDITYFIGURE(WIDTHPX, HEIGHTPX, DPI, SAVING) opens
%   it, invisible when SAVING, with a paper size that prints at DPI to the
%   same number of pixels. Under Octave without a display the figure uses
%   gnuplot, and Octave's warnings about gnuplot and Ghostscript are off
%   until RESTORE, an onCleanup object, is cleared.
figArgs = {'color', 'w', 'position', [40 40 widthPx heightPx], ...
           'paperunits', 'inches', ...
           'paperposition', [0 0 widthPx heightPx] / dpi};
if saving
  figArgs = [figArgs, {'visible', 'off'}];
end
restore = [];
if exist('OCTAVE_VERSION', 'builtin') ~= 0
  % Without a display only gnuplot can render; keep the user's toolkit
  % whenever it is usable.
  kit = graphics_toolkit();
  if ~any(strcmp(available_graphics_toolkits(), kit))
    kit = 'gnuplot';
  end
  figArgs = [figArgs, {'__graphics_toolkit__', kit}];
  % Octave's advice against gnuplot and its note on missing Ghostscript
  % (not needed for PNG through gnuplot) would only bury the output.
  warnState = [warning('off', 'Octave:gnuplot-graphics'), warning('off', 'print:nogs')];
  restore = onCleanup(@() warning(warnState));
end
h = figure(figArgs{:});
end
