// MEX entry of the solver: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval),
// or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts).
#include <string>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_parameters.h"
#include "platform/interrupt.h"
#include "solver/solve.h"
#include "solver/solve_entry.h"
#include "solver/solve_output.h"
#include "solver/strategies/strategy.h"

namespace {

// Validates the call's arguments, runs the solver and packs its result into MATLAB arrays. Control
// goes from mexFunction into run, which checks the argument counts and types, reads the two
// scalars and the optional options structure, solves, and only then fills the output slots. The
// readers and run share one Failure: a refusal is recorded there and handed up as a nonzero
// return, and mexFunction alone turns it into a MATLAB error.
const char* const kModule = "runLiquidityVfi";
const char* const kUsage =
    "Correct format: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval)\n"
    "            or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts)\n";

// A scalar argument: a real, full double array of exactly one element.
bool is_real_scalar(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfElements(a) == 1; }

// The option names as a caller types them, passed to ReadStrategy, StartNotPair and
// StrategyOptionsRefusal.
const StrategyOptionNames kNames{"opts.Strategy", "opts.InitialGuess", "opts.StartFrom",
                                 "opts.StartFrom = struct('p', p0, 'out', out0)"};

// What read_options keeps: the views point into the caller's arrays.
struct Options {
    StrategyOptions strategy;
    // The pointers in strategy refer to these members, so an Options must stay in place, uncopied,
    // from read_options until the solve has returned.
    ParmView guess, start_p, start_out;
};

// The options (kSolveOptionNames): opts.InitialGuess, a structure with the
// seven iterated arrays; opts.Strategy, a strategy's name; opts.StartFrom, a
// structure with a calibration p and its solution out.
int read_options(const mxArray* opts, Options& o, Failure& failure)
{
    if (!mxIsStruct(opts) || mxGetNumberOfElements(opts) != 1)
        return failure.set(kModule, "InputNotStruc", "Input[3] must be a structure of options with one element.\n");
    // A misspelt option ends the call instead of being ignored; of several unknown fields only the
    // first is reported.
    const std::vector<UnknownField> unknown = UnknownFields(ViewOfStruct(opts), kSolveOptionNames);
    if (!unknown.empty()) return failure.set(kModule, UnknownSolveOption(unknown[0]));
    StrategyOptions& so = o.strategy;
    if (const mxArray* name = mxGetField(opts, 0, "Strategy")) {
        // Longer than any name: read whole, so that a longer one is refused.
        char text[16] = "";
        // mxGetString returns nonzero when the text does not fit: 15 characters and the terminator
        // fill the buffer, so a name of 16 is not taken as its first 15.
        const bool is_text = mxIsChar(name) && mxGetM(name) <= 1 && !mxGetString(name, text, sizeof text);
        if (const Refusal r = ReadStrategy(is_text ? text : "", kNames, so.strategy)) return failure.set(kModule, r);
    }
    if (const mxArray* g = mxGetField(opts, 0, "InitialGuess")) {
        if (!mxIsStruct(g) || mxGetNumberOfElements(g) != 1)
            return failure.set(kModule, GuessNotStructure("opts.InitialGuess", "a structure with one element"));
        o.guess = ViewOfStruct(g);
        so.initial_guess = &o.guess;
    }
    if (const mxArray* start = mxGetField(opts, 0, "StartFrom")) {
        const bool single = mxIsStruct(start) && mxGetNumberOfElements(start) == 1;
        const mxArray* p0 = single ? mxGetField(start, 0, "p") : nullptr;
        const mxArray* out0 = single ? mxGetField(start, 0, "out") : nullptr;
        // A missing field gives a null pointer, as does a StartFrom that is not a single
        // structure, so one test covers every malformed pair.
        if (!p0 || !out0 || !mxIsStruct(p0) || !mxIsStruct(out0) || mxGetNumberOfElements(out0) != 1)
            return failure.set(kModule, StartNotPair(kNames));
        o.start_p = ViewOfStruct(p0);
        o.start_out = ViewOfStruct(out0);
        so.start_parameters = &o.start_p;
        so.start_solution = &o.start_out;
    }
    // Runs last because it judges the options together, once each has been read.
    if (const Refusal r = StrategyOptionsRefusal(so, kNames)) return failure.set(kModule, r);
    return 0;
}

// Argument `k` (1 or 2): a real double scalar.
int read_scalar(const mxArray* a, int k, double& value, Failure& failure)
{
    // The class is tested before the shape, so true or '5' is refused as not a number, while [1 2]
    // or an empty array is refused as not a real scalar.
    if (!mxIsDouble(a)) return failure.set(kModule, InputNotNumber(k));
    if (!is_real_scalar(a)) return failure.set(kModule, InputNotRealScalar(k));
    value = mxGetScalar(a);
    return 0;
}

// Every refusal returns before plhs is written, so a failed call leaves no output behind.
int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 3 && nrhs != 4) return failure.set(kModule, "nrhs", kUsage);
    // A call with no output variable has nlhs 0 and is refused too.
    if (nlhs != 1 && nlhs != 2) return failure.set(kModule, "nlhs", kUsage);
    if (!mxIsStruct(prhs[0])) return failure.set(kModule, InputNotStructure(0));
    double device = 0, display = 0;
    if (read_scalar(prhs[1], 1, device, failure) || read_scalar(prhs[2], 2, display, failure)) return 1;
    Options options;
    options.strategy.initial_guess_name = "opts.InitialGuess";
    options.strategy.start_name = "opts.StartFrom";
    if (nrhs == 4 && read_options(prhs[3], options, failure)) return 1;

    Solution sol;
    std::string reason;
    SolveOutcome outcome;
    {
        const ParmView view = ViewOfStruct(prhs[0]);
        WarnUnknownFields(kModule, view, KeyNames(ParameterTable<Parms>()));
        outcome = SolveWithStrategy(view, DeviceOrdinal(device), DisplayIntervalOf(display), options.strategy, sol,
                                    reason);
    }
    // Only an interrupted solve clears the request, and does so before the outcome is reported.
    if (outcome == SolveOutcome::Interrupted) interrupt::clear();
    if (const Refusal r = SolveRefusal(outcome, reason, sol.iter)) return failure.set(kModule, r);
    // Before any output exists, in case the caller turned warnings into errors.
    const std::string warning = SolveWarning(sol);
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (!warning.empty()) mexWarnMsgIdAndTxt("runLiquidityVfi:NotConverged", "%s", warning.c_str());

    plhs[0] = PackOutput(SolutionOutput(sol));
    // The second slot exists only when the caller asked for two outputs.
    if (nlhs == 2) plhs[1] = PackOutput(ConvergenceOutput(sol));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    // mexErrMsgIdAndTxt does not return. It is called here, after run has ended, so that run's
    // solution, strings and options have already been destroyed.
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
