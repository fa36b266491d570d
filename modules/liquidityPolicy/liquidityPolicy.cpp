// MEX entry: pol = liquidityPolicy(parm_struc, out), the exact policy of every
// state in the m shock, from the Bellman step's own sweep.
#include <algorithm>
#include <utility>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_solution.h"
#include "solver/simulate.h"

namespace {

const char* const kModule = "liquidityPolicy";
const char* const kUsage = "Correct format: pol = liquidityPolicy(parm_struc, out)\n";

const char* kFields[] = {"defthresh", "defprob_now", "nintervals", "m_lo", "m_hi", "prob", "cash", "choice",
                         "choice_at_mean"};

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    Partition part;
    if (ComputePartition(parms, solution, 0, part)) return failure.set(kModule, "Policy", "Error computing the policy.\n");

    PolicyTables tables;
    if (TabulatePolicy(parms, part, tables)) return failure.set(kModule, "Policy", "Error computing the policy.\n");

    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    plhs[0] = out;
    const std::pair<const char*, const std::vector<double>*> states[] = {
        {"defthresh", &tables.defthresh}, {"defprob_now", &tables.defprob_now},
        {"nintervals", &tables.nintervals}, {"choice_at_mean", &tables.choice_at_mean}};
    for (const auto& [name, values] : states) {
        mxArray* a = CreateStateArray(parms);
        std::copy(values->begin(), values->end(), mxGetPr(a));
        mxSetField(out, 0, name, a);
    }
    const std::pair<const char*, const std::vector<double>*> intervals[] = {
        {"m_lo", &tables.m_lo}, {"m_hi", &tables.m_hi}, {"prob", &tables.prob},
        {"cash", &tables.cash}, {"choice", &tables.choice}};
    for (const auto& [name, values] : intervals) {
        mxArray* a = CreateIntervalArray(parms, tables.intervals);
        // An empty array may have no data.
        if (!values->empty()) std::copy(values->begin(), values->end(), mxGetPr(a));
        mxSetField(out, 0, name, a);
    }
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
