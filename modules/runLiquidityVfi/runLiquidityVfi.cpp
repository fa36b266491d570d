// MEX entry of the solver: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/console.h"
#include "platform/mex_parameters.h"
#include "solver/solve.h"

namespace {

const char* const kUsage = "Correct format: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval)\n";

// The error to raise once everything the call allocated has been released.
// Fixed storage: nothing here may need a destructor.
struct Failure {
    const char* id = nullptr;
    char text[512] = {0};
    int set(const char* identifier, const char* message)
    {
        id = identifier;
        std::snprintf(text, sizeof text, "%s", message);
        return 1;
    }
};

// A scalar argument: a real, full double array of exactly one element.
bool is_real_scalar(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfElements(a) == 1; }

void set_column(mxArray* s, const char* name, const std::vector<double>& values)
{
    mxArray* m = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(m));
    mxSetField(s, 0, name, m);
}

void set_scalar(mxArray* s, const char* name, double value) { set_column(s, name, {value}); }

// Non-const pointers: the MEX API takes char const** without the second const.
const char* kFields[] = {"iter",   "err_qH_ND", "err_qL_ND", "err_qH_D",  "err_qL_D",   "err_defprob",
                               "err_CVD", "err_CVND", "CVD",       "CVND",      "qH_ND",      "qL_ND",
                               "qH_D",   "qL_D",      "defprob",   "defthresh", "idx_bchoice", "prob_y",
                               "prob_mpr", "prob_RN_y_mpr_ynext", "grid_y_nd", "grid_y_d", "grid_mpr"};

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 3) return failure.set("runLiquidityVfi:nrhs", kUsage);
    if (nlhs != 1) return failure.set("runLiquidityVfi:nlhs", kUsage);
    if (!mxIsStruct(prhs[0])) return failure.set("runLiquidityVfi:InputNotStruc", "Input[0] must be a structure.\n");
    if (!mxIsDouble(prhs[1])) return failure.set("runLiquidityVfi:InputNotDouble", "Input[1] must be a number.\n");
    if (!is_real_scalar(prhs[1]))
        return failure.set("runLiquidityVfi:InputNotScalar", "Input[1] must be a real scalar.\n");
    const int useDevice = DeviceOrdinal(mxGetScalar(prhs[1]));
    if (!mxIsDouble(prhs[2])) return failure.set("runLiquidityVfi:InputNotDouble", "Input[2] must be a number.\n");
    if (!is_real_scalar(prhs[2]))
        return failure.set("runLiquidityVfi:InputNotScalar", "Input[2] must be a real scalar.\n");
    const int DisplayInterval = DisplayIntervalOf(mxGetScalar(prhs[2]));

    Solution sol;
    std::string reduction_failure;
    SolveOutcome outcome;
    {
        const ParmView view = ViewOfStruct(prhs[0]);
        WarnUnknownFields("runLiquidityVfi", view, KeyNames(ParameterTable<Parms>()));
        outcome = SolveFromView(view, useDevice, DisplayInterval, sol, reduction_failure);
    }
    if (outcome == SolveOutcome::ReadFailed)
        return failure.set("runLiquidityVfi:ReadParms", "Error reading parameters.\n");
    if (outcome == SolveOutcome::SolveFailed)
        return failure.set("runLiquidityVfi:SolveModel",
                           reduction_failure.empty() ? "Error in SolveModel.\n" : reduction_failure.c_str());

    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    plhs[0] = out;
    set_scalar(out, "iter", static_cast<double>(sol.iter));
    set_scalar(out, "err_qH_ND", sol.err_qH_ND);
    set_scalar(out, "err_qL_ND", sol.err_qL_ND);
    set_scalar(out, "err_qH_D", sol.err_qH_D);
    set_scalar(out, "err_qL_D", sol.err_qL_D);
    set_scalar(out, "err_defprob", sol.err_defprob);
    set_scalar(out, "err_CVD", sol.err_CVD);
    set_scalar(out, "err_CVND", sol.err_CVND);
    set_column(out, "CVD", sol.CVD);
    set_column(out, "CVND", sol.CVND);
    set_column(out, "qH_ND", sol.qH_ND);
    set_column(out, "qL_ND", sol.qL_ND);
    set_column(out, "qH_D", sol.qH_D);
    set_column(out, "qL_D", sol.qL_D);
    set_column(out, "defprob", sol.defprob);
    set_column(out, "defthresh", sol.defthresh);
    set_column(out, "idx_bchoice", std::vector<double>(sol.idx_bchoice.begin(), sol.idx_bchoice.end()));
    const Parms& parms = sol.parms;
    set_column(out, "prob_y", parms.P_y);
    set_column(out, "grid_y_nd", parms.grid_y_nd);
    set_column(out, "grid_y_d", parms.grid_y_d);
    set_column(out, "grid_mpr", parms.grid_mpr);
    set_column(out, "prob_mpr", parms.P_mpr);
    set_column(out, "prob_RN_y_mpr_ynext", parms.Q_y_mpr_ynext);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
