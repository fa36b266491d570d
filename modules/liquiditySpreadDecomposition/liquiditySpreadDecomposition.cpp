// MEX entry: d = liquiditySpreadDecomposition(parm_struc, out), the spread
// of a solved model as default risk, risk premium and illiquidity, from its
// bond prices recomputed by other lenders with its policy held fixed.
#include <algorithm>
#include <string>

#include "analysis/spread_decomposition.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquiditySpreadDecomposition";
const char* const kUsage = "Correct format: d = liquiditySpreadDecomposition(parm_struc, out)\n";

mxArray* scalar(double value)
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(a) = value;
    return a;
}

mxArray* state_array(const Parms& parms, const std::vector<double>& v)
{
    mxArray* a = CreateStateArray(parms);
    std::copy(v.begin(), v.end(), mxGetPr(a));
    return a;
}

// A structure of state arrays, one per name.
template <size_t N>
mxArray* states(const Parms& parms, const std::array<const char*, N>& names,
                const std::array<std::vector<double>, N>& values)
{
    mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(N), const_cast<const char**>(names.data()));
    for (size_t k = 0; k < N; ++k) mxSetField(s, 0, names[k], state_array(parms, values[k]));
    return s;
}

mxArray* pack(const Parms& parms, const SpreadDecomposition& d)
{
    const char* fields[kSpreadParts + 4];
    for (size_t k = 0; k < kSpreadParts; ++k) fields[k] = kSpreadPartNames[k];
    fields[kSpreadParts] = "model_bp";
    fields[kSpreadParts + 1] = "state";
    fields[kSpreadParts + 2] = "qH";
    fields[kSpreadParts + 3] = "iterations";
    mxArray* out = mxCreateStructMatrix(1, 1, kSpreadParts + 4, fields);
    for (size_t k = 0; k < kSpreadParts; ++k) mxSetField(out, 0, kSpreadPartNames[k], scalar(d.mean[k]));
    mxSetField(out, 0, "model_bp", scalar(d.model_bp));
    mxSetField(out, 0, "state", states(parms, kSpreadPartNames, d.state));
    mxSetField(out, 0, "qH", states(parms, kPricingNames, d.qH));
    mxArray* it = mxCreateDoubleMatrix(1, kPricings, mxREAL);
    std::copy(d.iterations.begin(), d.iterations.end(), mxGetPr(it));
    mxSetField(out, 0, "iterations", it);
    return out;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    SpreadDecomposition d;
    ChainRefusal why;
    if (DecomposeSpreads(parms, solution, 0, d, why))
        return failure.set(kModule, why.mnemonic, std::string(why.message) + "\n");
    plhs[0] = pack(parms, d);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
