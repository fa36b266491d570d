#include "modules/mex/mex_solution.h"

#include <string>

#include "modules/mex/mex_parameters.h"

int ReadAnalysisParms(const char* module, const mxArray* p, const mxArray* out, Parms& parms, Failure& failure)
{
    if (!mxIsStruct(p)) return failure.set(module, "InputNotStruc", "Input[0] must be a structure.\n");
    if (!mxIsStruct(out)) return failure.set(module, "InputNotStruc", "Input[1] must be a structure.\n");
    const ParmView view = ViewOfStruct(p);
    WarnUnknownFields(module, view, KeyNames(ParameterTable<Parms>()));
    if (ReadParms(parms, view, GridLimits::Solver))
        return failure.set(module, "ReadParms", "Error reading parameters.\n");
    return 0;
}

int Refuse(const char* module, const AnalysisRefusal& why, Failure& failure)
{
    return failure.set(module, why.mnemonic, why.message + "\n");
}

mxArray* CreateStateArray(const Parms& parms)
{
    const mwSize dims[] = {static_cast<mwSize>(parms.gridsize_b), static_cast<mwSize>(parms.gridsize_mpr),
                           static_cast<mwSize>(parms.gridsize_tfp)};
    return mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
}

mxArray* CreateIntervalArray(const Parms& parms, size_t k)
{
    const mwSize dims[] = {static_cast<mwSize>(k), static_cast<mwSize>(parms.gridsize_b),
                           static_cast<mwSize>(parms.gridsize_mpr), static_cast<mwSize>(parms.gridsize_tfp)};
    return mxCreateNumericArray(4, dims, mxDOUBLE_CLASS, mxREAL);
}
