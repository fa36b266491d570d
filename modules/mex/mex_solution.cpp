#include "modules/mex/mex_solution.h"

#include <string>

#include "modules/mex/mex_parameters.h"

int ReadParmsAndSolution(const char* module, const mxArray* p, const mxArray* out, Parms& parms,
                         SolutionView& solution, Failure& failure)
{
    if (!mxIsStruct(p)) return failure.set(module, "InputNotStruc", "Input[0] must be a structure.\n");
    if (!mxIsStruct(out)) return failure.set(module, "InputNotStruc", "Input[1] must be a structure.\n");
    const ParmView view = ViewOfStruct(p);
    WarnUnknownFields(module, view, KeyNames(ParameterTable<Parms>()));
    if (ReadParms(parms, view, GridLimits::Solver))
        return failure.set(module, "ReadParms", "Error reading parameters.\n");
    if (ReadSolution(ViewOfStruct(out), parms, solution))
        return failure.set(module, "BadSolution", "Input[1] is not a runLiquidityVfi result of these parameters.\n");
    if (!SolutionConverged(solution, parms))
        mexWarnMsgIdAndTxt((std::string(module) + ":NotConverged").c_str(),
                           "The solution did not converge (its errors exceed errtolQ or errtolV); the results follow "
                           "its last iterate.");
    return 0;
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
