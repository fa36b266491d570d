// MEX entry: sim = simulateLiquidityModel(parm_struc, out, opts), Monte Carlo
// paths of the solved model, one path per device thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/path_start.h"
#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_options.h"
#include "modules/mex/mex_solution.h"
#include "solver/path_options.h"
#include "solver/simulate_output.h"

namespace {

const char* const kModule = "simulateLiquidityModel";
const char* const kUsage = "Correct format: sim = simulateLiquidityModel(parm_struc, out, opts)\n";

// A 1 x 1 structure of the paths fields, each a periods x paths array, and
// `record` pointing into them: the simulation writes the output in place,
// every entry, so the arrays are not filled first (a Ctrl-C then finds the
// call in a block of periods, which asks for it).
mxArray* create_paths(size_t periods, size_t paths, PathRecord& record)
{
    std::vector<const char*> names;
    for (const PathsOutputField& f : kPathsOutput) names.push_back(f.name);
    mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    static_assert(sizeof(mxLogical) == 1, "the kernel writes one byte per flag");
    for (const PathsOutputField& f : kPathsOutput) {
        mxArray* a = nullptr;
        if (f.flags) {
            a = mxCreateUninitNumericMatrix(periods, paths, mxLOGICAL_CLASS, mxREAL);
            record.*f.flags = reinterpret_cast<uint8_t*>(mxGetLogicals(a));
        } else {
            a = mxCreateUninitNumericMatrix(periods, paths, mxDOUBLE_CLASS, mxREAL);
            record.*f.reals = mxGetPr(a);
        }
        mxSetField(s, 0, f.name, a);
    }
    return s;
}

int read_options(const mxArray* opts, const Parms& parms, PathOptions& o, int& device, Failure& failure)
{
    if (const Refusal r = ReadSimulateOptions(ReadMexOptions(kModule, opts, kPathOptionNames), parms, o, device))
        return failure.set(kModule, r);
    return 0;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2 && nrhs != 3) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* opts = nrhs == 3 ? prhs[2] : nullptr;
    if (opts && !(mxIsStruct(opts) && mxGetNumberOfElements(opts) == 1))
        return failure.set(kModule, InputNotSingleStructure(2));

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    PathOptions options;
    int device = 0;
    if (read_options(opts, parms, options, device, failure)) return 1;
    if (const Refusal r = PrepareSimulation(parms, solution, options, device)) return failure.set(kModule, r);

    PathRecord record;
    mxArray* out = create_paths(static_cast<size_t>(options.periods), static_cast<size_t>(options.paths), record);
    if (const Refusal r = SimulateModel(parms, solution, options, device, record)) {
        mxDestroyArray(out);
        return failure.set(kModule, r);
    }
    plhs[0] = out;
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
