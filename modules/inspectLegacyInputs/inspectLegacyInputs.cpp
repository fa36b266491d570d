// inspectLegacyInputs(parm_struc): reads the older form of the parameter
// structure, builds its grids and prints it. Sets no output.
#include "mex.h"
#include "model/legacy/liquidity_mex_defs.h"
#include "platform/console.h"
#include "modules/mex/mex_parameters.h"

namespace {

struct CallError {
    const char* id = nullptr;
    const char* text = nullptr;
};

// The record lives in this frame, so it is released before the entry point
// raises an error.
int inspect(int nrhs, const mxArray* prhs[], CallError& error)
{
    if (nrhs != 1) {
        error = {"legacyProbe:nrhs", "Should have exactly 1 input"};
        return 1;
    }
    if (!mxIsStruct(prhs[0])) {
        error = {"legacyProbe:InputNotStruc", "Input must be a structure."};
        return 1;
    }
    LegacyParms parms;
    const ParmView view = ViewOfStruct(prhs[0]);
    WarnUnknownFields("legacyProbe", view, KeyNames(ParameterTable<LegacyParms>()));
    if (ReadLegacyParms(parms, view))
        console::print("Error reading parameters.\n");
    else
        PrintLegacyParms(parms);
    return 0;
}

}  // namespace

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    CallError error;
    if (inspect(nrhs, prhs, error)) mexErrMsgIdAndTxt(error.id, "%s", error.text);
}
