/*
 * Builds named parameter sets, runs each through the solver's mexFunction and keeps the returned
 * fields as a Solution that can be stored, loaded and compared. A Calibration's name picks the
 * overrides in parameters(), solve() turns the output structure into plain vectors, and write()
 * and read() move those vectors through one binary layout. compare() then measures a fresh
 * Solution against a stored one using deviation(). The two name tables tie these steps together,
 * since their order fixes the field order in memory, in the file and in the labels of a
 * comparison.
 */
#include "reference_solutions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "parameter_structs.h"

namespace reference {
namespace {

// Exactly eight characters with no terminating null, so it has to be handled by length (fwrite,
// memcmp) and not as a C string.
const char kMagic[8] = {'L', 'I', 'Q', 'R', 'E', 'F', '1', '\n'};

using fixtures::set_scalar;
using fixtures::set_vector;

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Position matters: scalars[0] is iter because "iter" comes first. Reordering either table would
// make existing files load under the wrong names.
const char* const kScalarNames[8] = {"iter",     "err_qH_ND",   "err_qL_ND", "err_qH_D",
                                     "err_qL_D", "err_defprob", "err_CVD",   "err_CVND"};
const char* const kArrayNames[8] = {"CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob", "defthresh"};

const std::vector<Calibration>& calibrations()
{
    // parameters() matches on these names. One without a branch there, such as
    // "baseline_converged", gets the baseline values and differs only in its pass count.
    static const std::vector<Calibration> list = {
        {"baseline", "the baseline, 21 x 3 x 100, through the change of regime", 260},
        {"liquidity", "frequent liquidity shocks, costly holding, hard-to-meet market makers, 11 x 3 x 60", 150},
        {"regimes", "three update regimes with full updates at the end, 11 x 2 x 50", 120},
        {"risk_aversion", "rra 5, patient borrower, 11 x 3 x 60", 150},
        {"large_grid", "51 x 5 x 40: many next states per expectation", 40},
        {"baseline_converged", "the baseline solved to convergence", 0},
    };
    return list;
}

testmex::Array parameters(const Calibration& c)
{
    testmex::Array s = fixtures::baseline_struct();
    const std::string name = c.name;
    auto grid = [&](double ny, double nmpr, double nb) {
        set_scalar(s, "gridsize_tfp", ny);
        set_scalar(s, "gridsize_mpr", nmpr);
        set_scalar(s, "gridsize_b", nb);
    };
    if (name == "liquidity") {
        grid(11, 3, 60);
        set_scalar(s, "prob_liqshock", 0.25);
        set_scalar(s, "holding_cost", 0.01);
        set_scalar(s, "prob_meet_mkt_maker_ND", 0.4);
        set_scalar(s, "prob_meet_mkt_maker_D", 0.1);
        set_scalar(s, "bargain_power_mkt_maker_ND", 0.4);
        set_scalar(s, "bargain_power_mkt_maker_D", 0.8);
    } else if (name == "regimes") {
        grid(11, 2, 50);
        set_scalar(s, "NumUpdateRegimes", 3);
        // Two boundaries separate three regimes, so each weight vector below has three entries.
        // The 120 passes of this calibration run beyond the last boundary, 80.
        set_vector(s, "UpdateRegimeIter", {30, 80});
        set_vector(s, "UpdateWeightOldV", {0.7, 0.3, 0});
        set_vector(s, "UpdateWeightOldQ", {0.95, 0.6, 0});
        set_vector(s, "UpdateWeightOldDefProb", {0.95, 0.5, 0});
    } else if (name == "risk_aversion") {
        grid(11, 3, 60);
        set_scalar(s, "rra", 5);
        set_scalar(s, "beta", 0.97);
        set_scalar(s, "msd_mstd", 0.005);
        set_scalar(s, "msd_mlb", -0.01);
        set_scalar(s, "msd_mub", 0.01);
        set_scalar(s, "msd_mDval", -0.01);
    } else if (name == "large_grid") {
        grid(51, 5, 40);
    }
    // A fixed count is requested as one less, so 260 passes become maxiters 259. With passes 0 the
    // baseline's own limit and tolerances stay in force.
    if (c.passes > 0) {
        set_scalar(s, "maxiters", c.passes - 1);
        set_scalar(s, "errtolV", -1);
        set_scalar(s, "errtolQ", -1);
    }
    return s;
}

int solve(const Calibration& c, Solution& out)
{
    testmex::Array s = parameters(c);
    testmex::Array device = testmex::make_double(0);
    testmex::Array display = testmex::make_double(0);
    testmex::Call r = testmex::call(mexFunction, 1, {s.get(), device.get(), display.get()});
    // On an error the function returns before touching out, which keeps its previous contents.
    if (r.raised) {
        std::fprintf(stderr, "%s: %s%s: %s", c.name, r.console.c_str(), r.error_id.c_str(), r.error_text.c_str());
        return 1;
    }
    // o is a borrowed pointer into r, so r must outlive every mxGetField below.
    const mxArray* o = r.outputs.at(0).get();
    out.passes = c.passes;
    out.scalars.clear();
    for (const char* name : kScalarNames) out.scalars.push_back(testmex::values(mxGetField(o, 0, name)).at(0));
    out.arrays.clear();
    for (const char* name : kArrayNames) out.arrays.push_back(testmex::values(mxGetField(o, 0, name)));
    out.idx_bchoice.clear();
    for (double v : testmex::values(mxGetField(o, 0, "idx_bchoice"))) out.idx_bchoice.push_back(static_cast<int>(v));
    return 0;
}

int write(const std::string& path, const Solution& s)
{
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // read() uses this one count as the length of all the state arrays, so each must have as many
    // elements as idx_bchoice.
    const int32_t header[2] = {static_cast<int32_t>(s.idx_bchoice.size()), s.passes};
    std::vector<int32_t> idx(s.idx_bchoice.begin(), s.idx_bchoice.end());
    // ok short-circuits, so after the first failed fwrite nothing more is written.
    bool ok = std::fwrite(kMagic, 1, 8, f.get()) == 8 && std::fwrite(header, 4, 2, f.get()) == 2 &&
              std::fwrite(s.scalars.data(), 8, 8, f.get()) == 8;
    for (const auto& a : s.arrays) ok = ok && std::fwrite(a.data(), 8, a.size(), f.get()) == a.size();
    ok = ok && std::fwrite(idx.data(), 4, idx.size(), f.get()) == idx.size();
    if (!ok) std::fprintf(stderr, "short write to %s\n", path.c_str());
    return ok ? 0 : 1;
}

int read(const std::string& path, Solution& s)
{
    File f(std::fopen(path.c_str(), "rb"));
    char magic[8];
    int32_t header[2];
    // The test for a negative count comes before the cast to size_t, which would turn -1 into an
    // enormous allocation.
    if (!f || std::fread(magic, 1, 8, f.get()) != 8 || std::memcmp(magic, kMagic, 8) != 0 ||
        std::fread(header, 4, 2, f.get()) != 2 || header[0] < 0) {
        std::fprintf(stderr, "%s is missing or not a stored solution\n", path.c_str());
        return 1;
    }
    const size_t n = static_cast<size_t>(header[0]);
    s.passes = header[1];
    s.scalars.assign(8, 0.0);
    bool ok = std::fread(s.scalars.data(), 8, 8, f.get()) == 8;
    // Sized before reading, so after a truncated file s is already overwritten and holds zeros
    // where no data arrived; use it only when 0 is returned.
    s.arrays.assign(8, std::vector<double>(n));
    for (auto& a : s.arrays) ok = ok && std::fread(a.data(), 8, n, f.get()) == n;
    std::vector<int32_t> idx(n);
    ok = ok && std::fread(idx.data(), 4, n, f.get()) == n;
    s.idx_bchoice.assign(idx.begin(), idx.end());
    if (!ok) std::fprintf(stderr, "%s is truncated\n", path.c_str());
    return ok ? 0 : 1;
}

double deviation(double a, double b)
{
    // Equality goes first because subtracting equal infinities would give NaN. Infinities of
    // opposite sign fall to the next line and count as infinitely far apart.
    if (a == b || (std::isnan(a) && std::isnan(b))) return 0.0;
    if (!std::isfinite(a) || !std::isfinite(b)) return INFINITY;
    // The scale comes from b alone, so the arguments are not interchangeable: a = 103, b = 100
    // gives 3 / 100 = 0.03, while a = 0.5, b = 0.2 gives 0.3 / 1 = 0.3.
    return std::fabs(a - b) / std::fmax(1.0, std::fabs(b));
}

Comparison compare(const Solution& fresh, const Solution& stored)
{
    Comparison c;
    auto note = [&](double d, const char* name, size_t i) {
        // The strict comparison keeps the first of equal deviations, and leaves worst_where empty
        // when nothing deviates.
        if (d > c.worst) {
            c.worst = d;
            c.worst_where = std::string(name) + "[" + std::to_string(i) + "]";
        }
    };
    // Different sizes end the comparison early with an infinite worst. policy_differences is then
    // empty too, so a caller has to check worst before reading an empty list as agreement.
    if (fresh.arrays.size() != stored.arrays.size() || fresh.idx_bchoice.size() != stored.idx_bchoice.size()) {
        c.worst = INFINITY;
        c.worst_where = "sizes";
        return c;
    }
    for (size_t i = 0; i < 8; ++i) note(deviation(fresh.scalars[i], stored.scalars[i]), kScalarNames[i], 0);
    for (size_t k = 0; k < stored.arrays.size(); ++k) {
        double worst = 0;
        for (size_t i = 0; i < stored.arrays[k].size(); ++i) {
            const double d = deviation(fresh.arrays[k][i], stored.arrays[k][i]);
            worst = std::fmax(worst, d);
            note(d, kArrayNames[k], i);
        }
        c.worst_per_array.push_back(worst);
    }
    // Policy indices are compared exactly and kept out of worst, so a changed choice shows up only
    // in this list.
    for (size_t i = 0; i < stored.idx_bchoice.size(); ++i)
        if (fresh.idx_bchoice[i] != stored.idx_bchoice[i]) c.policy_differences.push_back(static_cast<int>(i));
    return c;
}

}  // namespace reference
