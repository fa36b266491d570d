// inspectLegacyInputs(parm_struc): reads the older form of the parameter
// structure, builds its grids and prints it. Sets no output.
#include "mex.h"
#include "model/legacy/liquidity_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_parameters.h"
#include "platform/console.h"

namespace {

const char* const kModule = "legacyProbe";

// The record lives in this frame, so it is released before the entry point
// raises an error. This entry raises its texts without the final newline of
// the others.
int inspect(int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 1) return failure.set(kModule, "nrhs", "Should have exactly 1 input");
    if (!mxIsStruct(prhs[0])) {
        const Refusal r = InputNotStructure(kOnlyInput);
        return failure.set(kModule, r.mnemonic.c_str(), r.message);
    }
    LegacyParms parms;
    const ParmView view = ViewOfStruct(prhs[0]);
    WarnUnknownFields(kModule, view, KeyNames(ParameterTable<LegacyParms>()));
    if (ReadLegacyParms(parms, view))
        console::print("%s\n", ParametersUnreadable().message.c_str());
    else
        PrintLegacyParms(parms);
    return 0;
}

}  // namespace

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (inspect(nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
