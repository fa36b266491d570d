// Plausibility checks and the parameter report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/read_parms.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The verdict is the last line of the checks' output. Tests compare the console text as a whole,
// so the wording and the newline both matter.
const std::string kPass = "Parameters satisfy checks.\n";
const std::string kFail = "Parameters do not satisfy checks.\n";

// Result of one CheckParms call: status is 0 when all checks pass and 1 when there was a warning,
// and console holds what that call printed.
struct Checked {
    int32_t status;
    std::string console;
};

// The console is shared between calls, so it is cleared first; otherwise the text of an earlier
// check would be returned along with this one.
Checked check(const Parms& p)
{
    testmex::clear_console();
    const int32_t status = CheckParms(p);
    return {status, testmex::console()};
}

// The final newline of a text does not produce an empty last element, so the number of elements is
// the number of printed lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Read once, on first use, and then shared by the tests. It is const, so a test that changes a
// value works on its own copy.
const Parms& baseline()
{
    static const Parms p = fixtures::read(fixtures::baseline_struct());
    return p;
}

TEST(CheckParms, PassesTheBaselineWithTheVerdictOnly)
{
    const Checked c = check(baseline());
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.console, kPass);
}

// One change to the baseline and the exact warnings it must cause, in print order and without the
// verdict line.
struct Case {
    const char* name;
    std::function<void(Parms&)> change;
    std::string warnings;  // empty: the change passes every test
};

