function t = liquidityMomentsTable(varargin)
%LIQUIDITYMOMENTSTABLE The rows of a paper's moments table, model next to data.
%   T = LIQUIDITYMOMENTSTABLE(A, B, ...) takes, in any order and each at
%   most once, the exact moments (liquidityMoments(p, out)), the moments of
%   simulated paths (liquidityMoments(p, out, sim[, opts])), a spread
%   decomposition (liquiditySpreadDecomposition) and a structure of data
%   moments; empty arguments are skipped. A structure is told by its fields:
%   moments by source, a decomposition by total_bp, anything else is data.
%
%   Output T, a structure with
%     rows     a structure array with one element per row of the table, the
%              fields key (the name a data structure uses), label, format
%              (the sprintf format of its values), exact, simulated, se,
%              median, sd (across samples), data and difference (model -
%              data: the simulated value where there is one, else the exact
%              one), all in the units of the label (percent where it says
%              so), NaN where the table has no entry
%     title    the table's title
%     notes    a cell array of lines that say what the columns rest on
%
%   Rows: the moments of liquidityMoments (exact and simulated, pooled over
%   all periods and unfiltered), then with simulated paths their moments of
%   samples (keys cycle_<name> for the fields of mom.samples.mean: the
%   mean across samples as the simulated value with its standard error,
%   and the median and sd across samples), then with a decomposition its
%   four parts (keys default_bp, risk_premium_bp, liquidity_bp, total_bp).
%   Data keys are the rows' keys, in the units of the moments (fractions,
%   basis points); unknown keys give the error
%   liquidityMomentsTable:UnknownData.
%
%   Example:
%       t = liquidityMomentsTable(exact, mc, struct('spread_mean_bp', 815), d);
%       printLiquidityMoments(t);
%       exportLiquidityMoments(t, 'moments.tex');
%
%   See also PRINTLIQUIDITYMOMENTS, EXPORTLIQUIDITYMOMENTS, LIQUIDITYMOMENTS.

exact = [];
simulated = [];
decomposition = [];
data = struct();
for k = 1:numel(varargin)
  a = varargin{k};
  if isempty(a)
    continue;
  elseif isfield(a, 'source') && strcmp(a.source, 'paths')
    simulated = a;
  elseif isfield(a, 'source')
    exact = a;
  elseif isfield(a, 'total_bp')
    decomposition = a;
  else
    data = a;
  end
end

pooled = {'defaults_per_year',        'Defaults per year, all periods (%)',          100, '%.2f';
          'defaults_per_year_access', 'Defaults per year of market access (%)',      100, '%.2f';
          'share_default',            'Share of periods in default (%)',             100, '%.2f';
          'default_spell_years',      'Mean default spell (years)',                  1,   '%.2f';
          'mean_debt_output',         'Debt / annual output, face value (%)',        100, '%.2f';
          'mean_debt_output_market',  'Debt / annual output, market value (%)',      100, '%.2f';
          'spread_mean_bp',           'Mean spread (bp)',                            1,   '%.1f';
          'spread_std_bp',            'Std. dev. of spread (bp)',                    1,   '%.1f';
          'consumption_vol_rel',      'Std(log c) / std(log y)',                     1,   '%.3f';
          'corr_spread_output',       'Corr(spread, log y)',                         1,   '%.3f';
          'corr_tb_output',           'Corr(tb/y, log y)',                           1,   '%.3f';
          'liquidity_discount',       'Mean liquidity discount 1 - qL/qH (%)',       100, '%.3f'};
cycle = {'sd_y',               'Std(log y), cycle (%)',                        100, '%.2f';
         'sd_c_over_sd_y',     'Std(log c) / std(log y), cycle',               1,   '%.3f';
         'sd_tb',              'Std(tb/y), cycle (%)',                         100, '%.2f';
         'corr_c_y',           'Corr(log c, log y), cycle',                    1,   '%.3f';
         'corr_tb_y',          'Corr(tb/y, log y), cycle',                     1,   '%.3f';
         'corr_spread_y',      'Corr(spread, log y), cycle',                   1,   '%.3f';
         'corr_spread_tb',     'Corr(spread, tb/y), cycle',                    1,   '%.3f';
         'spread_mean_bp',     'Mean spread, samples (bp)',                    1,   '%.1f';
         'spread_sd_bp',       'Std(spread), cycle (bp)',                      1,   '%.1f';
         'debt_output',        'Debt / annual output, face, samples (%)',      100, '%.2f';
         'debt_output_market', 'Debt / annual output, market, samples (%)',    100, '%.2f'};
