// s = inspectLiquidityGrids(parm_struc): reads the parameter structure as the
// solver does, prints the report, and returns the mpr and TFP grids and the
// three transition matrices, without running the solver or its checks.
#include "mex.h"
#include "model/grids_output.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_parameters.h"
#include "platform/console.h"

namespace {

const char* const kModule = "inspectLiquidityGrids";

// Everything the call allocates lives in this frame, so it is released before
// the entry point raises an error. This entry raises its texts without the
// final newline of the others.
int inspect(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 1) return failure.set(kModule, "nrhs", "Should have exactly 1 input");
    if (nlhs != 1) return failure.set(kModule, "nlhs", "Should have exactly 1 output");
    if (!mxIsStruct(prhs[0])) {
        const Refusal r = InputNotStructure(kOnlyInput);
        return failure.set(kModule, r.mnemonic.c_str(), r.message);
    }

    Parms parms;
    const ParmView view = ViewOfStruct(prhs[0]);
    WarnUnknownFields(kModule, view, KeyNames(ParameterTable<Parms>()));
    if (ReadParms(parms, view, GridLimits::Inspection)) {
        console::print("%s\n", ParametersUnreadable().message.c_str());
        return 0;
    }
    PrintParms(parms);
    plhs[0] = PackOutput(GridsOutput(parms));
    return 0;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (inspect(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
