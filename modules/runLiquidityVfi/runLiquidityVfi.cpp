// MEX entry of the solver: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval).
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/console.h"
#include "platform/mex_parameters.h"
#include "solver/liquidity_vfi_risk_averse_mex.h"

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

// A device ordinal that cannot be represented selects no device: NaN becomes
// -1, other values saturate, and the driver refuses them as absent devices.
int device_ordinal(double v)
{
    int32_t ordinal = 0;
    if (TruncateToInt32(v, ordinal)) return ordinal;
    if (v != v) return -1;
    return v > 0 ? INT_MAX : INT_MIN;
}

// A scalar argument: a real, full double array of exactly one element.
bool is_real_scalar(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfElements(a) == 1; }

// Unrepresentable intervals switch display off.
int display_interval(double v)
{
    int32_t interval = 0;
    return TruncateToInt32(v, interval) ? interval : 0;
}

void set_column(mxArray* s, const char* name, const double* values, size_t n)
{
    mxArray* m = mxCreateDoubleMatrix(n, 1, mxREAL);
    double* dst = mxGetPr(m);
    for (size_t k = 0; k < n; ++k) dst[k] = values[k];
    mxSetField(s, 0, name, m);
}

void set_scalar(mxArray* s, const char* name, double value) { set_column(s, name, &value, 1); }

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
    const int useDevice = device_ordinal(mxGetScalar(prhs[1]));
    if (!mxIsDouble(prhs[2])) return failure.set("runLiquidityVfi:InputNotDouble", "Input[2] must be a number.\n");
    if (!is_real_scalar(prhs[2]))
        return failure.set("runLiquidityVfi:InputNotScalar", "Input[2] must be a real scalar.\n");
    const int DisplayInterval = display_interval(mxGetScalar(prhs[2]));
    const bool display = DisplayInterval >= 1;

    Parms parms;
    {
        const ParmView view = ViewOfStruct(prhs[0]);
        WarnUnknownFields("runLiquidityVfi", view, KeyNames(ParameterTable<Parms>()));
        if (ReadParms(parms, view, GridLimits::Solver))
            return failure.set("runLiquidityVfi:ReadParms", "Error reading parameters.\n");
    }

    // The reader has refused grids whose state count leaves the int32 range.
    const size_t n = static_cast<size_t>(parms.gridsize_b) * static_cast<size_t>(parms.gridsize_tfp) *
                     static_cast<size_t>(parms.gridsize_mpr);

    // Left uninitialised: the driver fills every buffer before it succeeds.
    std::unique_ptr<double[]> buffers[8];
    for (auto& b : buffers) b.reset(new (std::nothrow) double[n]);
    std::unique_ptr<int32_t[]> idx_bchoice(new (std::nothrow) int32_t[n]);
    bool allocated = idx_bchoice != nullptr;
    for (const auto& b : buffers) allocated = allocated && b;
    if (!allocated) {
        console::print("Error: unable to allocate host memory for the results of %zu states.\n", n);
        return failure.set("runLiquidityVfi:SolveModel", "Error in SolveModel.\n");
    }
    double* CVD = buffers[0].get();
    double* CVND = buffers[1].get();
    double* qH_ND = buffers[2].get();
    double* qL_ND = buffers[3].get();
    double* qH_D = buffers[4].get();
    double* qL_D = buffers[5].get();
    double* defprob = buffers[6].get();
    double* defthresh = buffers[7].get();

    int iter = 0;
    double err_qH_ND = 0, err_qL_ND = 0, err_qH_D = 0, err_qL_D = 0, err_defprob = 0, err_CVD = 0, err_CVND = 0;
    try {
        if (SolveModel(CVD, CVND, qH_ND, qL_ND, qH_D, qL_D, defprob, defthresh, idx_bchoice.get(), iter, err_qH_ND,
                       err_qL_ND, err_qH_D, err_qL_D, err_defprob, err_CVD, err_CVND, parms, useDevice, display,
                       DisplayInterval))
            return failure.set("runLiquidityVfi:SolveModel", "Error in SolveModel.\n");
    } catch (const std::exception& e) {
        // A failed device reduction; the driver's arrays are released by now.
        return failure.set("runLiquidityVfi:SolveModel", e.what());
    }

    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    plhs[0] = out;
    set_scalar(out, "iter", static_cast<double>(iter));
    set_scalar(out, "err_qH_ND", err_qH_ND);
    set_scalar(out, "err_qL_ND", err_qL_ND);
    set_scalar(out, "err_qH_D", err_qH_D);
    set_scalar(out, "err_qL_D", err_qL_D);
    set_scalar(out, "err_defprob", err_defprob);
    set_scalar(out, "err_CVD", err_CVD);
    set_scalar(out, "err_CVND", err_CVND);
    set_column(out, "CVD", CVD, n);
    set_column(out, "CVND", CVND, n);
    set_column(out, "qH_ND", qH_ND, n);
    set_column(out, "qL_ND", qL_ND, n);
    set_column(out, "qH_D", qH_D, n);
    set_column(out, "qL_D", qL_D, n);
    set_column(out, "defprob", defprob, n);
    set_column(out, "defthresh", defthresh, n);
    mxArray* policy = mxCreateDoubleMatrix(n, 1, mxREAL);
    double* policy_values = mxGetPr(policy);
    for (size_t k = 0; k < n; ++k) policy_values[k] = static_cast<double>(idx_bchoice[k]);
    mxSetField(out, 0, "idx_bchoice", policy);
    set_column(out, "prob_y", parms.P_y.data(), parms.P_y.size());
    set_column(out, "grid_y_nd", parms.grid_y_nd.data(), parms.grid_y_nd.size());
    set_column(out, "grid_y_d", parms.grid_y_d.data(), parms.grid_y_d.size());
    set_column(out, "grid_mpr", parms.grid_mpr.data(), parms.grid_mpr.size());
    set_column(out, "prob_mpr", parms.P_mpr.data(), parms.P_mpr.size());
    set_column(out, "prob_RN_y_mpr_ynext", parms.Q_y_mpr_ynext.data(), parms.Q_y_mpr_ynext.size());
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