parts = {'default_bp',      'Spread: default risk (bp)',                       1,   '%.1f';
         'risk_premium_bp', 'Spread: risk premium (bp)',                       1,   '%.1f';
         'liquidity_bp',    'Spread: illiquidity (bp)',                        1,   '%.1f';
         'total_bp',        'Spread: sum of the parts (bp)',                   1,   '%.1f'};

rows = struct('key', {}, 'label', {}, 'format', {}, 'exact', {}, 'simulated', {}, 'se', {}, ...
              'median', {}, 'sd', {}, 'data', {}, 'difference', {});
for k = 1:size(pooled, 1)
  [name, label, scale, fmt] = pooled{k, :};
  r = row(name, label, fmt);
  if ~isempty(exact)
    r.exact = scale * exact.(name);
  end
  if ~isempty(simulated)
    r.simulated = scale * simulated.(name);
    r.se = scale * simulated.se.(name);
  end
  rows(end + 1) = r; %#ok<AGROW>
end
if ~isempty(simulated)
  s = simulated.samples;
  for k = 1:size(cycle, 1)
    [name, label, scale, fmt] = cycle{k, :};
    r = row(['cycle_' name], label, fmt);
    r.simulated = scale * s.mean.(name);
    r.se = scale * s.se.(name);
    r.median = scale * s.median.(name);
    r.sd = scale * s.sd.(name);
    rows(end + 1) = r; %#ok<AGROW>
  end
end
if ~isempty(decomposition)
  for k = 1:size(parts, 1)
    [name, label, scale, fmt] = parts{k, :};
    r = row(name, label, fmt);
    r.exact = scale * decomposition.(name);
    rows(end + 1) = r; %#ok<AGROW>
  end
end

% The data column, in the units of the rows.
keys = {rows.key};
scales = [cell2mat(pooled(:, 3)); cell2mat(cycle(:, 3)); cell2mat(parts(:, 3))];
allKeys = [pooled(:, 1); strcat('cycle_', cycle(:, 1)); parts(:, 1)];
for name = fieldnames(data)'
  at = find(strcmp(allKeys, name{1}), 1);
  if isempty(at)
    error('liquidityMomentsTable:UnknownData', 'no row of the table has the key %s', name{1});
  end
  r = find(strcmp(keys, name{1}), 1);
  if ~isempty(r)
    rows(r).data = scales(at) * data.(name{1});
  end
end
for k = 1:numel(rows)
  model = rows(k).simulated;
  if isnan(model)
    model = rows(k).exact;
  end
  rows(k).difference = model - rows(k).data;
end

t.rows = rows;
t.title = 'Moments of the model';
t.notes = {};
if ~isempty(exact)
  t.notes{end + 1} = 'Exact: expectations under the stationary distribution.';
end
if ~isempty(simulated)
  t.notes{end + 1} = sprintf('Simulated: %d periods pooled, with jackknife standard errors across paths.', ...
                             simulated.periods);
  s = simulated.samples;
  if strcmp(s.detrend, 'hp')
    filter = sprintf('HP filter, lambda %g', s.hp_lambda);
  elseif strcmp(s.detrend, 'linear')
    filter = 'linear trends';
  else
    filter = 'no detrending';
  end
  t.notes{end + 1} = sprintf(['Samples: %d samples of %d periods of market access (the first %d periods back ' ...
                              'in the market left out); %s; the mean across samples with its s.e., the ' ...
                              'median and sd.'], s.samples, s.sample_length, s.exclude_after_reentry, filter);
end
if ~isempty(decomposition)
  t.notes{end + 1} = sprintf(['Spread parts: prices with the policy held fixed (the model''s own spread ' ...
                              '%.1f bp).'], decomposition.model_bp);
end
end

function r = row(key, label, fmt)
r = struct('key', key, 'label', label, 'format', fmt, 'exact', NaN, 'simulated', NaN, 'se', NaN, ...
           'median', NaN, 'sd', NaN, 'data', NaN, 'difference', NaN);
end
