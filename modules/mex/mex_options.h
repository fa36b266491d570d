// An options structure of a MEX entry as the list of options the core's
// readers take (solver/option_reader.h).
#pragma once

#include <vector>

#include "mex.h"
#include "solver/option_reader.h"

// The options of `opts` (a structure with one element, or null for none)
// named in `names`, in that order; every other field gives the warning
// "<module>:UnknownOption" and is ignored. A character row becomes a text
// option, a real numeric or logical array a numeric one; any other value is
// given with its refusal, for the reader to report.
std::vector<PathOption> ReadMexOptions(const char* module, const mxArray* opts, const std::vector<const char*>& names);
