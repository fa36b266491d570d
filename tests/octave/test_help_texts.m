function test_help_texts()
% The help users reach with `help NAME`: each module's help file lies beside
% the compiled module on the path and documents its call form, its output
% fields and every identifier it raises; the parameter helps list every key;
% the contents listing of toolbox/ names every module and every file there.
  p = tiny_parameters();
  modules = {
    'runLiquidityVfi',       'out = runLiquidityVfi(p, useDevice, DisplayInterval)'
    'runLiquidityVfi',       '[out, info] = runLiquidityVfi(p, useDevice, DisplayInterval, opts)'
    'inspectLiquidityGrids', 's = inspectLiquidityGrids(p)'
    'inspectLegacyInputs',   'inspectLegacyInputs(p)'
    'liquidityPolicy',       'pol = liquidityPolicy(p, out)'
    'liquidityDistribution', 'dist = liquidityDistribution(p, out)'
    'liquidityMoments', 'mom = liquidityMoments(p, out)'
    'liquidityMoments', 'mom = liquidityMoments(p, out, sim)'
    'liquidityMoments', 'mom = liquidityMoments(p, out, sim, opts)'
    'simulateLiquidityModel', 'sim = simulateLiquidityModel(p, out, opts)'
    'liquidityEventStudy', 'ev = liquidityEventStudy(p, out, sim, window)'
    'liquiditySpreadDecomposition', 'd = liquiditySpreadDecomposition(p, out)'
    'estimateLiquidityModel', 'est = estimateLiquidityModel(p, keys, bounds, targets)'
    'estimateLiquidityModel', 'est = estimateLiquidityModel(p, keys, bounds, targets, opts)'
  };
  % The build's own list of modules (modules/modules.cmake): each has a
  % usage line here.
  built = liq_module_list();
  missing = setdiff(built, modules(:, 1));
  assert(isempty(missing), 'no usage line checked for %s', strjoin(missing, ', '));
  assert(isempty(setdiff(modules(:, 1), built)), 'modules not built: %s', strjoin(setdiff(modules(:, 1), built), ', '));
  for k = 1:rows(modules)
    [name, usage] = modules{k, :};
    txt = help_text(name);
    assert(!isempty(regexpi(txt, ['^\s*' regexptranslate('escape', usage)], 'once', 'lineanchors')), ...
           '%s: the help has no usage line "%s"', name, usage);
    assert(isempty(strfind(txt, 'not documented')), '%s: %s', name, txt);

    % The help file is the build's copy next to the module, its first line
    % is the summary line, and it holds nothing but comments, so it can
    % never shadow the compiled module.
    [folder, ~, ext] = fileparts(which(name));
    assert(!strcmp(ext, '.m'), '%s resolves to its help file %s', name, which(name));
    lines = help_file_lines(fullfile(folder, [name '.m']));
    assert(strncmp(lines{1}, ['%' upper(name) ' '], numel(name) + 2), '%s: summary line "%s"', name, lines{1});
    code = lines(!cellfun(@isempty, strtrim(lines)) & !strncmp(lines, '%', 1));
    assert(isempty(code), '%s.m holds code: %s', name, strjoin(code, ' | '));
  end

  % Every output field, as its module returns it, has a row in the help's
  % output table (a row starts with the field, or with a list of fields).
  evalc('[out, info] = runLiquidityVfi(p, 0, 0);');
  evalc('s = inspectLiquidityGrids(p);');
  warning('off', 'all');
  pol = liquidityPolicy(p, out);
  dist = liquidityDistribution(p, out);
  sim = simulateLiquidityModel(p, out, struct('periods', 2, 'paths', 2));
  mom = liquidityMoments(p, out, sim);
  ev = liquidityEventStudy(p, out, sim, 1);
  d = liquiditySpreadDecomposition(p, out);
  evalc(['est = estimateLiquidityModel(p, {''holding_cost''}, [0.001 0.004], struct(''liquidity_discount'', 0.003), ' ...
         'struct(''Display'', 0, ''MaxEvaluations'', 2));']);
  warning('on', 'all');
  fields = {'runLiquidityVfi', [fieldnames(out); fieldnames(info)]; 'inspectLiquidityGrids', fieldnames(s);
            'liquidityPolicy', fieldnames(pol); 'liquidityDistribution', fieldnames(dist);
            'simulateLiquidityModel', fieldnames(sim);
            'liquidityMoments', [fieldnames(mom); fieldnames(mom.samples); fieldnames(mom.samples.mean)];
            'liquidityEventStudy', [fieldnames(ev); fieldnames(ev.output)];
            'liquiditySpreadDecomposition', [fieldnames(d); fieldnames(d.state); fieldnames(d.qH)];
            'estimateLiquidityModel', fieldnames(est)};
  for k = 1:rows(fields)
    txt = help_text(fields{k, 1});
    for f = fields{k, 2}'
      assert(!isempty(regexp(txt, ['^\s+(\w+, )*' f{1} '\>'], 'once', 'lineanchors')), ...
             '%s: output field %s is not documented', fields{k, 1}, f{1});
    end
  end

  % Every identifier the modules raise, taken from the calls themselves, is
  % named in the module's help.
  q = legacy_parameters();
  calls = {
    'runLiquidityVfi',       @() runLiquidityVfi(p, 0),                 1
    'runLiquidityVfi',       @() runLiquidityVfi(p, 0, 0),              0
    'runLiquidityVfi',       @() runLiquidityVfi('p', 0, 0),            1
    'runLiquidityVfi',       @() runLiquidityVfi(p, int32(0), 0),       1
    'runLiquidityVfi',       @() runLiquidityVfi(rmfield(p, 'r'), 0, 0), 1
    'runLiquidityVfi',       @() runLiquidityVfi(p, 5, 0),              1
    'runLiquidityVfi',       @() runLiquidityVfi(p, 0, 0, struct('x', 1)), 1
    'runLiquidityVfi',       @() runLiquidityVfi(p, 0, 0, struct('InitialGuess', 1)), 1
    'inspectLiquidityGrids', @() inspectLiquidityGrids(),               1
    'inspectLiquidityGrids', @() inspectLiquidityGrids(p),              0
    'inspectLiquidityGrids', @() inspectLiquidityGrids(1),              1
    'inspectLegacyInputs',   @() inspectLegacyInputs(q, q),             0
    'inspectLegacyInputs',   @() inspectLegacyInputs('q'),              0
    'liquidityPolicy',       @() liquidityPolicy(p),                    1
    'liquidityPolicy',       @() liquidityPolicy(p, out, 1),            1
    'liquidityPolicy',       @() liquidityPolicy(p, 1),                 1
    'liquidityPolicy',       @() liquidityPolicy(rmfield(p, 'r'), out), 1
    'liquidityPolicy',       @() liquidityPolicy(p, rmfield(out, 'CVD')), 1
    'liquidityDistribution', @() liquidityDistribution(p),              1
    'liquidityDistribution', @() liquidityDistribution(p, 1),           1
    'liquidityDistribution', @() liquidityDistribution(rmfield(p, 'r'), out), 1
    'liquidityDistribution', @() liquidityDistribution(p, rmfield(out, 'CVD')), 1
    'simulateLiquidityModel', @() simulateLiquidityModel(p),            1
    'simulateLiquidityModel', @() simulateLiquidityModel(p, out, 1),    1
    'simulateLiquidityModel', @() simulateLiquidityModel(rmfield(p, 'r'), out), 1
    'simulateLiquidityModel', @() simulateLiquidityModel(p, rmfield(out, 'CVD')), 1
    'simulateLiquidityModel', @() simulateLiquidityModel(p, out, struct('paths', 0)), 1
    'liquidityMoments', @() liquidityMoments(p),          1
    'liquidityMoments', @() liquidityMoments(p, 1),       1
    'liquidityMoments', @() liquidityMoments(rmfield(p, 'r'), out), 1
    'liquidityMoments', @() liquidityMoments(p, rmfield(out, 'CVD')), 1
    'liquidityMoments', @() liquidityMoments(p, out, rmfield(sim, 'qL')), 1
    'liquidityMoments', @() liquidityMoments(p, out, sim, struct('detrend', 'bk')), 1
    'liquidityMoments', @() liquidityMoments(p, out, sim, 1), 1
    'liquidityEventStudy', @() liquidityEventStudy(p, out, sim),     1
    'liquidityEventStudy', @() liquidityEventStudy(p, out, 1, 2),    1
    'liquidityEventStudy', @() liquidityEventStudy(p, out, sim, -1), 1
    'liquidityEventStudy', @() liquidityEventStudy(rmfield(p, 'r'), out, sim, 2), 1
    'liquidityEventStudy', @() liquidityEventStudy(p, rmfield(out, 'CVD'), sim, 2), 1
    'liquidityEventStudy', @() liquidityEventStudy(p, out, rmfield(sim, 'qL'), 2), 1
    'liquiditySpreadDecomposition', @() liquiditySpreadDecomposition(p), 1
    'liquiditySpreadDecomposition', @() liquiditySpreadDecomposition(p, 1), 1
    'liquiditySpreadDecomposition', @() liquiditySpreadDecomposition(rmfield(p, 'r'), out), 1
    'liquiditySpreadDecomposition', @() liquiditySpreadDecomposition(p, rmfield(out, 'CVD')), 1
    'estimateLiquidityModel', @() estimateLiquidityModel(p, {'beta'}, [0.9 0.99]), 1
    'estimateLiquidityModel', @() estimateLiquidityModel(p, {'bta'}, [0.9 0.99], struct('spread_mean_bp', 7)), 1
    'estimateLiquidityModel', @() estimateLiquidityModel(p, {'beta'}, [0.99 0.9], struct('spread_mean_bp', 7)), 1
    'estimateLiquidityModel', @() estimateLiquidityModel(p, {'beta'}, [0.9 0.99], struct('x', 7)), 1
    'estimateLiquidityModel', @() estimateLiquidityModel(p, {'beta'}, [0.9 0.99], struct('spread_mean_bp', 7), struct('Y', 1)), 1
  };
  for k = 1:rows(calls)
    [name, call, nout] = calls{k, :};
    id = raised_identifier(call, nout);
    assert(!isempty(id), 'call %d of %s raised no error', k, name);
    assert(!isempty(strfind(help_text(name), id)), '%s: the help does not name %s', name, id);
  end

  % Parameter helps. The current form: every key of the parameter table has
  % its own entry, a line that starts with the key and goes on with its
  % meaning. The older form: its own keys likewise; the keys it shares are
  % named and explained in the help of the current form.
  txt = help_text('baseline_parameters');
  baseline_keys = liq_parameter_keys();
  for key = baseline_keys'
    assert(has_entry(txt, key{1}), 'help baseline_parameters has no entry for %s', key{1});
  end
  txt = help_text('legacy_parameters');
  for key = fieldnames(q)'
    if any(strcmp(key{1}, baseline_keys))
      assert(!isempty(regexp(txt, ['\<' key{1} '\>'], 'once')), 'help legacy_parameters does not name %s', key{1});
    else
      assert(has_entry(txt, key{1}), 'help legacy_parameters has no entry for %s', key{1});
    end
  end

  % The contents listing: one line per module and per file of toolbox/,
  % with the summary line of that file's own help.
  txt = help_text('toolbox');
  folder = fileparts(which('baseline_parameters'));
  files = {dir(fullfile(folder, '*.m')).name};
  files = files(!strcmp(files, 'Contents.m'));
  names = [modules(:, 1)', regexprep(files, '\.m$', '')];
  assert(numel(names) > 3);
  for name = names
    entry = regexp(txt, ['^\s+' name{1} '\s+- (.*?)\s*$'], 'tokens', 'once', 'lineanchors');
    assert(!isempty(entry), 'help toolbox does not list %s', name{1});
    summary = regexprep(first_comment_line(name{1}), '^%\S+\s+', '');
    assert(strcmp(entry{1}, summary), 'help toolbox lists %s as "%s", its help as "%s"', name{1}, entry{1}, summary);
  end
end

% A small calibration that solves in a moment.
function p = tiny_parameters()
  p = baseline_parameters();
  p.gridsize_tfp = 3;
  p.gridsize_mpr = 2;
  p.gridsize_b = 4;
  p.maxiters = 0;
end

function txt = help_text(name)
  try
    txt = evalc(['help ' name]);
  catch err
    error('test:help', 'help %s failed: %s', name, err.message);
  end
end

function lines = help_file_lines(file)
  assert(exist(file, 'file') == 2, 'no help file %s', file);
  lines = strsplit(fileread(file), "\n");
  if isempty(lines{end})
    lines(end) = [];
  end
end

% The summary line: the first comment line of the help file, or of the
% function in toolbox/.
function line = first_comment_line(name)
  [folder, file] = fileparts(which(name));
  lines = help_file_lines(fullfile(folder, [file '.m']));
  line = lines{find(strncmp(lines, '%', 1), 1)};
end

function found = has_entry(txt, key)
  found = !isempty(regexp(txt, ['^\s+' key '\s+\S'], 'once', 'lineanchors'));
end

% The identifier of the error that CALL raises with NOUT outputs requested,
% or '' when it raises none. The console output is swallowed.
function id = raised_identifier(call, nout)
  id = '';
  try
    if nout
      evalc('unused = call();');
    else
      evalc('call();');
    end
  catch err
    id = err.identifier;
  end
end
