% A figure that cannot be written is the plotting function's
% FigureNotWritten error, with the figure closed and any earlier file kept:
% a folder that does not exist, a print that leaves an empty file (a full
% disk, here a print that writes nothing), failures in a row. A
% figure that is written leaves no temporary file beside it.
[out, p] = tiny_liquidity_result();
folder = tempname();
mkdir(folder);
earlier = fullfile(folder, 'solution.png');
fid = fopen(earlier, 'w');
fwrite(fid, 'an earlier figure');
fclose(fid);
figuresBefore = get(0, 'children');

% A print that leaves an empty file, from a folder that shadows print.
shadow = tempname();
mkdir(shadow);
fid = fopen(fullfile(shadow, 'print.m'), 'w');
fprintf(fid, 'function print(h, file, varargin)\n  fclose(fopen(file, ''w''));\nend\n');
fclose(fid);

cases = {
  fullfile(folder, 'missing', 'solution.png'), '', 'The figure was not written to'
  earlier, shadow, 'the print left an empty file'
};
for k = 1:rows(cases)
  if ~isempty(cases{k, 2})
    state = warning('off', 'Octave:shadowed-function');
    addpath(cases{k, 2});
  end
  for attempt = 1:k
    try
      plotLiquiditySolution(out, p, cases{k, 1});
      error('test_figure_files:none', 'case %d: the figure was written', k);
    catch err
      assert(strcmp(err.identifier, 'plotLiquiditySolution:FigureNotWritten'), '%s: %s', err.identifier, err.message);
      assert(~isempty(strfind(err.message, cases{k, 3})), err.message);
    end
  end
  if ~isempty(cases{k, 2})
    rmpath(cases{k, 2});
    warning(state);
  end
  assert(isequal(get(0, 'children'), figuresBefore), 'case %d left figures open', k);
end
assert(strcmp(fileread(earlier), 'an earlier figure'), 'the earlier figure was overwritten');

% Written: the file replaces the earlier one, and nothing else is left.
plotLiquiditySolution(out, p, earlier);
listing = dir(folder);
names = sort({listing(~[listing.isdir]).name});
assert(isequal(names, {'solution.png'}), strjoin(names, ', '));
assert(dir(earlier).bytes > 10000);
assert(isequal(get(0, 'children'), figuresBefore));
confirm_recursive_rmdir(false);
rmdir(folder, 's');
rmdir(shadow, 's');
printf('test_figure_files: all checks passed\n');
