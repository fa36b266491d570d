// MEX entry: mom = liquidityMoments(parm_struc, out) and
// mom = liquidityMoments(parm_struc, out, sim), the moments of a
// solved model, exact or from simulated paths: the arithmetic of the
// toolbox function liquidityMoments.
#include <array>
#include <cstddef>
#include <string>

#include "analysis/moments.h"
#include "analysis/stationary_distribution.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_solution.h"
#include "solver/simulate.h"

namespace {

const char* const kModule = "liquidityMoments";
const char* const kUsage = "Correct format: mom = liquidityMoments(parm_struc, out[, sim])\n";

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

// The fields of `sim` the moments read, as the shared reader takes them.
int path_moments(const mxArray* sim, Moments& mom, Failure& failure)
{
    std::array<PathsField, kPathsFields> fields;
    for (size_t k = 0; k < fields.size(); ++k) {
        const mxArray* f = mxGetField(sim, 0, kPathsFieldNames[k]);
        if (!f) continue;
        PathsField& p = fields[k];
        if (mxIsSparse(f))
            p.kind = PathsField::Kind::Other;
        else if (mxIsLogical(f))
            p.kind = PathsField::Kind::Flags;
        else if (mxIsDouble(f) && !mxIsComplex(f))
            p.kind = PathsField::Kind::Reals;
        else
            p.kind = PathsField::Kind::Other;
        static_assert(sizeof(mxLogical) == 1, "the moments read one byte per flag");
        p.dims = mxGetNumberOfDimensions(f);
        p.rows = mxGetDimensions(f)[0];
        p.cols = mxGetDimensions(f)[1];
        p.data = mxGetData(f);
    }
    PathsView view;
    std::string message;
    if (ReadPaths(fields, view, message)) return failure.set(kModule, "BadPaths", message);
    if (PathMoments(view, mom)) return failure.set(kModule, "Moments", "Error computing the moments.\n");
    return 0;
}

mxArray* scalar(double value)
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(a) = value;
    return a;
}

// The structure of liquidityMoments: the moments, se, source and periods.
mxArray* pack(const Moments& mom)
{
    std::array<const char*, kMoments + 3> names;
    for (size_t k = 0; k < kMoments; ++k) names[k] = kMomentNames[k];
    names[kMoments] = "se";
    names[kMoments + 1] = "source";
    names[kMoments + 2] = "periods";
    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    mxArray* se = mxCreateStructMatrix(1, 1, kMoments, names.data());
    for (size_t k = 0; k < kMoments; ++k) {
        mxSetField(out, 0, names[k], scalar(mom.value[k]));
        mxSetField(se, 0, names[k], scalar(mom.se[k]));
    }
    mxSetField(out, 0, "se", se);
    mxSetField(out, 0, "source", mxCreateString(mom.from_paths ? "paths" : "stationary distribution"));
    mxSetField(out, 0, "periods", scalar(mom.periods));
    return out;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2 && nrhs != 3) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* sim = nrhs == 3 ? prhs[2] : nullptr;
    if (sim && !(mxIsStruct(sim) && mxGetNumberOfElements(sim) == 1))
        return failure.set(kModule, "InputNotStruc", "Input[2] must be a structure with one element.\n");

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    Moments mom;
    if (sim ? path_moments(sim, mom, failure) : exact_moments(parms, solution, mom, failure)) return 1;
    plhs[0] = pack(mom);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
