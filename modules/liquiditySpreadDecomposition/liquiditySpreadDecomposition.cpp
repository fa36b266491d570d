// MEX entry: d = liquiditySpreadDecomposition(parm_struc, out), the spread
// of a solved model as default risk, risk premium and illiquidity, from its
// bond prices recomputed by other lenders with its policy held fixed.
#include "analysis/spread_decomposition.h"
#include "analysis/spread_decomposition_output.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquiditySpreadDecomposition";
const char* const kUsage = "Correct format: d = liquiditySpreadDecomposition(parm_struc, out)\n";

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    SpreadDecomposition d;
    if (const Refusal r = DecomposeSpreads(parms, solution, 0, d)) return failure.set(kModule, r);
    plhs[0] = PackOutput(SpreadDecompositionOutput(parms, d));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
