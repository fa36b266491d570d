// MEX entry: mom = liquidityMoments(parm_struc, out) and
// mom = liquidityMoments(parm_struc, out, sim), the moments of a
// solved model, exact or from simulated paths: the arithmetic of the
// toolbox function liquidityMoments.
#include <array>
#include <cstddef>

#include "analysis/analysis_output.h"
#include "analysis/moments.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_output.h"
#include "modules/mex/mex_solution.h"

namespace {

const char* const kModule = "liquidityMoments";
const char* const kUsage = "Correct format: mom = liquidityMoments(parm_struc, out[, sim])\n";

// The fields of `sim` the moments read, as the shared reader takes them.
std::array<PathsField, kPathsFields> paths_fields(const mxArray* sim)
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
    return fields;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2 && nrhs != 3) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* sim = nrhs == 3 ? prhs[2] : nullptr;
    if (sim && !(mxIsStruct(sim) && mxGetNumberOfElements(sim) == 1))
        return failure.set(kModule, InputNotSingleStructure(2));

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    Moments mom;
    if (const Refusal r = sim ? ComputePathMoments(paths_fields(sim), mom) : ComputeMoments(parms, solution, mom))
        return failure.set(kModule, r);
    plhs[0] = PackOutput(MomentsOutput(mom));
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
