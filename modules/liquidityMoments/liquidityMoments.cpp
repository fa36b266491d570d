// MEX entry: mom = liquidityMoments(parm_struc, out), mom =
// liquidityMoments(parm_struc, out, sim) and mom = liquidityMoments(
// parm_struc, out, sim, opts): the moments of a solved model, exact or from
// simulated paths, and from paths also the business-cycle moments of
// samples of market access.
#include "analysis/analysis_output.h"
#include "analysis/moments.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_options.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_paths.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquidityMoments";
const char* const kUsage = "Correct format: mom = liquidityMoments(parm_struc, out[, sim[, opts]])\n";

// Two routes share the argument checks and the reading of parameters and solution: without sim the
// moments come from the solution itself, with sim from the given paths.
int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs < 2 || nrhs > 4) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* sim = nrhs >= 3 ? prhs[2] : nullptr;
    // A null sim means the argument was not given and skips the check; one that was given must be
    // a 1-by-1 structure.
    if (sim && !(mxIsStruct(sim) && mxGetNumberOfElements(sim) == 1))
        return failure.set(kModule, InputNotSingleStructure(2));
    // Options can only come with sim, being the fourth argument, so the route without paths never
    // has any to read.
    const mxArray* opts = nrhs == 4 ? prhs[3] : nullptr;
    if (opts && !(mxIsStruct(opts) && mxGetNumberOfElements(opts) == 1))
        return failure.set(kModule, InputNotSingleStructure(3));

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    if (!sim) {
        Moments mom;
        if (const Refusal r = ComputeMoments(parms, solution, mom)) return failure.set(kModule, r);
        const std::string edges = EdgeMassWarning(parms, mom);
        // Only a warning, so the moments are still returned. The text is passed through "%s" so
        // that a percent sign in it is not read as a format.
        if (!edges.empty()) mexWarnMsgIdAndTxt("liquidityMoments:EdgeMass", "%s", edges.c_str());
        plhs[0] = PackOutput(MomentsOutput(mom));
        return 0;
    }
    PathMomentsRecord record;
    // opts may be null here, when three arguments were given.
    if (const Refusal r = ComputePathMoments(parms, solution, MexPathsFields(sim),
                                             ReadMexOptions(kModule, opts, kSampleOptionNames), record))
        return failure.set(kModule, r);
    plhs[0] = PackOutput(PathMomentsOutput(record));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    // By now run has returned and its parameters, solution and results are released; only failure
    // is still needed for the text.
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
