function saveLiquidityFigure(h, file, widthPx, heightPx, dpi, keepOpen)
%SAVELIQUIDITYFIGURE Write the figure H of WIDTHPX x HEIGHTPX pixels as a PNG file.
%   SAVELIQUIDITYFIGURE(H, FILE, WIDTHPX, HEIGHTPX, DPI, KEEPOPEN) prints H to
%   FILE and closes it unless KEEPOPEN.
if exist('OCTAVE_VERSION', 'builtin') ~= 0 && strcmp(graphics_toolkit(h), 'gnuplot')
  % gnuplot's own PNG terminal needs no Ghostscript; it draws the paper
  % size at 72 pixels per inch.
  set(h, 'paperposition', [0 0 widthPx heightPx] / 72);
  print(h, file, '-dpngcairo');
else
  print(h, file, '-dpng', sprintf('-r%d', dpi));
end
if ~keepOpen
  close(h);
end
end
