// One solve under a strategy, from a caller's parameters and options: what
// the entries run instead of SolveFromView when asked for a strategy.
//
// plain   SolveFromView itself: today's solve, bit for bit.
// robust  the plain solve of p from zero; when it converges and passes the
//         fixed-point check, its result bit for bit. Otherwise the
//         fallbacks in order (robust.h), until one ends at a fixed point of
//         p itself.
// fast    the accelerated solve of p (fast.h), checked; the plain solve
//         when it does not reach a fixed point.
//
// The result depends on p and the explicit start alone: every solve of the
// route starts from zero, from the start, or from an earlier solve of the
// same route, and each solve gives the same bits on any number of threads.
#pragma once

#include <string>

#include "model/parameter_view.h"
#include "solver/solve.h"
#include "solver/strategies/route.h"

struct StrategyOptions {
    Strategy strategy = Strategy::Plain;
    // The plain strategy's start (opts.InitialGuess), or null.
    const ParmView* initial_guess = nullptr;
    std::string initial_guess_name = "InitialGuess";
    // The robust and fast strategies' explicit start: a calibration and its
    // solution (opts.StartFrom.p and .out), or null.
    const ParmView* start_parameters = nullptr;
    const ParmView* start_solution = nullptr;
    std::string start_name = "StartFrom";
};

// The refusals of the options, in the MEX module's words.
constexpr const char* kStrategyRefusal = "opts.Strategy must be 'plain', 'robust' or 'fast'.";
constexpr const char* kGuessNeedsPlain =
    "opts.InitialGuess starts the plain strategy; give the robust and fast strategies a start as "
    "opts.StartFrom = struct('p', p0, 'out', out0).";
constexpr const char* kStartNeedsStrategy =
    "opts.StartFrom is the start of the robust and fast strategies (opts.Strategy); the plain strategy starts "
    "from opts.InitialGuess.";
constexpr const char* kStartShape =
    "opts.StartFrom must be a structure with one element holding p, a parameter structure, and out, its "
    "solution (a runLiquidityVfi result): struct('p', p0, 'out', out0).";

// Whether a solve's result needs no not-converged warning: it converged at
// a fixed point, or it was interrupted.
bool NoWarningNeeded(const Solution& solution, const StrategyReport& report);

// The not-converged warning of a solve: the plain solve's, and for the
// other strategies what they tried.
std::string StrategyWarning(const Solution& solution, const StrategyReport& report);

// SolveFromView's outcomes, and StartRefused: `failure` says what is wrong
// with the start's parameters. The plain solve of a route prints what
// DisplayInterval asks for; the strategy prints one line per further solve
// when the display is on. `report` holds the route.
SolveOutcome SolveWithStrategy(const ParmView& view, int useDevice, int DisplayInterval,
                               const StrategyOptions& options, Solution& solution, StrategyReport& report,
                               std::string& failure);
