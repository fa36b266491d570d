function saveFigure(h, file, widthPx, heightPx, keep)
% SAVEFIGURE  Writes figure H as a PNG of about widthPx x heightPx pixels,
%   and closes it unless KEEP (the caller returns its handle).
%   The PNG is printed into a temporary file beside FILE and renamed over it
%   once it holds an image, so that a print that fails (a full disk, a
%   folder that cannot be written) leaves an earlier FILE as it was. Such a
%   print is the error <caller>:FigureNotWritten (the plotting function that
%   called), with the figure closed.
caller = dbstack(1);
id = [caller(1).name ':FigureNotWritten'];
[folder, name, ext] = fileparts(file);
if isempty(folder)
  folder = '.';
end
temporary = fullfile(folder, sprintf('.%s.%08x%s', name, randi(2^31 - 1), ext));
try
  if exist('OCTAVE_VERSION', 'builtin') ~= 0 && strcmp(graphics_toolkit(h), 'gnuplot')
    % gnuplot's own PNG terminal needs no Ghostscript; it draws the paper
    % size at 72 pixels per inch.
    set(h, 'paperposition', [0 0 widthPx heightPx] / 72);
    print(h, temporary, '-dpngcairo');
  else
    print(h, temporary, '-dpng', '-r100');
  end
  written = dir(temporary);
  if isempty(written)
    error(id, 'The figure was not written to %s: the print left no file.', file);
  elseif written(1).bytes == 0
    error(id, 'The figure was not written to %s: the print left an empty file.', file);
  end
  [moved, why] = movefile(temporary, file, 'f');
  if ~moved
    error(id, 'The figure was not written to %s: %s', file, why);
  end
catch err
  if exist(temporary, 'file')
    delete(temporary);
  end
  close(h);
  if strcmp(err.identifier, id)
    rethrow(err);
  end
  error(id, 'The figure was not written to %s: %s', file, strrep(err.message, '%', '%%'));
end
if ~keep
  close(h);
end
end
