// MEX entry: sim = simulateLiquidityModel(parm_struc, out, opts), Monte Carlo
// paths of the solved model, one path per device thread.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_solution.h"
#include "solver/path_options.h"
#include "solver/simulate.h"

namespace {

const char* const kModule = "simulateLiquidityModel";
const char* const kUsage = "Correct format: sim = simulateLiquidityModel(parm_struc, out, opts)\n";

const char* kFields[] = {"iy", "impr", "ib", "output", "m", "in_default", "default_event", "reentry_event",
                         "ib_next", "debt", "consumption", "qH", "qL", "spread_bp"};

// An option as the shared reader takes it: numeric or logical, real and
// full; the values of a class other than double or logical only when there
// is one (mxGetScalar converts it).
PathOption option_of(const mxArray* f, const char* name)
{
    PathOption o{name};
    const size_t count = mxGetNumberOfElements(f);
    char text[256];
    if (!(mxIsNumeric(f) || mxIsLogical(f)) || mxIsComplex(f) || mxIsSparse(f) || count == 0) {
        std::snprintf(text, sizeof text, "Option %s must be a real number or vector.\n", name);
        o.refusal = text;
    } else if (mxIsDouble(f)) {
        o.values.assign(mxGetPr(f), mxGetPr(f) + count);
    } else if (mxIsLogical(f)) {
        const mxLogical* l = mxGetLogicals(f);
        for (size_t i = 0; i < count; ++i) o.values.push_back(l[i] ? 1.0 : 0.0);
    } else if (count == 1) {
        o.values.assign(1, mxGetScalar(f));
    } else {
        std::snprintf(text, sizeof text,
                      "Option %s must be of class double or logical when it has several elements.\n", name);
        o.refusal = text;
    }
    return o;
}

int read_options(const mxArray* opts, const Parms& parms, PathOptions& o, int& device, Failure& failure)
{
    std::vector<PathOption> given;
    if (opts) {
        for (int k = 0; k < mxGetNumberOfFields(opts); ++k) {
            const char* name = mxGetFieldNameByNumber(opts, k);
            bool known = false;
            for (const char* option : kPathOptionNames) known = known || std::string(option) == name;
            if (!known)
                mexWarnMsgIdAndTxt("simulateLiquidityModel:UnknownOption", "Unknown option %s is ignored.", name);
        }
        for (const char* name : kPathOptionNames)
            if (const mxArray* f = mxGetField(opts, 0, name)) given.push_back(option_of(f, name));
    }
    std::string message;
    if (ReadPathOptions(given, parms, o, device, message)) return failure.set(kModule, "BadOption", message.c_str());
    return 0;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    if (nrhs != 2 && nrhs != 3) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray* opts = nrhs == 3 ? prhs[2] : nullptr;
    if (opts && !(mxIsStruct(opts) && mxGetNumberOfElements(opts) == 1))
        return failure.set(kModule, "InputNotStruc", "Input[2] must be a structure with one element.\n");

    Parms parms;
    SolutionView solution;
    if (ReadParmsAndSolution(kModule, prhs[0], prhs[1], parms, solution, failure)) return 1;
    PathOptions options;
    int device = 0;
    if (read_options(opts, parms, options, device, failure)) return 1;

    // The record is the output itself: the paths are copied straight into it.
    const size_t T = static_cast<size_t>(options.periods);
    const size_t P = static_cast<size_t>(options.paths);
    mxArray* out = mxCreateStructMatrix(1, 1, static_cast<int>(sizeof kFields / sizeof kFields[0]), kFields);
    auto real = [&](const char* name) {
        mxArray* a = mxCreateDoubleMatrix(T, P, mxREAL);
        mxSetField(out, 0, name, a);
        return mxGetPr(a);
    };
    auto flag = [&](const char* name) {
        mxArray* a = mxCreateLogicalMatrix(T, P);
        mxSetField(out, 0, name, a);
        static_assert(sizeof(mxLogical) == 1, "the kernel writes one byte per flag");
        return reinterpret_cast<uint8_t*>(mxGetLogicals(a));
    };
    PathRecord record;
    record.iy = real("iy");
    record.impr = real("impr");
    record.ib = real("ib");
    record.output = real("output");
    record.m = real("m");
    record.in_default = flag("in_default");
    record.default_event = flag("default_event");
    record.reentry_event = flag("reentry_event");
    record.ib_next = real("ib_next");
    record.debt = real("debt");
    record.consumption = real("consumption");
    record.qH = real("qH");
    record.qL = real("qL");
    record.spread_bp = real("spread_bp");
    if (SimulatePaths(parms, solution, options, device, record)) {
        mxDestroyArray(out);
        return failure.set(kModule, "Simulate", "Error simulating the paths.\n");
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
