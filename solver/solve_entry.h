// What every entry of the solve tells its caller besides the result: the
// refusal of each outcome of SolveFromView, the warning of a solve that
// stopped at the iteration limit, and the refusals of its options. The MEX
// module and the Python package raise these; neither holds the texts.
#pragma once

#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "model/refusal.h"
#include "solver/solve.h"

// No refusal for Solved; ReadParms, InitialGuess (the reason in `failure`),
// SolveModel (`failure`, or "Error in SolveModel." when the driver printed
// why) and Interrupted (at `iteration`) for the others.
Refusal SolveRefusal(SolveOutcome outcome, const std::string& failure, int iteration);

// The NotConverged warning of a solution that stopped at the iteration
// limit, or empty.
std::string SolveWarning(const Solution& solution);

// The names of the options a caller may give, in the order messages list them.
extern const std::vector<const char*> kSolveOptionNames;

// UnknownOption: an option that is none of kSolveOptionNames, with the nearest.
Refusal UnknownSolveOption(const UnknownField& option);

// InitialGuess: the guess `name` is no `structure` ("a structure with one
// element", "a mapping") at all.
Refusal GuessNotStructure(const std::string& name, const char* structure);
