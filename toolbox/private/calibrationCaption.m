function text = calibrationCaption(p)
% CALIBRATIONCAPTION  One line that names the calibration of P: the keys of
%   baseline_parameters whose values P changes, with their values, in the
%   baseline's order ('Calibration: the baseline' when there are none). The
%   line is cut after about 190 characters, saying how many keys are left.
base = baseline_parameters();
keys = fieldnames(base);
changed = {};
for k = 1:numel(keys)
  key = keys{k};
  if isfield(p, key) && ~isequal(double(p.(key)), double(base.(key)))
    changed{end + 1} = sprintf('%s = %s', key, valueText(p.(key))); %#ok<AGROW>
  end
end
if isempty(changed)
  text = 'Calibration: the baseline';
  return;
end
text = 'Calibration: the baseline with';
for k = 1:numel(changed)
  rest = numel(changed) - k;
  if k > 1 && numel(text) + numel(changed{k}) > 190 - 20 * (rest > 0)
    text = sprintf('%s and %d more keys', text, rest + 1);
    return;
  end
  if k > 1
    text = [text ','];
  end
  text = [text ' ' changed{k}];
end
end

function s = valueText(v)
v = double(v);
if isscalar(v)
  s = sprintf('%g', v);
else
  s = ['[' strtrim(sprintf('%g ', v)) ']'];
end
end
