// The options of simulated paths as a caller gives them, whatever the host,
// and the rules that turn them into PathOptions: the MEX module and the
// Python binding each build the list from their own values.
#pragma once

#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/refusal.h"
#include "solver/option_reader.h"
#include "solver/simulate.h"

// The options, in the order they are read.
extern const std::vector<const char*> kPathOptionNames;

// Reads `given` (options absent from it take their defaults) into `o` and
// `device`. Returns 0, or 1 with `message` set: the refusal of the first
// option, in reading order, that is unusable or out of its range.
int ReadPathOptions(const std::vector<PathOption>& given, const Parms& parms, PathOptions& o, int& device,
                    std::string& message);

// ReadPathOptions as the entries report it: BadOption with the message.
Refusal ReadSimulateOptions(const std::vector<PathOption>& given, const Parms& parms, PathOptions& o, int& device);

// The refusals (PathOption::refusal) of the hosts' own checks of a value: it
// is no real, non-empty number or logical array; it has several elements of
// a class other than double or logical (the MEX hosts take one element of
// any numeric class).
std::string OptionNotReal(const std::string& name);
std::string OptionNotDoubleOrLogical(const std::string& name);

// The UnknownOption warning of an option that is none of kPathOptionNames.
std::string UnknownPathOption(const std::string& name);
