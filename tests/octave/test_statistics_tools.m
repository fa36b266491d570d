% The moments table, its exports and the figures of the event study and the
% spread decomposition, on a small solved model.
p = baseline_parameters();
p.gridsize_tfp = 5;
p.gridsize_b = 12;
evalc('out = runLiquidityVfi(p, 0, 0);');
exact = liquidityMoments(p, out);
sim = simulateLiquidityModel(p, out, struct('periods', 300, 'paths', 200, 'seed', 4));
mc = liquidityMoments(p, out, sim, struct('sample_length', 40, 'exclude_after_reentry', 4));
d = liquiditySpreadDecomposition(p, out);
ev = liquidityEventStudy(p, out, sim, 6);

% The table: model next to data, in the rows' units, each value once.
data = struct('spread_mean_bp', 815, 'cycle_corr_tb_y', -0.6, 'liquidity_bp', 20);
t = liquidityMomentsTable(d, data, mc, exact);
keys = {t.rows.key};
row = @(key) t.rows(strcmp(keys, key));
assert(numel(t.rows) == 12 + 11 + 4);
r = row('defaults_per_year');
assert(abs(r.exact - 100 * exact.defaults_per_year) < 1e-12 && abs(r.se - 100 * mc.se.defaults_per_year) < 1e-12);
r = row('spread_mean_bp');
assert(r.data == 815 && abs(r.difference - (mc.spread_mean_bp - 815)) < 1e-9);
r = row('cycle_corr_tb_y');
assert(isnan(r.exact) && r.simulated == mc.samples.mean.corr_tb_y && r.median == mc.samples.median.corr_tb_y);
assert(abs(r.difference - (mc.samples.mean.corr_tb_y + 0.6)) < 1e-12);
r = row('liquidity_bp');
assert(r.exact == d.liquidity_bp && abs(r.difference - (d.liquidity_bp - 20)) < 1e-12 && isnan(r.simulated));
expect_error(@() liquidityMomentsTable(exact, struct('spread_mean', 1)), 'liquidityMomentsTable:UnknownData');

% Printed: the columns with an entry, and the notes.
text = printLiquidityMoments(t);
lines = strsplit(text, "\n");
assert(!isempty(regexp(lines{2}, '^  Moment +Exact +Simulated +s\.e\. +Data +Model - Data +Samples: median \(sd\)$')), ...
       lines{2});
assert(!isempty(strfind(text, 'Samples: ')) && !isempty(strfind(text, 'samples of 40 periods of market access (the first 4 periods')));
only = printLiquidityMoments(exact);
assert(isempty(strfind(only, 'Simulated')) && isempty(strfind(only, 'Data')));

% Exported: CSV with the values as numbers, LaTeX with escaped labels.
csvFile = [tempname() '.csv'];
exportLiquidityMoments(csvFile, t);
lines = strsplit(strtrim(fileread(csvFile)), "\n");
delete(csvFile);
assert(strcmp(lines{1}, 'key,moment,exact,simulated,se,data,difference,median,sd') && numel(lines) == 28);
cells = strsplit(lines{find(strncmp(lines, 'spread_mean_bp,', 15))}, ',');
assert(abs(str2double(cells{3}) - exact.spread_mean_bp) < 1e-6 && str2double(cells{6}) == 815);
texFile = [tempname() '.tex'];
exportLiquidityMoments(texFile, exact, mc);
tex = fileread(texFile);
delete(texFile);
assert(!isempty(strfind(tex, '\begin{tabular}{lrrrr}')) && !isempty(strfind(tex, 'all periods (\%) & ')));
try
  exportLiquidityMoments('moments.txt', t);
  error('test:fail', 'a .txt file was written');
catch err
  assert(strcmp(err.identifier, 'exportLiquidityMoments:Format'), err.identifier);
end

% The figures: PNGs of their stated size, panels with titles, the caption.
cases = {@(f) plotLiquidityEventStudy(ev, p, f), 1400, 850, 6;
         @(f) plotLiquiditySpreadDecomposition(d, p, f), 1400, 600, 2};
for k = 1:rows(cases)
  [draw, w, h, panels] = cases{k, :};
  file = [tempname() '.png'];
  draw(file);
  fid = fopen(file, 'r');
  header = fread(fid, 24, 'uint8')';
  fclose(fid);
  delete(file);
  width = header(17:20) * 256 .^ (3:-1:0)';
  height = header(21:24) * 256 .^ (3:-1:0)';
  assert(abs(width - w) <= 0.02 * w && abs(height - h) <= 0.02 * h, 'figure %d is %d x %d pixels', k, width, height);
  fig = draw([tempname() '.png']);
  axes = findobj(fig, 'type', 'axes', 'visible', 'on', '-not', 'tag', 'legend');
  assert(numel(axes) == panels, 'figure %d has %d panels', k, numel(axes));
  for a = axes'
    assert(!isempty(get(get(a, 'title'), 'string')) && !isempty(get(get(a, 'ylabel'), 'string')));
  end
  caption = get(findobj(fig, 'tag', 'calibration'), 'string');
  assert(strcmp(caption, 'Calibration: the baseline with gridsize_tfp = 5, gridsize_b = 12'), caption);
  close(fig);
end
printf('test_statistics_tools: all checks passed\n');
