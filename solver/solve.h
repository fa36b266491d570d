// One solve of the model from a caller's parameters: what every entry (the
// MEX module, the Python binding) runs between checking its call and packing
// the result, so that none of them holds a copy of these rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/parameter_view.h"
#include "model/solution_view.h"
#include "solver/convergence.h"
#include "solver/pass_hook.h"
#include "solver/strategies/route.h"

// A caller's device and display arguments, truncated toward zero. An ordinal
// that cannot be represented selects no device (NaN becomes -1, other values
// saturate, and the driver refuses them as absent devices); an interval that
// cannot be represented switches display off.
int DeviceOrdinal(double value);
int DisplayIntervalOf(double value);

// The record read, with its grids and transition matrices, and what the
// driver returned: nine arrays of n = nb * ny * nmpr states, the iteration
// count and the seven errors of the last pass, how the loop went, and the
// solves a strategy ran to reach it (solver/strategies/strategy.h).
struct Solution {
    Parms parms;
    std::vector<double> CVD, CVND, qH_ND, qL_ND, qH_D, qL_D, defprob, defthresh;
    std::vector<int32_t> idx_bchoice;
    int iter = 0;
    double err_qH_ND = 0, err_qL_ND = 0, err_qH_D = 0, err_qL_D = 0, err_defprob = 0, err_CVD = 0, err_CVND = 0;
    ConvergenceInfo info;
    StrategyReport report;
};

// The fields an initial guess must hold, as messages list them.
extern const char* const kInitialGuessFields;

// The view the analyses read (model/solution_view.h) of a solve's own
// result: it points into `solution`, which must outlive it.
SolutionView ViewOfSolution(const Solution& solution);

// What a caller may ask for besides the parameters.
struct SolveOptions {
    // A structure with the seven iterated arrays CVD, CVND, qH_ND, qL_ND,
    // qH_D, qL_D and defprob (a previous result, whose other fields are
    // ignored) to start from instead of zeros; null for the zero start.
    const ParmView* initial_guess = nullptr;
    // How messages name that structure ("opts.InitialGuess").
    std::string initial_guess_name = "InitialGuess";
    // A strategy's actions between the passes (solver/strategies/); null for
    // the plain solve.
    const PassHook* hook = nullptr;
    // No verdict of the checks and no device line: a strategy's later solves
    // of derived calibrations, whose console would repeat the first's.
    bool quiet = false;
};

// StartRefused: a strategy's explicit start is unusable (solver/strategies/).
enum class SolveOutcome { Solved, ReadFailed, GuessRefused, SolveFailed, Interrupted, StartRefused };

// Whether `guess` fits the grid of `parms` with finite values, as
// SolveFromView checks an initial guess: 0, or 1 with the reason in `why`
// (naming the guess `name`).
int CheckGuess(const ParmView& guess, const std::string& name, const Parms& parms, std::string& why);

// Reads `view` with the solver's grid limits, checks the initial guess
// against its grid, and solves. ReadFailed: the reader has printed why.
// GuessRefused: `failure` says what is wrong with the guess; nothing was
// allocated. SolveFailed: the driver has printed why, and `failure` is empty,
// or it holds the message of a failed device reduction. Interrupted: the user
// asked to stop (platform/interrupt.h); solution.iter is the pass reached,
// and the request is still open for the entry to report and clear. Every
// device and host buffer is released whichever way it ends.
SolveOutcome SolveFromView(const ParmView& view, int useDevice, int DisplayInterval, Solution& solution,
                           std::string& failure, const SolveOptions& options = SolveOptions());
