function saveFigure(h, file, widthPx, heightPx, keep)
% SAVEFIGURE  Writes figure H as a PNG of about widthPx x heightPx pixels,
%   and closes it unless KEEP (the caller returns its handle).
if exist('OCTAVE_VERSION', 'builtin') ~= 0 && strcmp(graphics_toolkit(h), 'gnuplot')
  % gnuplot's own PNG terminal needs no Ghostscript; it draws the paper
  % size at 72 pixels per inch.
  set(h, 'paperposition', [0 0 widthPx heightPx] / 72);
  print(h, file, '-dpngcairo');
else
  print(h, file, '-dpng', '-r100');
end
if ~keep
  close(h);
end
end
