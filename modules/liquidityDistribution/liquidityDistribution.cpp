// MEX entry: dist = liquidityDistribution(parm_struc, out), the exact
// stationary distribution of the solved model over standing, TFP, mpr and
// debt.
#include "analysis/analysis_output.h"
#include "analysis/stationary_distribution.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquidityDistribution";
const char* const kUsage = "Correct format: dist = liquidityDistribution(parm_struc, out)\n";

// Returns nonzero with the reason in failure, so the entry point can raise it after the locals
// here are destroyed.
int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2) return failure.set(kModule, "nrhs", kUsage);
    // Zero outputs are accepted: MATLAB still takes plhs[0] and shows it as ans.
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    Partition part;
    StationaryDistribution dist;
    // The declaration doubles as the test: a Refusal that converts to true is recorded, and no
    // output is packed.
    if (const Refusal r = ComputeChain(parms, solution, part, dist)) return failure.set(kModule, r);
    plhs[0] = PackOutput(DistributionOutput(parms, dist));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    // Raised here, not in run, because mexErrMsgIdAndTxt does not return to its caller.
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
