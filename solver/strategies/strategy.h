// One solve under a strategy, from a caller's parameters and options: what
// the entries run instead of SolveFromView when asked for a strategy.
//
// plain   SolveFromView itself: today's solve, bit for bit.
// robust  the plain solve of p from zero; when it converges and passes the
//         fixed-point check, its result bit for bit. Otherwise the
//         fallbacks in order (robust.h), until one ends at a fixed point of
//         p itself.
// fast    the plain solve: none of the accelerations measured (an Anderson
//         step between the passes, a start from a coarser debt grid, the
//         portfolio's lighter damping schedules, policy-evaluation steps
//         between the passes) reached the plain solve's
//         fixed point in fewer passes; see docs/performance.md.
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
    // The plain and fast strategies' start (opts.InitialGuess), or null.
    const ParmView* initial_guess = nullptr;
    std::string initial_guess_name = "InitialGuess";
    // The robust strategy's explicit start: a calibration and its solution
    // (opts.StartFrom.p and .out), or null.
    const ParmView* start_parameters = nullptr;
    const ParmView* start_solution = nullptr;
    std::string start_name = "StartFrom";
};

// Whether a strategy's result counts as converged: for the plain (and fast)
// strategy the loop's own test on its last pass; for the robust strategy
// that the result passed the fixed-point check (fixed_point.h).
bool ResultConverged(const Solution& solution);

// SolveFromView's outcomes, and StartRefused: `failure` says what is wrong
// with the start. The plain solve of a route prints what DisplayInterval
// asks for; the strategy prints one line per further solve when the display
// is on. solution.report holds the route.
SolveOutcome SolveWithStrategy(const ParmView& view, int useDevice, int DisplayInterval,
                               const StrategyOptions& options, Solution& solution, std::string& failure);