TEST(CheckParms, WarnsOncePerFailedTestInOrder)
{
    // Cases with two changes show how keys are grouped into tests. Two bad liquidity probabilities
    // share one test and give one warning, while sigma_tfp = 0 and sigma_mpr = 0 fail two tests
    // that print the same text, so the line appears twice. Cases with empty warnings mark values
    // that must stay accepted, such as msd_mDval on its bound or 512 debt points.
    const std::vector<Case> cases = {
        {"rra = 1, beta = 1", [](Parms& p) { p.rra = 1; p.beta = 1; },
         "warning: rra<=0 or rra==1.\nwarning: beta<0 || beta>=1.\n"},
        {"rra = 0", [](Parms& p) { p.rra = 0; }, "warning: rra<=0 or rra==1.\n"},
        {"beta < 0", [](Parms& p) { p.beta = -0.1; }, "warning: beta<0 || beta>=1.\n"},
        {"clb = 0", [](Parms& p) { p.clb = 0; }, "warning: clb<=0.\n"},
        {"mlb = mub", [](Parms& p) { p.msd_mlb = p.msd_mub = p.msd_mDval = p.msd_mmean = 0; }, "warning: msd_mlb >= msd_mub.\n"},
        {"mDval above", [](Parms& p) { p.msd_mDval = 0.007; }, "warning: msd_mDval < msd_mlb || msd_mDval > msd_mub.\n"},
        {"mDval below", [](Parms& p) { p.msd_mDval = -0.0061; }, "warning: msd_mDval < msd_mlb || msd_mDval > msd_mub.\n"},
        {"mDval on the bounds", [](Parms& p) { p.msd_mDval = p.msd_mmean = p.msd_mub; }, ""},
        {"mmean below", [](Parms& p) { p.msd_mmean = -0.007; }, "warning: msd_mmean < msd_mlb || msd_mmean > msd_mub.\n"},
        {"mstd = 0", [](Parms& p) { p.msd_mstd = 0; }, "warning: msd_mstd <= 0.\n"},
        {"errtol_bisect = 0", [](Parms& p) { p.errtol_bisect = 0; }, "warning: errtol_bisect <= 0.\n"},
        {"maxiters_bisect = 0", [](Parms& p) { p.maxiters_bisect = 0; }, "warning: maxiters_bisect <= 0.\n"},
        {"r < 0", [](Parms& p) { p.r = -0.01; }, "warning: r < 0.\n"},
        {"holding_cost < 0", [](Parms& p) { p.holding_cost = -1e-9; }, "warning: holding_cost < 0.\n"},
        {"two liquidity probabilities", [](Parms& p) { p.prob_liqshock = 1.1; p.bargain_power_mkt_maker_D = -0.1; },
         "warning: probabilities from liquidity transitions not valid.\n"},
        {"reenterprob > 1", [](Parms& p) { p.reenterprob = 1.5; }, "warning: reenterprob not valid.\n"},
        {"debt_z < 0", [](Parms& p) { p.debt_z = -0.01; }, "warning: invalid debt parameters.\n"},
        {"max_def_prob > 1, recovery_bmax < 0", [](Parms& p) { p.max_def_prob = 1.01; p.recovery_bmax = -1; },
         "warning: invalid debt parameters.\n"},
        {"nb = 1", [](Parms& p) { p.gridsize_b = 1; }, "warning: too few grid points.\n"},
        {"ny = 1", [](Parms& p) { p.gridsize_tfp = 1; }, "warning: too few grid points.\n"},
        {"nmpr = 1", [](Parms& p) { p.gridsize_mpr = 1; }, ""},
        {"nmpr = 33", [](Parms& p) { p.gridsize_mpr = 33; }, "warning: grid size exceeds maximum allowed\n"},
        {"ny = 257", [](Parms& p) { p.gridsize_tfp = 257; }, "warning: grid size exceeds maximum allowed\n"},
        {"nb = 512", [](Parms& p) { p.gridsize_b = 512; }, ""},
        {"bmax = 0", [](Parms& p) { p.bmax = 0; }, "warning: check grid width.\n"},
        {"width_std_mpr = 0", [](Parms& p) { p.width_std_mpr = 0; }, ""},
        {"width_std_mpr < 0", [](Parms& p) { p.width_std_mpr = -1; }, "warning: check grid width.\n"},
        {"rho_tfp = 1", [](Parms& p) { p.rho_tfp = 1; }, "warning: invalid tfp dynamics.\n"},
        {"rho_mpr = 1", [](Parms& p) { p.rho_mpr = 1; }, "warning: invalid tfp dynamics.\n"},
        {"corr = -1", [](Parms& p) { p.corr_sdf_tfp_shock = -1; }, "warning: invalid tfp dynamics.\n"},
        {"both dynamics", [](Parms& p) { p.sigma_tfp = 0; p.sigma_mpr = 0; },
         "warning: invalid tfp dynamics.\nwarning: invalid tfp dynamics.\n"},
        // NaN passes each range test; the finiteness tests, made first, name it.
        {"NaN in tested keys",
         [](Parms& p) {
             p.rra = p.beta = p.msd_mstd = kNaN;
             // One bad element is enough, and the warning names the array key without its index.
             p.UpdateWeightOldV[1] = kNaN;
         },
         "warning: rra is not a number.\nwarning: beta is not a number.\nwarning: msd_mstd is not a number.\n"
         "warning: UpdateWeightOldV is not a number.\n"},
        {"infinite beta", [](Parms& p) { p.beta = kInf; },
         "warning: beta is not finite.\nwarning: beta<0 || beta>=1.\n"},
        {"untested values", [](Parms& p) { p.d_y = 5; p.mean_mpr = -9; p.maxiters = -1; p.errtolV = -1; }, ""},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one change from leaking into the next.
        Parms p = baseline();
        c.change(p);
        const Checked r = check(p);
        EXPECT_EQ(r.status, c.warnings.empty() ? 0 : 1) << c.name;
        // Comparing the whole text also catches an extra warning, a repeated one or a wrong order,
        // which the status alone would not show.
        EXPECT_EQ(r.console, c.warnings + (c.warnings.empty() ? kPass : kFail)) << c.name;
    }
}

// Every double key refuses NaN and the infinities the model gives no meaning,
// whatever the range tests say; recovery_bmax = Inf (no cap) and msd_mlb =
// -Inf (no truncation below) pass.
TEST(CheckParms, RefusesEveryNonFiniteDoubleExceptTheMeaningfulInfinities)
{
    // Walking the table means a double key added to it later is covered without a change here.
    for (const KeySpec<Parms>& k : ParameterTable<Parms>()) {
        // real is a pointer to a double member and is null for keys of another type, which must be
        // skipped before it is used to write the value.
        if (!k.real) continue;
        for (double v : {kNaN, kInf, -kInf}) {
            Parms p = baseline();
            p.*k.real = v;
            const Checked c = check(p);
            // Only one sign of infinity is admitted for each of these two keys: recovery_bmax =
            // -Inf and msd_mlb = Inf are still refused, and so is NaN. The std::string makes this
            // a comparison of text and not of pointers.
            const bool admitted = (k.key == std::string("recovery_bmax") && v == kInf) ||
                                  (k.key == std::string("msd_mlb") && v == -kInf);
            const std::string expected = std::string("warning: ") + k.key +
                                         (std::isnan(v) ? " is not a number.\n" : " is not finite.\n");
            if (admitted) {
                EXPECT_EQ(c.status, 0) << k.key << " = " << v;
                EXPECT_EQ(c.console, kPass) << k.key << " = " << v;
            } else {
                EXPECT_EQ(c.status, 1) << k.key << " = " << v;
                // Only the start of the output is compared, because an infinite value may fail its
                // range test as well: beta = Inf prints "is not finite" and then its range
                // warning.
                EXPECT_EQ(c.console.compare(0, expected.size(), expected), 0) << c.console;
            }
        }
    }
    // The update weights are vectors, so the loop above passes over them; one infinite element in
    // each is tried here.
    for (auto weights : {&Parms::UpdateWeightOldV, &Parms::UpdateWeightOldQ, &Parms::UpdateWeightOldDefProb}) {
        Parms p = baseline();
        (p.*weights)[0] = kInf;
        // Searching backwards from position 0 can match only there, so this asks whether the
        // output starts with a warning.
        EXPECT_EQ(check(p).console.rfind("warning: ", 0), 0u);
        EXPECT_EQ(check(p).status, 1);
    }
}

