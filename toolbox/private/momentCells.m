function [header, cells] = momentCells(t)
% MOMENTCELLS  The header and the formatted cells of the moments table T
%   (liquidityMomentsTable): a column per field that has an entry in some
%   row, each value in its row's format, NaN entries blank; medians and sds
%   across samples as "median (sd)".
rows = t.rows;
columns = {'exact', 'Exact'; 'simulated', 'Simulated'; 'se', 's.e.'; 'data', 'Data'; ...
           'difference', 'Model - Data'; 'median', 'Samples: median (sd)'};
keep = false(1, size(columns, 1));
for c = 1:size(columns, 1)
  keep(c) = any(~isnan([rows.(columns{c, 1})]));
end
columns = columns(keep, :);
header = [{'Moment'}, columns(:, 2)'];
cells = cell(numel(rows), numel(header));
for r = 1:numel(rows)
  cells{r, 1} = rows(r).label;
  for c = 1:size(columns, 1)
    name = columns{c, 1};
    value = rows(r).(name);
    if isnan(value) && ~strcmp(name, 'median')
      cells{r, c + 1} = '';
    elseif strcmp(name, 'median')
      if isnan(value) && isnan(rows(r).sd)
        cells{r, c + 1} = '';
      else
        cells{r, c + 1} = sprintf(['%s (%s)'], number(rows(r).format, value), number(rows(r).format, rows(r).sd));
      end
    else
      cells{r, c + 1} = number(rows(r).format, value);
    end
  end
end
end

function s = number(fmt, x)
% As sprintf, with NaN and the infinities written alike in every host.
if isnan(x)
  s = 'NaN';
elseif isinf(x)
  s = 'Inf';
  if x < 0
    s = '-Inf';
  end
else
  s = sprintf(fmt, x);
end
end
