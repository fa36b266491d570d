#include "solver/path_options.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

const std::vector<const char*> kPathOptionNames = {"periods",      "paths",      "burn_in",         "seed",
                                                   "first_path",   "initial_iy", "initial_impr",    "initial_ib",
                                                   "initial_default", "device"};

namespace {

// At most this many periods are recorded in one call (all paths together):
// 9 GB of output.
constexpr double kMaxRecordedPeriods = 1e8;

struct Reader : OptionReader {
    // One 0-based start value per path: the option's 1-based values (one, or
    // one per path), or `fallback` (1-based) when absent.
    int start(const char* name, int points, int paths, double fallback, std::vector<int32_t>& out)
    {
        std::vector<double> v;
        if (values(name, v)) return 1;
        if (v.empty()) v.assign(1, fallback);
        if (v.size() != 1 && v.size() != static_cast<size_t>(paths))
            return refuse("Option %s must have one element or one per path.\n", name);
        out.resize(static_cast<size_t>(paths));
        for (size_t p = 0; p < out.size(); ++p) {
            const double x = v[v.size() == 1 ? 0 : p];
            if (!(x >= 1 && x <= points && x == std::floor(x))) {
                char text[256];
                std::snprintf(text, sizeof text, "Option %s must hold grid points from 1 to %d.\n", name, points);
                message = text;
                return 1;
            }
            out[p] = static_cast<int32_t>(x) - 1;
        }
        return 0;
    }
};

}  // namespace

int ReadPathOptions(const std::vector<PathOption>& given, const Parms& parms, PathOptions& o, int& device,
                    std::string& message)
{
    Reader r{{given, message}};
    // Without an initial state the paths start from the stationary
    // distribution and need no burn-in; from a given state they do.
    bool explicit_start = false;
    for (const PathOption& g : given)
        for (const char* name : {"initial_iy", "initial_impr", "initial_ib", "initial_default"})
            explicit_start = explicit_start || g.name == name;
    double periods, paths, burn_in, seed, first_path, dev;
    if (r.integer("periods", 1, INT32_MAX, 1000, periods) || r.integer("paths", 1, INT32_MAX, 1000, paths) ||
        r.integer("burn_in", 0, INT32_MAX, explicit_start ? 500 : 0, burn_in) ||
        r.integer("seed", 0, 4294967295.0, 0, seed) || r.integer("first_path", 1, 0x1p53, 1, first_path) ||
        r.integer("device", 0, INT32_MAX, 0, dev))
        return 1;
    if (periods + burn_in > INT32_MAX) {
        message = "Options periods and burn_in must add up to at most 2^31 - 1.\n";
        return 1;
    }
    if (periods * paths > kMaxRecordedPeriods) {
        message = "Options periods and paths may record at most 1e8 periods in one call.\n";
        return 1;
    }
    o.periods = static_cast<int>(periods);
    o.paths = static_cast<int>(paths);
    o.burn_in = static_cast<int>(burn_in);
    o.seed = static_cast<uint64_t>(seed);
    o.first_path = static_cast<int64_t>(first_path) - 1;
    o.stationary_start = !explicit_start;
    device = static_cast<int>(dev);
    if (o.stationary_start) return 0;

    // What a given start leaves out: good standing without debt at the
    // middle TFP and mpr points, ceil(n / 2) (1-based; of an even grid the
    // lower of the two middle points).
    const int ny = parms.gridsize_tfp;
    const int nmpr = parms.gridsize_mpr;
    if (r.start("initial_iy", ny, o.paths, std::ceil(ny / 2.0), o.iy) ||
        r.start("initial_impr", nmpr, o.paths, std::ceil(nmpr / 2.0), o.impr) ||
        r.start("initial_ib", parms.gridsize_b, o.paths, 1, o.ib))
        return 1;
    std::vector<double> v;
    if (r.values("initial_default", v)) return 1;
    if (v.empty()) v.assign(1, 0.0);
    if (v.size() != 1 && v.size() != o.iy.size())
        return r.refuse("Option %s must have one element or one per path.\n", "initial_default");
    o.in_default.resize(o.iy.size());
    for (size_t p = 0; p < o.in_default.size(); ++p) {
        const double x = v[v.size() == 1 ? 0 : p];
        if (x != 0.0 && x != 1.0) return r.refuse("Option %s must be true or false.\n", "initial_default");
        o.in_default[p] = x != 0.0;
    }
    return 0;
}

Refusal ReadSimulateOptions(const std::vector<PathOption>& given, const Parms& parms, PathOptions& o, int& device)
{
    std::string message;
    if (ReadPathOptions(given, parms, o, device, message)) return RefusalOf("BadOption", message);
    return {};
}

std::string OptionNotReal(const std::string& name) { return "Option " + name + " must be a real number or vector.\n"; }

std::string OptionNotDoubleOrLogical(const std::string& name)
{
    return "Option " + name + " must be of class double or logical when it has several elements.\n";
}

std::string UnknownPathOption(const std::string& name) { return "Unknown option " + name + " is ignored."; }
