// MEX entry: sim = simulateLiquidityModel(parm_struc, out, opts), Monte Carlo
// paths of the solved model, one path per device thread.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "platform/mex_failure.h"
#include "platform/mex_solution.h"
#include "solver/simulate.h"

namespace {

const char* const kModule = "simulateLiquidityModel";
const char* const kUsage = "Correct format: sim = simulateLiquidityModel(parm_struc, out, opts)\n";

const std::vector<const char*> kOptions = {"periods",    "paths",        "burn_in",    "seed",
                                           "first_path", "initial_iy",   "initial_impr", "initial_ib",
                                           "initial_default", "device"};

const char* kFields[] = {"iy", "impr", "ib", "output", "m", "in_default", "default_event", "reentry_event",
                         "ib_next", "debt", "consumption", "qH", "qL", "spread_bp"};

// At most this many periods are recorded in one call (all paths together):
// 9 GB of output.
constexpr double kMaxRecordedPeriods = 1e8;

int bad_option(Failure& failure, const char* format, const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, format, name);
    return failure.set(kModule, "BadOption", text);
}

// The values of option `name`, numeric or logical, real and full; empty when
// the option is absent.
int option_values(const mxArray* opts, const char* name, std::vector<double>& values, Failure& failure)
{
    values.clear();
    const mxArray* f = opts ? mxGetField(opts, 0, name) : nullptr;
    if (!f) return 0;
    const size_t count = mxGetNumberOfElements(f);
    if (!(mxIsNumeric(f) || mxIsLogical(f)) || mxIsComplex(f) || mxIsSparse(f) || count == 0)
        return bad_option(failure, "Option %s must be a real number or vector.\n", name);
    if (mxIsDouble(f)) {
        values.assign(mxGetPr(f), mxGetPr(f) + count);
    } else if (mxIsLogical(f)) {
        const mxLogical* l = mxGetLogicals(f);
        for (size_t i = 0; i < count; ++i) values.push_back(l[i] ? 1.0 : 0.0);
    } else if (count == 1) {
        values.assign(1, mxGetScalar(f));
    } else {
        return bad_option(failure, "Option %s must be of class double or logical when it has several elements.\n",
                          name);
    }
    return 0;
}

bool is_integer_in(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

// A scalar integer option in [lo, hi], or `fallback` when absent.
int integer_option(const mxArray* opts, const char* name, double lo, double hi, double fallback, double& value,
                   Failure& failure)
{
    std::vector<double> v;
    if (option_values(opts, name, v, failure)) return 1;
    if (v.empty()) {
        value = fallback;
        return 0;
    }
    if (v.size() != 1) return bad_option(failure, "Option %s must be a scalar.\n", name);
    if (!is_integer_in(v[0], lo, hi)) {
        char text[256];
        std::snprintf(text, sizeof text, "Option %s must be an integer from %.17g to %.17g.\n", name, lo, hi);
        return failure.set(kModule, "BadOption", text);
    }
    value = v[0];
    return 0;
}

// One 0-based start value per path: the option's 1-based values (one, or one
// per path), or `fallback` (1-based) when absent.
int start_option(const mxArray* opts, const char* name, int points, int paths, double fallback,
                 std::vector<int32_t>& start, Failure& failure)
{
    std::vector<double> v;
    if (option_values(opts, name, v, failure)) return 1;
    if (v.empty()) v.assign(1, fallback);
    if (v.size() != 1 && v.size() != static_cast<size_t>(paths))
        return bad_option(failure, "Option %s must have one element or one per path.\n", name);
    start.resize(static_cast<size_t>(paths));
    for (size_t p = 0; p < start.size(); ++p) {
        const double x = v[v.size() == 1 ? 0 : p];
        if (!is_integer_in(x, 1, points)) {
            char text[256];
            std::snprintf(text, sizeof text, "Option %s must hold grid points from 1 to %d.\n", name, points);
            return failure.set(kModule, "BadOption", text);
        }
        start[p] = static_cast<int32_t>(x) - 1;
    }
    return 0;
}

int read_options(const mxArray* opts, const Parms& parms, PathOptions& o, int& device, Failure& failure)
{
    if (opts) {
        for (int k = 0; k < mxGetNumberOfFields(opts); ++k) {
            const char* name = mxGetFieldNameByNumber(opts, k);
            bool known = false;
            for (const char* option : kOptions) known = known || std::string(option) == name;
            if (!known)
                mexWarnMsgIdAndTxt("simulateLiquidityModel:UnknownOption", "Unknown option %s is ignored.", name);
        }
    }
    double periods, paths, burn_in, seed, first_path, dev;
    if (integer_option(opts, "periods", 1, INT32_MAX, 1000, periods, failure) ||
        integer_option(opts, "paths", 1, INT32_MAX, 1000, paths, failure) ||
        integer_option(opts, "burn_in", 0, INT32_MAX, 500, burn_in, failure) ||
        integer_option(opts, "seed", 0, 4294967295.0, 0, seed, failure) ||
        integer_option(opts, "first_path", 1, 0x1p53, 1, first_path, failure) ||
        integer_option(opts, "device", 0, INT32_MAX, 0, dev, failure))
        return 1;
    if (periods + burn_in > INT32_MAX)
        return failure.set(kModule, "BadOption", "Options periods and burn_in must add up to at most 2^31 - 1.\n");
    if (periods * paths > kMaxRecordedPeriods)
        return failure.set(kModule, "BadOption", "Options periods and paths may record at most 1e8 periods in one call.\n");
    o.periods = static_cast<int>(periods);
    o.paths = static_cast<int>(paths);
    o.burn_in = static_cast<int>(burn_in);
    o.seed = static_cast<uint64_t>(seed);
    o.first_path = static_cast<int64_t>(first_path) - 1;
    device = static_cast<int>(dev);

    // By default a path starts in good standing without debt at the median
    // TFP and mpr points, the means of their processes.
    const int ny = parms.gridsize_tfp;
    const int nmpr = parms.gridsize_mpr;
    std::vector<int32_t> standing;
    if (start_option(opts, "initial_iy", ny, o.paths, std::ceil(ny / 2.0), o.iy, failure) ||
        start_option(opts, "initial_impr", nmpr, o.paths, std::ceil(nmpr / 2.0), o.impr, failure) ||
        start_option(opts, "initial_ib", parms.gridsize_b, o.paths, 1, o.ib, failure))
        return 1;
    std::vector<double> v;
    if (option_values(opts, "initial_default", v, failure)) return 1;
    if (v.empty()) v.assign(1, 0.0);
    if (v.size() != 1 && v.size() != o.iy.size())
        return bad_option(failure, "Option %s must have one element or one per path.\n", "initial_default");
    o.in_default.resize(o.iy.size());
    for (size_t p = 0; p < o.in_default.size(); ++p) {
        const double x = v[v.size() == 1 ? 0 : p];
        if (x != 0.0 && x != 1.0)
            return bad_option(failure, "Option %s must be true or false.\n", "initial_default");
        o.in_default[p] = x != 0.0;
    }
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
