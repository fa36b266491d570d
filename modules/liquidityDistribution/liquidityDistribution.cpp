// MEX entry: dist = liquidityDistribution(parm_struc, out), the exact
// stationary distribution of the solved model over standing, TFP, mpr and
// debt.
#include <algorithm>
#include <cstddef>
#include <string>

#include "analysis/stationary_distribution.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_solution.h"
#include "solver/simulate.h"

namespace {

const char* const kModule = "liquidityDistribution";
const char* const kUsage = "Correct format: dist = liquidityDistribution(parm_struc, out)\n";

const char* kFields[] = {"good", "in_default", "method", "iterations", "error_estimate", "tolerance",
                         "recurrent_states", "period"};

void set_scalar(mxArray* s, const char* name, double value)
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(a) = value;
    mxSetField(s, 0, name, a);
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    Partition part;
    StationaryDistribution dist;
    ChainRefusal why;
    if (ComputeChain(parms, solution, part, dist, why))
        return failure.set(kModule, why.mnemonic, std::string(why.message) + "\n");

    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    plhs[0] = out;
    mxArray* good = CreateStateArray(parms);
    std::copy(dist.good.begin(), dist.good.end(), mxGetPr(good));
    mxSetField(out, 0, "good", good);
    mxArray* in_default = CreateStateArray(parms);
    std::copy(dist.in_default.begin(), dist.in_default.end(), mxGetPr(in_default));
    mxSetField(out, 0, "in_default", in_default);
    mxSetField(out, 0, "method", mxCreateString(dist.direct ? "sparse LU" : "iteration"));
    set_scalar(out, "iterations", dist.iterations);
    set_scalar(out, "error_estimate", dist.error_bound);
    set_scalar(out, "tolerance", kStationaryTolerance);
    set_scalar(out, "recurrent_states", static_cast<double>(dist.recurrent_states));
    set_scalar(out, "period", dist.period);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
