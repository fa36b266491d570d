// What every entry of the solve tells its caller besides the result: the
// refusal of each outcome of a solve, the warning of a result that is no
// fixed point, and the refusals of its options. The MEX module and the
// Python package raise these; neither holds the texts.
#pragma once

#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "model/refusal.h"
#include "solver/solve.h"
#include "solver/strategies/strategy.h"

// No refusal for Solved; ReadParms, InitialGuess (the reason in `failure`),
// StartFrom (`failure`), SolveModel (`failure`, or "Error in SolveModel."
// when the driver printed why) and Interrupted (at `iteration`) for the
// others.
Refusal SolveRefusal(SolveOutcome outcome, const std::string& failure, int iteration);

// The NotConverged warning of a result, or empty: for the plain and fast
// strategies when it stopped at the iteration limit; for the robust one
// when the result is no fixed point (and was not interrupted), with what it
// tried.
std::string SolveWarning(const Solution& solution);

// The names of the options a caller may give, in the order messages list them.
extern const std::vector<const char*> kSolveOptionNames;

// UnknownOption: an option that is none of kSolveOptionNames, with the nearest.
Refusal UnknownSolveOption(const UnknownField& option);

// InitialGuess: the guess `name` is no `structure` ("a structure with one
// element", "a mapping") at all.
Refusal GuessNotStructure(const std::string& name, const char* structure);

// How a host's messages name the strategy options.
struct StrategyOptionNames {
    std::string strategy;    // "opts.Strategy", "strategy"
    std::string guess;       // "opts.InitialGuess", "initial_guess"
    std::string start;       // "opts.StartFrom", "start"
    std::string start_form;  // how a start is written: "opts.StartFrom = struct('p', p0, 'out', out0)"
};

// The strategy of `name` into `strategy`; Strategy: "<strategy> must be
// 'plain', 'robust' or 'fast'." for any other name.
Refusal ReadStrategy(const std::string& name, const StrategyOptionNames& names, Strategy& strategy);

// The options that do not go together: an initial guess with the robust
// strategy (InitialGuess), a start with another (StartFrom).
Refusal StrategyOptionsRefusal(const StrategyOptions& options, const StrategyOptionNames& names);

// StartFrom: the start is not a calibration and its solution in the host's form.
Refusal StartNotPair(const StrategyOptionNames& names);
