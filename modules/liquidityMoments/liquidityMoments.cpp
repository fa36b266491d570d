// MEX entry: mom = liquidityMoments(parm_struc, out), mom =
// liquidityMoments(parm_struc, out, sim) and mom = liquidityMoments(
// parm_struc, out, sim, opts): the moments of a solved model, exact or from
// simulated paths, and from paths also the business-cycle moments of
// samples of market access.
#include <array>
#include <cstddef>
#include <string>

#include "analysis/moments.h"
#include "analysis/sample_moments.h"
#include "analysis/stationary_distribution.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_options.h"
#include "modules/mex/mex_paths.h"
#include "modules/mex/mex_solution.h"
#include "solver/simulate.h"

namespace {

const char* const kModule = "liquidityMoments";
const char* const kUsage = "Correct format: mom = liquidityMoments(parm_struc, out[, sim[, opts]])\n";

int exact_moments(const Parms& parms, const SolutionView& solution, Moments& mom, Failure& failure)
{
    Partition part;
    StationaryDistribution dist;
    ChainRefusal why;
    if (ComputeChain(parms, solution, part, dist, why))
        return failure.set(kModule, why.mnemonic, std::string(why.message) + "\n");
    ExactMoments(parms, solution, part, dist, mom);
    return 0;
}

mxArray* scalar(double value)
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(a) = value;
    return a;
}

// A structure with one field per name of `names` holding values[k].
template <size_t N>
mxArray* named(const std::array<const char*, N>& names, const std::array<double, N>& values)
{
    mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(N), const_cast<const char**>(names.data()));
    for (size_t k = 0; k < N; ++k) mxSetField(s, 0, names[k], scalar(values[k]));
    return s;
}

// The structure of the sample moments: their options, the number of
// samples and the statistics across them.
mxArray* pack_samples(const SampleMoments& m)
{
    const char* fields[] = {"sample_length", "detrend", "hp_lambda", "exclude_after_reentry", "samples",
                            "count",         "mean",    "median",    "sd",                    "se"};
    mxArray* s = mxCreateStructMatrix(1, 1, 10, fields);
    mxSetField(s, 0, "sample_length", scalar(m.options.sample_length));
    mxSetField(s, 0, "detrend", mxCreateString(DetrendName(m.options.detrend)));
    mxSetField(s, 0, "hp_lambda", scalar(m.options.hp_lambda));
    mxSetField(s, 0, "exclude_after_reentry", scalar(m.options.exclude_after_reentry));
    mxSetField(s, 0, "samples", scalar(static_cast<double>(m.samples)));
    mxSetField(s, 0, "count", named(kSampleMomentNames, m.count));
    mxSetField(s, 0, "mean", named(kSampleMomentNames, m.mean));
    mxSetField(s, 0, "median", named(kSampleMomentNames, m.median));
    mxSetField(s, 0, "sd", named(kSampleMomentNames, m.sd));
    mxSetField(s, 0, "se", named(kSampleMomentNames, m.se));
    return s;
}

// The structure of liquidityMoments: the moments, se, source, periods and
// (from paths) samples.
mxArray* pack(const Moments& mom, const SampleMoments* samples)
{
    std::array<const char*, kMoments + 4> names;
    for (size_t k = 0; k < kMoments; ++k) names[k] = kMomentNames[k];
    names[kMoments] = "se";
    names[kMoments + 1] = "source";
    names[kMoments + 2] = "periods";
    names[kMoments + 3] = "samples";
    const int count = static_cast<int>(names.size()) - (samples ? 0 : 1);
    mxArray* out = mxCreateStructMatrix(1, 1, count, names.data());
    for (size_t k = 0; k < kMoments; ++k) mxSetField(out, 0, names[k], scalar(mom.value[k]));
    mxSetField(out, 0, "se", named(kMomentNames, mom.se));
    mxSetField(out, 0, "source", mxCreateString(mom.from_paths ? "paths" : "stationary distribution"));
    mxSetField(out, 0, "periods", scalar(mom.periods));
    if (samples) mxSetField(out, 0, "samples", pack_samples(*samples));
    return out;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs < 2 || nrhs > 4) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* sim = nrhs >= 3 ? prhs[2] : nullptr;
    if (sim && !(mxIsStruct(sim) && mxGetNumberOfElements(sim) == 1))
        return failure.set(kModule, "InputNotStruc", "Input[2] must be a structure with one element.\n");
    const mxArray* opts = nrhs == 4 ? prhs[3] : nullptr;
    if (opts && !(mxIsStruct(opts) && mxGetNumberOfElements(opts) == 1))
        return failure.set(kModule, "InputNotStruc", "Input[3] must be a structure with one element.\n");

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    Moments mom;
    if (!sim) {
        if (exact_moments(parms, solution, mom, failure)) return 1;
        plhs[0] = pack(mom, nullptr);
        return 0;
    }
    SampleOptions options;
    std::string message;
    if (ReadSampleOptions(ReadMexOptions(kModule, opts, kSampleOptionNames), options, message))
        return failure.set(kModule, "BadOption", message);
    PathsView view;
    if (ReadMexPaths(kModule, sim, parms.gridsize_b, view, failure)) return 1;
    SampleMoments samples;
    if (PathMoments(parms, view, mom) || ComputeSampleMoments(parms, view, options, samples))
        return failure.set(kModule, "Moments", "Error computing the moments.\n");
    plhs[0] = pack(mom, &samples);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
