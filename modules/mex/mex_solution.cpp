/*
 * Checks that both inputs are structures, then reads them through host-neutral views, turning a
 * refusal into the caller's failure and a non-empty warning text into a host warning.
 */
#include "modules/mex/mex_solution.h"

#include <string>

#include "modules/mex/mex_parameters.h"

int ReadParmsAndSolution(const char* module, const mxArray* p, const mxArray* out, Parms& parms,
                         SolutionView& solution, Failure& failure)
{
    if (!mxIsStruct(p)) return failure.set(module, InputNotStructure(0));
    if (!mxIsStruct(out)) return failure.set(module, InputNotStructure(1));
    const ParmView view = ViewOfStruct(p);
    // This comes before the read, so unknown fields are reported even when the read is then
    // refused.
    WarnUnknownFields(module, view, KeyNames(ParameterTable<Parms>()));
    std::string warning;
    if (const Refusal r = ReadAnalysisInput(view, ViewOfStruct(out), parms, solution, warning))
        return failure.set(module, r);
    if (!warning.empty()) mexWarnMsgIdAndTxt((std::string(module) + ":NotConverged").c_str(), "%s", warning.c_str());
    return 0;
}
