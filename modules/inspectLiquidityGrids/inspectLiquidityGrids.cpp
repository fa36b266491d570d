// s = inspectLiquidityGrids(parm_struc): reads the parameter structure as the
// solver does, prints the report, and returns the mpr and TFP grids and the
// three transition matrices, without running the solver or its checks.
#include <algorithm>
#include <memory>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/console.h"
#include "modules/mex/mex_parameters.h"

namespace {

struct CallError {
    const char* id = nullptr;
    const char* text = nullptr;
};

struct ArrayDeleter {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using OwnedArray = std::unique_ptr<mxArray, ArrayDeleter>;

mxArray* column(const std::vector<double>& values)
{
    mxArray* a = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    std::copy(values.begin(), values.end(), mxGetPr(a));
    return a;
}

// Everything the call allocates lives in this frame, so it is released before
// the entry point raises an error.
int inspect(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], CallError& error)
{
    if (nrhs != 1) {
        error = {"inspectLiquidityGrids:nrhs", "Should have exactly 1 input"};
        return 1;
    }
    if (nlhs != 1) {
        error = {"inspectLiquidityGrids:nlhs", "Should have exactly 1 output"};
        return 1;
    }
    if (!mxIsStruct(prhs[0])) {
        error = {"inspectLiquidityGrids:InputNotStruc", "Input must be a structure."};
        return 1;
    }

    Parms parms;
    const ParmView view = ViewOfStruct(prhs[0]);
    WarnUnknownFields("inspectLiquidityGrids", view, KeyNames(ParameterTable<Parms>()));
    if (ReadParms(parms, view, GridLimits::Inspection)) {
        console::print("Error reading parameters.\n");
        return 0;
    }
    PrintParms(parms);

    const char* names[] = {"grid_mpr", "grid_y_nd", "P_y", "P_mpr", "Q_y_mpr_ynext"};
    const std::vector<double>* arrays[] = {&parms.grid_mpr, &parms.grid_y_nd, &parms.P_y, &parms.P_mpr,
                                           &parms.Q_y_mpr_ynext};
    OwnedArray out(mxCreateStructMatrix(1, 1, 5, names));
    for (int k = 0; k < 5; ++k) mxSetField(out.get(), 0, names[k], column(*arrays[k]));
    plhs[0] = out.release();
    return 0;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    CallError error;
    if (inspect(nlhs, plhs, nrhs, prhs, error)) mexErrMsgIdAndTxt(error.id, "%s", error.text);
}
