function text = printLiquidityMoments(mom, data)
%PRINTLIQUIDITYMOMENTS Print the moments of a solved model as a paper's table.
%   PRINTLIQUIDITYMOMENTS(MOM) prints the moments MOM of liquidityMoments in
%   one model column: exact moments as they are, moments from paths with
%   their standard errors in parentheses.
%   PRINTLIQUIDITYMOMENTS(MOM, DATA) adds a data column first: DATA is a
%   structure with any of the field names of MOM, in the units of MOM
%   (shares and ratios as fractions, spreads in basis points); moments it
%   lacks are left blank.
%   TEXT = PRINTLIQUIDITYMOMENTS(...) returns the table as a string instead
%   of printing it.
%
%   Shares, frequencies, debt to output and the liquidity discount are
%   shown in percent.
%
%   Example:
%       mom = liquidityMoments(p, out);
%       printLiquidityMoments(mom, struct('defaults_per_year', 0.03, 'spread_mean_bp', 815));
%
%   See also LIQUIDITYMOMENTS.

if nargin < 2
  data = struct();
end
table_rows = {'defaults_per_year',   'Defaults per year (%)',                  100, '%.2f';
        'share_default',       'Share of periods in default (%)',         100, '%.2f';
        'default_spell_years', 'Mean default spell (years)',              1,   '%.2f';
        'mean_debt_output',    'Mean debt / annual output (%)',           100, '%.2f';
        'spread_mean_bp',      'Mean spread (bp)',                        1,   '%.1f';
        'spread_std_bp',       'Std. dev. of spread (bp)',                1,   '%.1f';
        'consumption_vol_rel', 'Std(log c) / std(log y)',                 1,   '%.3f';
        'corr_spread_output',  'Corr(spread, log y)',                     1,   '%.3f';
        'corr_tb_output',      'Corr(tb/y, log y)',                       1,   '%.3f';
        'liquidity_discount',  'Mean liquidity discount 1 - qL/qH (%)',   100, '%.3f'};
withData = ~isempty(fieldnames(data));
fromPaths = strcmp(mom.source, 'paths');
if fromPaths
  title = sprintf('Moments of the model (%d simulated periods; standard errors in parentheses)', mom.periods);
else
  title = 'Moments of the model (exact, stationary distribution)';
end
lines = {title};
header = sprintf('  %-40s', 'Moment');
if withData
  header = [header sprintf('%12s', 'Data')];
end
lines{end + 1} = [header sprintf('%22s', 'Model')];
for k = 1:size(table_rows, 1)
  [name, label, scale, fmt] = table_rows{k, :};
  line = sprintf('  %-40s', label);
  if withData
    if isfield(data, name)
      line = [line sprintf('%12s', sprintf(fmt, scale * data.(name)))];
    else
      line = [line sprintf('%12s', '')];
    end
  end
  value = sprintf(fmt, scale * mom.(name));
  if fromPaths
    value = sprintf(['%s (' fmt ')'], value, scale * mom.se.(name));
  end
  lines{end + 1} = [line sprintf('%22s', value)];
end
table = sprintf('%s\n', lines{:});
if nargout > 0
  text = table;
else
  fprintf('%s', table);
end
end
