function expect_error(f, identifier, message)
% EXPECT_ERROR  Fail unless calling F (with one output) raises an error with IDENTIFIER (and MESSAGE, when given).
  try
    unused = f();  %#ok<NASGU> one output, as a caller that assigns the result
  catch err
    assert(strcmp(err.identifier, identifier), ...
           'expected error %s, got %s: %s', identifier, err.identifier, err.message);
    if nargin > 2
      assert(strcmp(strtrim(err.message), strtrim(message)), ...
             'expected message "%s", got "%s"', message, err.message);
    end
    return;
  end
  error('expect_error:none', 'expected error %s, but the call succeeded', identifier);
end
