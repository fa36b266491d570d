// MEX entry: pol = liquidityPolicy(parm_struc, out), the exact policy of every
// state in the m shock, from the Bellman step's own sweep.
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_solution.h"
#include "solver/simulate_output.h"

namespace {

// Both strings are passed to Failure::set: the first becomes the part of the identifier before the
// colon.
const char* const kModule = "liquidityPolicy";
const char* const kUsage = "Correct format: pol = liquidityPolicy(parm_struc, out)\n";

// Returns 0 with plhs[0] set, or 1 with `failure` filled and plhs untouched. The tables are locals
// here, so they are released before mexFunction raises the error.
int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2) return failure.set(kModule, "nrhs", kUsage);
    // nlhs may be 0: plhs[0] is assigned all the same, and the host shows it as ans.
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    PolicyTables tables;
    if (const Refusal r = ComputePolicy(parms, solution, tables)) return failure.set(kModule, r);
    plhs[0] = PackOutput(PolicyOutput(parms, tables));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    // The text goes through "%s", so a percent sign in it is not read as a format.
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
