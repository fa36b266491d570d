function test_inspect_legacy_inputs()
% End-to-end checks of inspectLegacyInputs under Octave: the report of the
% example structure, the call errors, and the failure messages.
  p = legacy_parameters();
  keys = fieldnames(p);
  assert(numel(keys) == 46);

  txt = evalc('inspectLegacyInputs(p)');
  lines = strsplit(txt(1:end-1), "\n");
  assert(numel(lines) == 48, 'report has %d lines', numel(lines));
  assert(strcmp(lines{1}, 'Parameters:'));
  for expected = {'rH: 0.01', 'rL: 0.012', 'tfp_lb: -0.256579', 'tfp_ub: 0.256579', 'd_b: 0', 'd_yb: 0', ...
                  'gridsize_tfp: 21', 'gridsize_b: 100', 'UpdateRegimeIter[0]: 200', 'UpdateWeightOldDefProb[1]: 0.8'}
    assert(any(strcmp(lines, expected{1})), expected{1});
  end
  % Read but not reported.
  for hidden = {'clb', 'prob_liqshock', 'recovery_bmax'}
    assert(!any(strncmp(lines, [hidden{1} ':'], numel(hidden{1}) + 1)), hidden{1});
  end

  % Asking for an output is not refused: the report is printed, no output set.
  txt2 = evalc('try, x = inspectLegacyInputs(p); catch, end');
  assert(strcmp(txt2, txt));
  assert(!exist('x', 'var'));

  expect_error(@() inspectLegacyInputs(), 'legacyProbe:nrhs', 'Should have exactly 1 input');
  expect_error(@() inspectLegacyInputs(p, p), 'legacyProbe:nrhs', 'Should have exactly 1 input');
  expect_error(@() inspectLegacyInputs('p'), 'legacyProbe:InputNotStruc', 'Input must be a structure.');

  for k = 1:numel(keys)
    expect_read_failure(rmfield(p, keys{k}), ["Unable to read parameter " keys{k} "\n"]);
  end
  % The current form: every key the older form lacks gets a warning naming
  % the nearest key of the older form; switched off, only the reader speaks.
  [~, n_before] = lastwarn('');
  txt = evalc('inspectLegacyInputs(baseline_parameters())');
  [msg, id] = lastwarn();
  assert(strcmp(id, 'legacyProbe:UnknownParameter'), id);
  assert(!isempty(strfind(txt, 'Unknown parameter r is ignored; did you mean rH?')), txt);
  warning('off', 'legacyProbe:UnknownParameter');
  expect_read_failure(baseline_parameters(), "Unable to read parameter d_b\n");
  warning('on', 'legacyProbe:UnknownParameter');
  q = p; q.tfp_lb = 0;
  expect_read_failure(q, "Tauchen: check input parameters.\n");
  q = p; q.d_yb = sparse(1);
  expect_read_failure(q, "Unable to read parameter d_yb: expected a real double scalar, got sparse double.\n");
  q = p; q.gridsize_tfp = -1;
  expect_read_failure(q, "Unable to read parameter gridsize_tfp: the grid size must be at least 1.\n");
end

function expect_error(f, id, text)
  try
    f();
  catch err
    assert(strcmp(err.identifier, id), 'expected %s, got "%s"', id, err.identifier);
    assert(endsWith(err.message, text), 'message "%s"', err.message);
    return;
  end
  error('test:noError', 'expected the error %s', id);
end

function expect_read_failure(q, message)
  txt = evalc('inspectLegacyInputs(q)');
  assert(strcmp(txt, [message "Error reading parameters.\n"]), 'console "%s"', txt);
end
