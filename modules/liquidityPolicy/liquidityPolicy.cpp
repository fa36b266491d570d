// MEX entry: pol = liquidityPolicy(parm_struc, out), the exact policy of every
// state in the m shock, from the Bellman step's own sweep.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/mex_failure.h"
#include "platform/mex_solution.h"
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

    const size_t n = part.def_prob.size();
    size_t k = 0;
    for (size_t s = 0; s < n; ++s) k = std::max(k, static_cast<size_t>(part.offsets[s + 1] - part.offsets[s]));

    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    plhs[0] = out;
    auto state_field = [&](const char* name) {
        mxArray* a = CreateStateArray(parms);
        mxSetField(out, 0, name, a);
        return mxGetPr(a);
    };
    auto interval_field = [&](const char* name, double fill) {
        mxArray* a = CreateIntervalArray(parms, k);
        mxSetField(out, 0, name, a);
        double* d = mxGetPr(a);
        if (d) std::fill(d, d + k * n, fill);
        return d;
    };
    double* thresh = state_field("defthresh");
    double* prob_now = state_field("defprob_now");
    double* count = state_field("nintervals");
    double* at_mean = state_field("choice_at_mean");
    double* lo = interval_field("m_lo", NAN);
    double* hi = interval_field("m_hi", NAN);
    double* prob = interval_field("prob", 0.0);
    double* cash = interval_field("cash", NAN);
    double* choice = interval_field("choice", 0.0);
    for (size_t s = 0; s < n; ++s) {
        const int64_t begin = part.offsets[s];
        const int64_t end = part.offsets[s + 1];
        thresh[s] = part.def_thresh[s];
        prob_now[s] = part.def_prob[s];
        count[s] = static_cast<double>(end - begin);
        const int64_t held = held_interval(part.intervals.data(), begin, end, parms.msd_mmean);
        at_mean[s] = held >= 0 ? part.intervals[static_cast<size_t>(held)].choice + 1 : 0;
        for (int64_t i = begin; i < end; ++i) {
            const RepaidInterval& r = part.intervals[static_cast<size_t>(i)];
            const size_t at = s * k + static_cast<size_t>(i - begin);
            lo[at] = r.lo;
            hi[at] = r.hi;
            prob[at] = r.mass / parms.msd_mmass;
            cash[at] = r.cash;
            choice[at] = r.choice + 1;
        }
    }
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
