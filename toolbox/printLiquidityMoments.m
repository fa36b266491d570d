function text = printLiquidityMoments(varargin)
%PRINTLIQUIDITYMOMENTS Print the moments of a solved model as a paper's table.
%   PRINTLIQUIDITYMOMENTS(T) prints the table T of liquidityMomentsTable.
%   PRINTLIQUIDITYMOMENTS(A, B, ...) prints liquidityMomentsTable(A, B, ...):
%   any of the exact moments, the moments of paths, a spread decomposition
%   and a structure of data moments, in any order, e.g.
%   PRINTLIQUIDITYMOMENTS(EXACT, MC, DATA, D).
%   TEXT = PRINTLIQUIDITYMOMENTS(...) returns the table as a string instead
%   of printing it.
%
%   Columns: Exact, Simulated with its standard error, Data and Model -
%   Data (the simulated value where there is one, else the exact one), and
%   with samples the median and standard deviation across them. Shares,
%   frequencies, debt to output, standard deviations of a share and the
%   liquidity discount are in percent; a column without any entry is left
%   out. Notes below the table say what each column rests on.
%
%   Example:
%       exact = liquidityMoments(p, out);
%       mc = liquidityMoments(p, out, simulateLiquidityModel(p, out, struct()));
%       printLiquidityMoments(exact, mc, struct('defaults_per_year', 0.03, 'spread_mean_bp', 815));
%
%   See also LIQUIDITYMOMENTSTABLE, EXPORTLIQUIDITYMOMENTS, LIQUIDITYMOMENTS.

t = asTable(varargin);
[header, cells] = momentCells(t);
% Each column as wide as its longest entry and two spaces.
widths = zeros(1, numel(header));
for c = 1:numel(header)
  widths(c) = 2 + max(cellfun(@numel, [header(c); cells(:, c)]));
end
lines = {t.title};
line = '';
for c = 1:numel(header)
  line = [line padded(header{c}, widths(c), c == 1)]; %#ok<AGROW>
end
lines{end + 1} = ['  ' strtrim_right(line)];
for r = 1:size(cells, 1)
  line = '';
  for c = 1:size(cells, 2)
    line = [line padded(cells{r, c}, widths(c), c == 1)]; %#ok<AGROW>
  end
  lines{end + 1} = ['  ' strtrim_right(line)]; %#ok<AGROW>
end
for k = 1:numel(t.notes)
  lines{end + 1} = ['  ' t.notes{k}]; %#ok<AGROW>
end
table = sprintf('%s\n', lines{:});
if nargout > 0
  text = table;
else
  fprintf('%s', table);
end
end

function t = asTable(args)
if numel(args) == 1 && isfield(args{1}, 'rows')
  t = args{1};
else
  t = liquidityMomentsTable(args{:});
end
end

function s = padded(s, width, left)
if left
  s = sprintf(sprintf('%%-%ds', width), s);
else
  s = sprintf(sprintf('%%%ds', width), s);
end
end

function s = strtrim_right(s)
s = regexprep(s, '\s+$', '');
end
