// The options of simulated paths as a caller gives them, whatever the host,
// and the rules that turn them into PathOptions: the MEX module and the
// Python binding each build the list from their own values.
#pragma once

#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "solver/option_reader.h"
#include "solver/simulate.h"

// The options, in the order they are read.
extern const std::vector<const char*> kPathOptionNames;

// Reads `given` (options absent from it take their defaults) into `o` and
// `device`. Returns 0, or 1 with `message` set: the refusal of the first
// option, in reading order, that is unusable or out of its range.
int ReadPathOptions(const std::vector<PathOption>& given, const Parms& parms, PathOptions& o, int& device,
                    std::string& message);
