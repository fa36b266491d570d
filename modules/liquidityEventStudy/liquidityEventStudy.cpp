// MEX entry: ev = liquidityEventStudy(parm_struc, out, sim, window), the
// average path of spreads, output, debt, consumption and the trade balance
// around the defaults of simulated paths.
#include <cmath>

#include "analysis/event_study.h"
#include "analysis/event_study_output.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_paths.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquidityEventStudy";
const char* const kUsage = "Correct format: ev = liquidityEventStudy(parm_struc, out, sim, window)\n";

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 4) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* sim = prhs[2];
    if (!(mxIsStruct(sim) && mxGetNumberOfElements(sim) == 1))
        return failure.set(kModule, InputNotSingleStructure(2));
    const mxArray* w = prhs[3];
    // Anything but a real double scalar is no window; the core refuses it.
    const double window = mxIsDouble(w) && !mxIsComplex(w) && mxGetNumberOfElements(w) == 1 ? mxGetScalar(w) : NAN;

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    EventStudy ev;
    if (const Refusal r = ComputeEventStudyOf(parms, MexPathsFields(sim), window, ev)) return failure.set(kModule, r);
    plhs[0] = PackOutput(EventStudyOutput(ev));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
