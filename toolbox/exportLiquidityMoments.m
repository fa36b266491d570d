function exportLiquidityMoments(file, varargin)
%EXPORTLIQUIDITYMOMENTS Write the moments table as LaTeX or CSV.
%   EXPORTLIQUIDITYMOMENTS(FILE, T) writes the table T of
%   liquidityMomentsTable to FILE; EXPORTLIQUIDITYMOMENTS(FILE, A, B, ...)
%   writes liquidityMomentsTable(A, B, ...). The extension of FILE picks
%   the format:
%     .tex  a LaTeX tabular (booktabs rules) with the columns and cells of
%           printLiquidityMoments and the notes as a last row
%     .csv  one line per row: key, moment, then exact, simulated, se, data,
%           difference, median and sd as numbers in the units of the label
%           (%.10g; empty where the table has no entry)
%   Other extensions give the error exportLiquidityMoments:Format, a file
%   that cannot be written exportLiquidityMoments:Write.
%
%   Example:
%       exportLiquidityMoments('moments.tex', exact, mc, struct('spread_mean_bp', 815));
%
%   See also LIQUIDITYMOMENTSTABLE, PRINTLIQUIDITYMOMENTS.

if numel(varargin) == 1 && isfield(varargin{1}, 'rows')
  t = varargin{1};
else
  t = liquidityMomentsTable(varargin{:});
end
[~, ~, ext] = fileparts(file);
switch lower(ext)
  case '.tex'
    content = latex(t);
  case '.csv'
    content = csv(t);
  otherwise
    error('exportLiquidityMoments:Format', 'FILE must end in .tex or .csv: %s', file);
end
fid = fopen(file, 'w');
if fid < 0
  error('exportLiquidityMoments:Write', 'cannot write %s', file);
end
fprintf(fid, '%s', content);
fclose(fid);
end

function s = latex(t)
[header, cells] = momentCells(t);
lines = {['\begin{tabular}{l' repmat('r', 1, numel(header) - 1) '}'], '\toprule', ...
         [strjoin(cellfun(@escaped, header, 'UniformOutput', false), ' & ') ' \\'], '\midrule'};
for r = 1:size(cells, 1)
  lines{end + 1} = [strjoin(cellfun(@escaped, cells(r, :), 'UniformOutput', false), ' & ') ' \\']; %#ok<AGROW>
end
lines{end + 1} = '\bottomrule';
for k = 1:numel(t.notes)
  lines{end + 1} = sprintf('\\multicolumn{%d}{l}{\\footnotesize %s} \\\\', numel(header), escaped(t.notes{k})); %#ok<AGROW>
end
lines{end + 1} = '\end{tabular}';
s = sprintf('%s\n', lines{:});
end

function s = escaped(s)
s = regexprep(s, '([%&_#$])', '\\$1');
end

function s = csv(t)
names = {'exact', 'simulated', 'se', 'data', 'difference', 'median', 'sd'};
lines = {['key,moment,' strjoin(names, ',')]};
for r = 1:numel(t.rows)
  row = t.rows(r);
  values = cell(1, numel(names));
  for c = 1:numel(names)
    x = row.(names{c});
    if isnan(x)
      values{c} = '';
    else
      values{c} = sprintf('%.10g', x);
    end
  end
  lines{end + 1} = sprintf('%s,"%s",%s', row.key, row.label, strjoin(values, ',')); %#ok<AGROW>
end
s = sprintf('%s\n', lines{:});
end
