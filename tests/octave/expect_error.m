function expect_error(f, identifier, message)
% EXPECT_ERROR  Fail unless calling F (with one output) raises an error with IDENTIFIER (and MESSAGE, when given).
  try
    unused = f();  %#ok<NASGU> one output, as a caller that assigns the result
  catch err
    assert(strcmp(err.identifier, identifier), ...
           'expected error %s, got %s: %s', identifier, err.identifier, err.message);
    if nargin > 2
      % Octave puts "<module>: " before the text a MEX module raises.
      actual = strtrim(err.message);
      expected = strtrim(message);
      prefixed = [strtok(identifier, ':') ': ' expected];
      assert(strcmp(actual, expected) || strcmp(actual, prefixed), ...
             'expected message "%s", got "%s"', expected, actual);
    end
    return;
  end
  error('expect_error:none', 'expected error %s, but the call succeeded', identifier);
end
