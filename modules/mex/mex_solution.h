// The MEX side of the modules that analyse a solution: the parameter
// structure and a runLiquidityVfi result read into the host-neutral record
// and view and checked (solver/solution_check.h), and the arrays those
// modules return.
#pragma once

#include <cstddef>
#include <string>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/solution_view.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_parameters.h"
#include "solver/solution_check.h"

// Reads the parameters `p` of `module`, after checking that `p` and the
// result `out` are structures. On failure it sets "<module>:InputNotStruc"
// or "<module>:ReadParms" and returns 1 (the reason is on the console).
int ReadAnalysisParms(const char* module, const mxArray* p, const mxArray* out, Parms& parms, Failure& failure);

// The refusal `why` of `module` as the error its entry raises.
int Refuse(const char* module, const AnalysisRefusal& why, Failure& failure);

// Accepts `out` as a solution of `parms` on device `useDevice`
// (AcceptSolution, whose refusals become "<module>:<mnemonic>"; `own` is the
// module's refusal for a failed computation). A result that did not converge
// gives the warning "<module>:NotConverged". `solution` points into `out`.
// Inline, with the next, so that only the modules that analyse a solution,
// which link the solver, need the check.
inline int AcceptResult(const char* module, const mxArray* out, const Parms& parms, int useDevice,
                        const AnalysisRefusal& own, SolutionView& solution, Failure& failure)
{
    AnalysisRefusal why;
    if (AcceptSolution(parms, ViewOfStruct(out), useDevice, own, solution, why)) return Refuse(module, why, failure);
    if (!SolutionConverged(solution, parms))
        mexWarnMsgIdAndTxt((std::string(module) + ":NotConverged").c_str(),
                           "The solution did not converge (its errors exceed errtolQ or errtolV); the results follow "
                           "its last iterate.");
    return 0;
}

// Both, on device 0.
inline int ReadParmsAndSolution(const char* module, const mxArray* p, const mxArray* out, const AnalysisRefusal& own,
                                Parms& parms, SolutionView& solution, Failure& failure)
{
    return ReadAnalysisParms(module, p, out, parms, failure) ||
           AcceptResult(module, out, parms, 0, own, solution, failure);
}

// Real double arrays of nb x nmpr x ny and of k x nb x nmpr x ny.
mxArray* CreateStateArray(const Parms& parms);
mxArray* CreateIntervalArray(const Parms& parms, size_t k);