TEST(CheckParms, StopsAtTheFirstBadUpdateWeight)
{
    Parms p = baseline();
    // clb is also tested before the weights, so its warning must survive the stop as well.
    p.clb = 0;
    p.UpdateWeightOldQ[1] = 1.5;
    p.bmax = 0;  // a test before the weights: still reported
    const Checked c = check(p);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.console, "warning: clb<=0.\nwarning: check grid width.\n"
                         "warning: invalid update weights detected.\n" + kFail);

    for (auto weights : {&Parms::UpdateWeightOldV, &Parms::UpdateWeightOldQ, &Parms::UpdateWeightOldDefProb}) {
        Parms q = baseline();
        (q.*weights)[0] = -0.1;
        (q.*weights)[1] = 2;
        // Both elements are out of range, yet one warning is expected, since the check ends at the
        // first bad weight.
        EXPECT_EQ(check(q).console, "warning: invalid update weights detected.\n" + kFail);
    }
}

// Each key the table gives a range is refused just outside it, with one
// warning (the checks' own for the keys they name, the table's for any
// other), and passes on a closed end.
TEST(CheckParms, AppliesTheRangeOfEveryKeyInTheTable)
{
    // Writes v through whichever member pointer the key has. An array key gets it in element 0 and
    // keeps its other elements; an integer key gets it cast to int32_t.
    auto set = [](Parms& p, const KeySpec<Parms>& k, double v) {
        if (k.real) p.*k.real = v;
        if (k.integer) p.*k.integer = static_cast<int32_t>(v);
        if (k.reals) (p.*k.reals)[0] = v;
        if (k.integers) (p.*k.integers)[0] = static_cast<int32_t>(v);
    };
    // Counts only lines that begin with "warning: ", so the verdict line is left out.
    auto warnings = [](const std::string& console) {
        const std::vector<std::string> lines = lines_of(console);
        auto warning = [](const std::string& l) { return l.rfind("warning: ", 0) == 0; };
        return std::count_if(lines.begin(), lines.end(), warning);
    };
    size_t ranged = 0;
    for (const KeySpec<Parms>& k : ParameterTable<Parms>()) {
        // A key that accepts any value has no end to step over.
        if (k.range.any()) continue;
        ++ranged;
        // One end of a range. An open bound is itself outside; a closed one is left by adding
        // step, which is -1 at the lower end and 1 at the upper end.
        struct End {
            double bound;
            bool open;
            double step;  // from the bound out of the range
        };
        // For a range such as 2 <= n < 8 this tries 1 at the closed lower end and 8 itself at the
        // open upper end. Whole steps are used so that the value also leaves the range of an
        // integer key.
        for (const End& end : {End{k.range.lo, k.range.lo_open, -1}, End{k.range.hi, k.range.hi_open, 1}}) {
            // Nothing lies beyond an infinite bound, so that side is unlimited and has no case.
            if (std::isinf(end.bound)) continue;
            Parms p = baseline();
            set(p, k, end.open ? end.bound : end.bound + end.step);
            const Checked out = check(p);
            EXPECT_EQ(out.status, 1) << k.key << " beyond " << end.bound;
            // Exactly one: a key that the checks already name must not be reported a second time
            // by the table's range.
            EXPECT_EQ(warnings(out.console), 1) << k.key << ": " << out.console;
            // An open bound was just refused, so there is no end value that should pass.
            if (end.open) continue;
            Parms q = baseline();
            set(q, k, end.bound);
            EXPECT_EQ(check(q).console, kPass) << k.key << " = " << end.bound;
        }
    }
    // Without this the test would pass without checking anything if no key in the table had a
    // range.
    EXPECT_GT(ranged, 0u);
}

