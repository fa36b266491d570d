% plotLiquiditySolution writes a readable PNG of a result that has the
% awkward entries of real solves: zero prices (infinite spreads, undefined
% liquidity discount) and states without a feasible debt choice. It leaves
% no figure open and the caller's toolkit and warning settings unchanged.
[out, p] = tiny_liquidity_result();
nb = 3; nmpr = 2; ny = 4;
out.qH_ND = repmat([1.3; 0.9; 0], nmpr * ny, 1);
out.qL_ND = 0.97 * out.qH_ND;
out.qH_D = repmat([0.4; 0.3; 0.2], nmpr * ny, 1);
out.qL_D = 0.8 * out.qH_D;
out.defprob = repmat([0; 0.3; 1], nmpr * ny, 1);
assert(any(out.idx_bchoice == -1));

figuresBefore = get(0, 'children');
warningBefore = warning('query', 'Octave:gnuplot-graphics');
toolkitBefore = graphics_toolkit();
file = [tempname() '.png'];
plotLiquiditySolution(out, p, file);

info = dir(file);
assert(numel(info) == 1 && info.bytes > 10000, 'no PNG of substance written to %s', file);
fid = fopen(file, 'r');
header = fread(fid, 24, 'uint8')';
fclose(fid);
delete(file);
assert(isequal(header(1:8), [137 80 78 71 13 10 26 10]), 'not a PNG file');
width = header(17:20) * 256 .^ (3:-1:0)';
height = header(21:24) * 256 .^ (3:-1:0)';
assert(abs(width - 1400) <= 28 && abs(height - 900) <= 18, 'image is %d x %d pixels', width, height);

assert(isequal(get(0, 'children'), figuresBefore), 'the saved figure was left open');
assert(isequal(warning('query', 'Octave:gnuplot-graphics'), warningBefore));
assert(strcmp(graphics_toolkit(), toolkitBefore));

% Asked for its handle, the function keeps the figure: six panels, each
% with a title and labelled axes.
h = plotLiquiditySolution(out, p, [tempname() '.png']);
panels = findobj(h, 'type', 'axes', 'visible', 'on', '-not', 'tag', 'legend');
assert(numel(panels) == 6, '%d panels', numel(panels));
for k = 1:6
  assert(~isempty(get(get(panels(k), 'title'), 'string')));
  assert(~isempty(get(get(panels(k), 'xlabel'), 'string')));
  assert(~isempty(get(get(panels(k), 'ylabel'), 'string')));
end
close(h);
printf('test_solution_plot: all checks passed\n');
