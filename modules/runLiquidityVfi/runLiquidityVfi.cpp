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

namespace {

const char* const kModule = "runLiquidityVfi";
const char* const kUsage =
    "Correct format: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval)\n"
    "            or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts)\n";

// A scalar argument: a real, full double array of exactly one element.
bool is_real_scalar(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfElements(a) == 1; }

// The options: opts.InitialGuess, a structure with the seven iterated arrays.
int read_options(const mxArray* opts, ParmView& guess, bool& has_guess, Failure& failure)
{
    if (!mxIsStruct(opts) || mxGetNumberOfElements(opts) != 1)
        return failure.set(kModule, "InputNotStruc", "Input[3] must be a structure of options with one element.\n");
    const std::vector<UnknownField> unknown = UnknownFields(ViewOfStruct(opts), kSolveOptionNames);
    if (!unknown.empty()) return failure.set(kModule, UnknownSolveOption(unknown[0]));
    const mxArray* g = mxGetField(opts, 0, "InitialGuess");
    has_guess = g != nullptr;
    if (!has_guess) return 0;
    if (!mxIsStruct(g) || mxGetNumberOfElements(g) != 1)
        return failure.set(kModule, GuessNotStructure("opts.InitialGuess", "a structure with one element"));
    guess = ViewOfStruct(g);
    return 0;
}

// Argument `k` (1 or 2): a real double scalar.
int read_scalar(const mxArray* a, int k, double& value, Failure& failure)
{
    if (!mxIsDouble(a)) return failure.set(kModule, InputNotNumber(k));
    if (!is_real_scalar(a)) return failure.set(kModule, InputNotRealScalar(k));
    value = mxGetScalar(a);
    return 0;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 3 && nrhs != 4) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs != 1 && nlhs != 2) return failure.set(kModule, "nlhs", kUsage);
    if (!mxIsStruct(prhs[0])) return failure.set(kModule, InputNotStructure(0));
    double device = 0, display = 0;
    if (read_scalar(prhs[1], 1, device, failure) || read_scalar(prhs[2], 2, display, failure)) return 1;
    ParmView guess;
    SolveOptions options;
    options.initial_guess_name = "opts.InitialGuess";
    if (nrhs == 4) {
        bool has_guess = false;
        if (read_options(prhs[3], guess, has_guess, failure)) return 1;
        if (has_guess) options.initial_guess = &guess;
    }

    Solution sol;
    std::string reason;
    SolveOutcome outcome;
    {
        const ParmView view = ViewOfStruct(prhs[0]);
        WarnUnknownFields(kModule, view, KeyNames(ParameterTable<Parms>()));
        outcome = SolveFromView(view, DeviceOrdinal(device), DisplayIntervalOf(display), sol, reason, options);
    }
    if (outcome == SolveOutcome::Interrupted) interrupt::clear();
    if (const Refusal r = SolveRefusal(outcome, reason, sol.iter)) return failure.set(kModule, r);
    // Before any output exists, in case the caller turned warnings into errors.
    const std::string warning = SolveWarning(sol);
    if (!warning.empty()) mexWarnMsgIdAndTxt("runLiquidityVfi:NotConverged", "%s", warning.c_str());

    plhs[0] = PackOutput(SolutionOutput(sol));
    if (nlhs == 2) plhs[1] = PackOutput(ConvergenceOutput(sol.info));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