// A small table of its own shows the warnings of the keys no test names.
struct Toy {
    // The defaults of the limited members lie inside the ranges given below, so a Toy without
    // changes causes no warning, and each case shows only the effect of what it sets.
    double a = 1;
    double b = 0.5;
    int32_t n = 4;
    std::vector<double> w = {0, 0.5};
    double any = -100;
};
// The rows cover the different shapes of range: a single open bound, a single closed bound, closed
// below and open above, open on both sides for an array, and no limit at all.
#define TOY_KEYS(KEY)                              \
    KEY(a, Double, 1, Above(0), None)              \
    KEY(b, Double, 2, AtLeast(0.25), None)         \
    KEY(n, Int32, 3, ClosedOpen(2, 8), None)       \
    KEY(w, PerRegime, 0, Open(-1, 1), None)        \
    KEY(any, Double, 4, kAnyValue, None)

}  // namespace

// Provides ParameterTable<Toy>() for the tests below. The unnamed namespace is closed around it,
// so the macro expands at file scope.
LIQ_DEFINE_PARAMETER_TABLE(Toy, TOY_KEYS)

namespace {

TEST(RangeTests, WarnOfEveryKeyNoTestNamesInTableOrder)
{
    struct Case {
        const char* name;
        std::function<void(Toy&)> change;
        std::string warnings;
    };
    // The warning text follows the shape of the range: one closed lower bound prints "b < 0.25",
    // two bounds print both conditions joined by ||. For w, one element outside (w[1] = -1) and
    // two elements outside ({1, 2}) both give a single line.
    const std::vector<Case> cases = {
        {"all inside", [](Toy&) {}, ""},
        {"named key outside", [](Toy& t) { t.a = 0; }, ""},
        {"lower ends", [](Toy& t) { t.b = 0.2; t.n = 1; t.w[1] = -1; },
         "warning: b < 0.25.\nwarning: n < 2 || n >= 8.\nwarning: w <= -1 || w >= 1.\n"},
        {"upper ends", [](Toy& t) { t.n = 8; t.w = {1, 2}; },
         "warning: n < 2 || n >= 8.\nwarning: w <= -1 || w >= 1.\n"},
        {"NaN passes", [](Toy& t) { t.b = kNaN; t.w[0] = kNaN; }, ""},
    };
    for (const Case& c : cases) {
        Toy t;
        c.change(t);
        RangeTests<Toy> tests{t, ParameterTable<Toy>()};
        // Calling a test on a key marks it as named in this tests object, whatever the result,
        // which is ignored here. That is why the case with a = 0 expects no warning although a is
        // out of range.
        OutsideRange(tests, &Toy::a);
        // Cleared after the named test, so the text compared below comes from WarnUnnamedRanges
        // alone.
        testmex::clear_console();
        EXPECT_EQ(WarnUnnamedRanges(tests), !c.warnings.empty()) << c.name;
        EXPECT_EQ(testmex::console(), c.warnings) << c.name;
    }
}

// A test that names several keys names each of them, also those after the
// first that fails.
TEST(RangeTests, NameEveryKeyOfATestWhateverItFinds)
{
    // All three keys are put out of range: a is below its bound, n is above, and w fails in its
    // second element.
    Toy t;
    t.a = -1;
    t.n = 100;
    t.w = {0, 7};
    RangeTests<Toy> tests{t, ParameterTable<Toy>()};
    EXPECT_TRUE(OutsideRange(tests, &Toy::a, &Toy::n, &Toy::w));
    testmex::clear_console();
    // a alone already makes the call above true. Had it stopped there, n and w would remain
    // unnamed and be warned of here.
    EXPECT_FALSE(WarnUnnamedRanges(tests));
    EXPECT_EQ(testmex::console(), "");

    // One side of a range.
    RangeTests<Toy> sides{t, ParameterTable<Toy>()};
    // A new object over the same values: n = 100 and w[1] = 7 are too high, so nothing is below.
    // In the next call a = -1 is too low and does not count, and n makes the result true.
    EXPECT_FALSE(BelowRange(sides, &Toy::n, &Toy::w));
    EXPECT_TRUE(AboveRange(sides, &Toy::a, &Toy::n));
}

// Text printed by one PrintParms call, with the console cleared first as in check.
std::string report(const Parms& p)
{
    testmex::clear_console();
    PrintParms(p);
    return testmex::console();
}

// What a report line shows: the text before ": ", without an index.
std::string label_of(const std::string& line)
{
    // "UpdateWeightOldV[1]: 0" gives "UpdateWeightOldV". Where ": " or '[' is missing, find
    // returns npos and substr keeps the whole text.
    const std::string label = line.substr(0, line.find(": "));
    return label.substr(0, label.find('['));
}

// Tells lines that belong to a key of the table from others, such as the heading or the derived
// zmin and xmax.
bool is_key(const std::string& label)
{
    for (const char* key : KeyNames(ParameterTable<Parms>()))
        if (label == key) return true;
    return false;
}

// The report of the baseline, line by line. Keys the text below does not
// name are left out: ReportsEveryKeyOnceAtItsPosition covers any key.
TEST(PrintParms, PrintsEveryParameterInOrder)
{
    // The z and x lines are derived from the grids and are not keys. With rho_mpr = 0.9 and
    // sigma_mpr = 1 the long-run deviation is 1 / sqrt(0.19), about 2.294, so two of them below
    // the mean 3 give xmin = -1.58831. Two regimes have only one UpdateRegimeIter entry, the
    // switch between them.
    const std::string expected =
        "Parameters: \n"
        "rra: 2\nbeta: 0.954\nclb: 1e-06\n"
        "msd_mDval: -0.006\nmsd_mlb: -0.006\nmsd_mub: 0.006\nmsd_mmean: 0\nmsd_mstd: 0.003\nmsd_mmass: 0.9545\n"
        "errtol_bisect: 1e-10\nmaxiters_bisect: 100\n"
        "r: 0.01\nholding_cost: 0.002\nprob_liqshock: 0.05\nprob_meet_mkt_maker_ND: 0.9\n"
        "prob_meet_mkt_maker_D: 0.3\nbargain_power_mkt_maker_ND: 0.1\nbargain_power_mkt_maker_D: 0.5\n"
        "reenterprob: 0.0385\n"
        "debt_z: 0.03\ndebt_m: 0.05\ndebt_writedown_reentry: 0.4\nrecovery_bmax: 10\nmax_def_prob: 0.75\n"
        "gridsize_tfp: 21\ngridsize_mpr: 3\ngridsize_b: 100\nbmax: 1.5\nwidth_std_tfp: 3\nwidth_std_mpr: 2\n"
        "zmin: -0.256579\nzmax: 0.256579\nxmin: -1.58831\nxmax: 7.58831\n"
        "conv_chk_width_std_tfp: 2\nconv_chk_width_std_mpr: 2\nconv_chk_b_ub: 1.5\n"
        "rho_tfp: 0.948503\nsigma_tfp: 0.027092\nd_y: -0.18819\nd_yy: 0.24558\n"
        "mean_mpr: 3\nrho_mpr: 0.9\nsigma_mpr: 1\ncorr_sdf_tfp_shock: 0.5\n"
        "maxiters: 4000\nerrtolV: 1e-06\nerrtolQ: 1e-06\nNumUpdateRegimes: 2\n"
        "UpdateRegimeIter[0]: 200\n"
        "UpdateWeightOldV[0]: 0.5\nUpdateWeightOldQ[0]: 0.9\nUpdateWeightOldDefProb[0]: 0.9\n"
        "UpdateWeightOldV[1]: 0\nUpdateWeightOldQ[1]: 0.8\nUpdateWeightOldDefProb[1]: 0.8\n";
    const std::vector<std::string> want = lines_of(expected);
    std::set<std::string> named;
    for (const std::string& line : want) named.insert(label_of(line));
    std::vector<std::string> got;
    // A line is dropped only if its label is a key that the text above does not name. A line that
    // is no key at all is kept, so unexpected output still fails the comparison.
    for (const std::string& line : lines_of(report(baseline())))
        if (named.count(label_of(line)) || !is_key(label_of(line))) got.push_back(line);
    EXPECT_EQ(got, want);
}

// Every key of the table: a scalar key with a report position has one line
// with its value, the lines in the order of their positions, before the
// update schedule; an array key one line per element; a key without a
// position none.
TEST(PrintParms, ReportsEveryKeyOnceAtItsPosition)
{
    const Parms& p = baseline();
    const std::vector<std::string> lines = lines_of(report(p));
    auto indexed = [](const std::string& l) { return l.find('[') != std::string::npos; };
    // Index of the first line with an index in brackets, where the update schedule begins. If
    // there is none, it equals the number of lines.
    const size_t schedule = static_cast<size_t>(std::find_if(lines.begin(), lines.end(), indexed) - lines.begin());
    // Sorting these tuples orders by report position first and table order second, so the line
    // numbers in the last element should then rise.
    std::vector<std::tuple<int, size_t, size_t>> positions;  // report position, table order, line
    for (const KeySpec<Parms>& k : ParameterTable<Parms>()) {
        // Numbers of the lines whose label is this key; its size shows whether the key is missing
        // or printed twice.
        std::vector<size_t> at;
        for (size_t i = 0; i < lines.size(); ++i)
            if (label_of(lines[i]) == k.key) at.push_back(i);
        const std::vector<double> values = KeyValues(p, k);
        if (k.reals || k.integers) {
            EXPECT_EQ(at.size(), values.size()) << k.key;
            for (size_t i : at) EXPECT_GE(i, schedule) << lines[i];
            continue;
        }
        // Position 0 means that a scalar key is not reported.
        if (k.report == 0) {
            EXPECT_TRUE(at.empty()) << k.key;
            continue;
        }
        // An ASSERT and not an EXPECT, because at[0] is read right after and would not exist for a
        // missing line.
        ASSERT_EQ(at.size(), 1u) << k.key;
        const std::string& line = lines[at[0]];
        EXPECT_LT(at[0], schedule) << line;
        // The 2 skips the ": " so that parsing starts at the value.
        const double shown = std::strtod(line.c_str() + line.find(": ") + 2, nullptr);
        // Rounding to six significant digits changes a value by at most 5e-6 of its size, inside
        // this relative tolerance. For a value of 0 the tolerance is 0, so exactly 0 must be
        // shown.
        EXPECT_NEAR(shown, values[0], 1e-5 * std::fabs(values[0])) << line;  // %g keeps six digits
        positions.emplace_back(k.report, positions.size(), at[0]);
    }
    // Keys of one position keep the table's order.
    std::sort(positions.begin(), positions.end());
    // Strictly rising line numbers mean that no two keys are swapped.
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LT(std::get<2>(positions[i - 1]), std::get<2>(positions[i])) << lines[std::get<2>(positions[i])];
}

TEST(PrintParms, ShowsTheLogTfpEndsAndTheScheduleOfEachRegime)
{
    Parms p = baseline();
    // Only the TFP levels are replaced and gridsize_tfp stays as it was, so the printed ends must
    // come from the first and last level: log(exp(-0.2)) = -0.2.
    p.grid_y_nd = {std::exp(-0.2), 1, std::exp(0.2)};
    p.NumUpdateRegimes = 1;
    // A single regime has no switch to a next one, so the list is empty and no UpdateRegimeIter
    // line may appear below.
    p.UpdateRegimeIter.clear();
    p.UpdateWeightOldV = {0.25};
    p.UpdateWeightOldQ = {0.5};
    p.UpdateWeightOldDefProb = {0.75};
    const std::string text = report(p);
    // The leading newline ties the match to the start of a line, and the two keys must be on
    // neighbouring lines.
    EXPECT_NE(text.find("\nzmin: -0.2\nzmax: 0.2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nNumUpdateRegimes: 1\n"), std::string::npos) << text;
    const std::set<std::string> schedule_keys = {"UpdateRegimeIter", "UpdateWeightOldV", "UpdateWeightOldQ",
                                                 "UpdateWeightOldDefProb"};
    std::vector<std::string> schedule;
    // Picks the schedule lines by label and keeps their order, so a line for a second regime or a
    // stray UpdateRegimeIter would show up in the comparison.
    for (const std::string& line : lines_of(text))
        if (schedule_keys.count(label_of(line))) schedule.push_back(line);
    EXPECT_EQ(schedule, (std::vector<std::string>{"UpdateWeightOldV[0]: 0.25", "UpdateWeightOldQ[0]: 0.5",
                                                  "UpdateWeightOldDefProb[0]: 0.75"}));
}

}  // namespace
