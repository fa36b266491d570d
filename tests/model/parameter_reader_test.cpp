// Reading the parameter record: key order and messages, the conversion rules,
// the update schedule, the refusals that protect the allocations, and the
// report of exhausted memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "parameter_structs.h"
#include "testmex_support.h"

// Allocation failure injection: when armed, the n-th allocation from now on
// throws std::bad_alloc. Counting without failing tells how many there are.
namespace {
// Allocations left until the one that throws; 0 means disarmed. The count stops at 0 after the
// throw, so each arming fails a single allocation and later ones succeed.
long g_countdown = 0;
long g_counted = 0;
bool g_counting = false;
}  // namespace

// Replaces the global operator for the whole test program, not just for the reader, so counting
// and failing must be switched on only around the call under test.
void* operator new(std::size_t size)
{
    if (g_counting) ++g_counted;
    // The order of the conditions matters: the count is decremented only while armed, so it does
    // not run below 0.
    if (g_countdown > 0 && --g_countdown == 0) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory; asking for one byte
    // avoids that.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc above, so both forms of delete must hand it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using fixtures::baseline_struct;
using fixtures::set_scalar;
using fixtures::set_vector;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Result of one read: status 0 for success or 1 for a refusal, and the text printed during that
// read alone.
struct Outcome {
    int32_t status;
    std::string console;
};

// Reads into a record the caller keeps, for tests that look at the stored values. The solver's
// grid limits apply unless a test asks for others.
Outcome read_into(Parms& p, const testmex::Array& s, GridLimits limits = GridLimits::Solver)
{
    const ParmView view = ViewOfStruct(s.get());
    // The console gathers text across calls. Without this, the exact comparisons of messages would
    // also see the output of earlier reads.
    testmex::clear_console();
    const int32_t status = ReadParms(p, view, limits);
    return {status, testmex::console()};
}

// For tests that need only status and message; the record is discarded.
Outcome read(const testmex::Array& s, GridLimits limits = GridLimits::Solver)
{
    Parms p;
    return read_into(p, s, limits);
}

// The message for a key that is not there at all: it ends after the name, whereas refused values
// add a colon and a reason.
std::string unable(const std::string& key) { return "Unable to read parameter " + key + "\n"; }

TEST(ReadParms, ReadsTheBaselineIntoACompleteRecord)
{
    Parms p;
    const Outcome o = read_into(p, baseline_struct());
    ASSERT_EQ(o.status, 0) << o.console;
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(p.rra, 2);
    EXPECT_EQ(p.msd_mstd, 0.003);
    EXPECT_EQ(p.d_y, -0.18819);
    EXPECT_EQ(p.maxiters_bisect, 100);
    EXPECT_EQ(p.r, 0.01);
    EXPECT_EQ(p.recovery_bmax, 10);
    EXPECT_EQ(p.conv_chk_b_ub, 1.5);
    EXPECT_EQ(p.gridsize_tfp, 21);
    EXPECT_EQ(p.gridsize_mpr, 3);
    EXPECT_EQ(p.gridsize_b, 100);
    EXPECT_EQ(p.sigma_tfp, 0.027092);
    EXPECT_EQ(p.corr_sdf_tfp_shock, 0.5);
    EXPECT_EQ(p.maxiters, 4000);
    EXPECT_EQ(p.errtolQ, 1e-6);
    EXPECT_EQ(p.NumUpdateRegimes, 2);
    // Two regimes have one change between them, hence one iteration here but two weights in each
    // array below.
    EXPECT_EQ(p.UpdateRegimeIter, std::vector<int32_t>{200});
    EXPECT_EQ(p.UpdateWeightOldV, (std::vector<double>{0.5, 0}));
    EXPECT_EQ(p.UpdateWeightOldQ, (std::vector<double>{0.9, 0.8}));
    EXPECT_EQ(p.UpdateWeightOldDefProb, (std::vector<double>{0.9, 0.8}));
    EXPECT_NEAR(p.msd_mmass, 0.9544997361036416, 1e-15);  // support of +-2 standard deviations

    EXPECT_EQ(p.grid_b.size(), 100u);
    EXPECT_EQ(p.grid_mpr.size(), 3u);
    for (const std::vector<double>* a : {&p.grid_y_nd, &p.grid_y_d, &p.grid_u_yd}) EXPECT_EQ(a->size(), 21u);
    // Transition matrices are stored flat: 21 * 21 = 441 entries for P_y, 3 * 3 = 9 for P_mpr and
    // 21 * 3 * 21 = 1323 for Q_y_mpr_ynext.
    EXPECT_EQ(p.P_y.size(), 21u * 21u);
    EXPECT_EQ(p.P_mpr.size(), 9u);
    EXPECT_EQ(p.Q_y_mpr_ynext.size(), 21u * 3u * 21u);
}

TEST(ReadParms, NamesEachMissingKey)
{
    for (const std::string& key : fixtures::parameter_keys()) {
        // A fresh structure for each key, so that exactly one key is missing at a time.
        testmex::Array s = baseline_struct();
        testmex::remove_field(s.get(), key.c_str());
        const Outcome o = read(s);
        EXPECT_EQ(o.status, 1) << key;
        EXPECT_EQ(o.console, unable(key));
    }
}

TEST(ReadParms, StopsAtTheFirstMissingKeyInReadingOrder)
{
    // The removal order is the reverse of the reading order, yet beta is named: the reader's order
    // decides, and it stops at the first failure.
    testmex::Array s = baseline_struct();
    testmex::remove_field(s.get(), "r");
    testmex::remove_field(s.get(), "beta");
    EXPECT_EQ(read(s).console, unable("beta"));

    // Removing the keys from the last to the first names each of them in turn.
    testmex::Array t = baseline_struct();
    const std::vector<std::string>& keys = fixtures::parameter_keys();
    // Removals add up in t, so after each one the key just removed is the earliest missing. This
    // holds only if parameter_keys() lists the keys in the order ReadParms reads them, so a change
    // of either order fails here.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        testmex::remove_field(t.get(), key->c_str());
        EXPECT_EQ(read(t).console, unable(*key));
    }
}

TEST(ReadParms, RefusesAFieldWithoutAValue)
{
    testmex::Array s = baseline_struct();
    // The field exists but holds no value, which is reported with a reason, unlike a missing
    // field.
    testmex::set_field(s.get(), "sigma_mpr", testmex::Array());
    const Outcome o = read(s);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.console, "Unable to read parameter sigma_mpr: expected a real double scalar, got no value.\n");
}

TEST(ReadParms, RefusesValuesThatAreNotRealDoubleData)
{
    // The value is a plain function pointer, so the lambdas cannot capture; each array is made
    // when its case runs.
    struct Case {
        const char* key;
        testmex::Array (*value)();
        const char* why;  // after "Unable to read parameter KEY: "
    };
    // The type is checked before the element count: UpdateWeightOldV expects two elements, yet a
    // single int32 is refused for its type. An empty double has the right type and so fails on the
    // count. There is no conversion even where the value would fit, as with int32 21, and complex
    // data is refused even with a zero imaginary part.
    const std::vector<Case> cases = {
        {"beta", [] { return testmex::make_empty_double(); }, "expected a scalar, got 0 elements."},
        {"beta", [] { return testmex::make_complex(0.95, 0.1); }, "expected a real double scalar, got complex double."},
        {"beta", [] { return testmex::make_string("0.95"); }, "expected a real double scalar, got char."},
        {"beta", [] { return testmex::make_logical(true); }, "expected a real double scalar, got logical."},
        {"gridsize_tfp", [] { return testmex::make_int32(21); }, "expected a real double scalar, got int32."},
        {"NumUpdateRegimes", [] { return testmex::make_empty_double(); }, "expected a scalar, got 0 elements."},
        {"UpdateWeightOldV", [] { return testmex::make_int32(1); }, "expected a real double array, got int32."},
        {"UpdateWeightOldQ", [] { return testmex::make_complex(0.9, 0); },
         "expected a real double array, got complex double."},
        {"UpdateRegimeIter", [] { return testmex::make_string("x"); }, "expected a real double array, got char."},
        {"msd_mstd", [] { return testmex::make_struct(); }, "expected a real double scalar, got struct."},
    };
    for (const Case& c : cases) {
        testmex::Array s = baseline_struct();
        testmex::set_field(s.get(), c.key, c.value());
        const Outcome o = read(s);
        EXPECT_EQ(o.status, 1) << c.key;
        EXPECT_EQ(o.console, "Unable to read parameter " + std::string(c.key) + ": " + c.why + "\n");
    }
}

TEST(ReadParms, TruncatesIntegerKeysTowardZero)
{
    struct Case {
        double given;
        int32_t stored;
    };
    // The range applies to the truncated value: 2147483647.9 becomes 2147483647 and is accepted,
    // although the given number exceeds the int32 maximum; the lower end behaves the same way. The
    // case -7.9 also shows that the reader takes a negative maxiters.
    const std::vector<Case> cases = {{2.9, 2}, {-0.5, 0}, {-7.9, -7}, {2147483647.9, 2147483647}, {-2147483648.9, -2147483648}};
    for (const Case& c : cases) {
        testmex::Array s = baseline_struct();
        set_scalar(s, "maxiters", c.given);
        Parms p;
        ASSERT_EQ(read_into(p, s).status, 0);
        EXPECT_EQ(p.maxiters, c.stored) << c.given;
    }
    testmex::Array s = baseline_struct();
    // The truncated size is the one that sizes the arrays: 40.9 gives 40 points, not 41. Elements
    // of integer arrays are truncated by the same rule, 199.99 to 199.
    set_scalar(s, "gridsize_tfp", 40.9);
    set_vector(s, "UpdateRegimeIter", {199.99});
    Parms p;
    ASSERT_EQ(read_into(p, s).status, 0);
    EXPECT_EQ(p.gridsize_tfp, 40);
    EXPECT_EQ(p.grid_y_nd.size(), 40u);
    EXPECT_EQ(p.UpdateRegimeIter, std::vector<int32_t>{199});
}

TEST(ReadParms, RefusesIntegerValuesWithoutAnInt32)
{
    const char* keys[] = {"maxiters_bisect", "gridsize_tfp", "gridsize_mpr", "gridsize_b", "maxiters", "NumUpdateRegimes"};
    // 2147483648 and -2147483649 are the first whole numbers outside int32 on either side. The
    // message shows six significant digits, so 2147483648 appears as 2.14748e+09.
    for (const char* key : keys)
        for (const auto& [v, shown] : {std::pair<double, const char*>{kNaN, "NaN"}, {kInf, "Inf"}, {-kInf, "-Inf"},
                                       {2147483648.0, "2.14748e+09"}, {-2147483649.0, "-2.14748e+09"},
                                       {1e300, "1e+300"}}) {
            testmex::Array s = baseline_struct();
            set_scalar(s, key, v);
            const Outcome o = read(s);
            EXPECT_EQ(o.status, 1) << key << " = " << v;
            EXPECT_EQ(o.console, "Unable to read parameter " + std::string(key) +
                                     ": expected a number within the int32 range, got " + shown + ".\n");
        }
    // Array elements follow the same rule. One element is what the baseline's two regimes expect,
    // so the count passes and the value itself is refused.
    for (const auto& [v, shown] : {std::pair<double, const char*>{kNaN, "NaN"}, {3e9, "3e+09"}}) {
        testmex::Array s = baseline_struct();
        set_vector(s, "UpdateRegimeIter", {v});
        EXPECT_EQ(read(s).console, std::string("Unable to read parameter UpdateRegimeIter: expected a number within "
                                               "the int32 range, got ") + shown + ".\n");
    }
}

TEST(ReadParms, RefusesMoreThanOneElementForAScalarKey)
{
    struct Case {
        const char* key;
        testmex::Array (*value)();
        const char* message;
    };
    // The first element would be a usable value in each case; it is not taken silently. The number
    // in the message is the total over all dimensions, so a 2 by 2 array counts as 4.
    const std::vector<Case> cases = {
        {"rra", [] { return testmex::make_double({3.0, 99.0, 98.0}); },
         "Unable to read parameter rra: expected a scalar, got 3 elements.\n"},
        {"gridsize_tfp", [] { return testmex::make_double({7, 500}, 1, 2); },
         "Unable to read parameter gridsize_tfp: expected a scalar, got 2 elements.\n"},
        {"NumUpdateRegimes", [] { return testmex::make_double({2, 2, 2, 2}, 2, 2); },
         "Unable to read parameter NumUpdateRegimes: expected a scalar, got 4 elements.\n"},
    };
    for (const Case& c : cases) {
        testmex::Array s = baseline_struct();
        testmex::set_field(s.get(), c.key, c.value());
        const Outcome o = read(s);
        EXPECT_EQ(o.status, 1) << c.key;
        EXPECT_EQ(o.console, c.message);
    }
}

TEST(ReadParms, ReadsElementOneOfAStructureArray)
{
    testmex::Array s = testmex::make_struct(1, 2);
    testmex::Array base = baseline_struct();
    for (const std::string& key : fixtures::parameter_keys()) {
        // mxGetField returns a pointer to a value that still belongs to base, so s is given a
        // copy.
        const mxArray* v = mxGetField(base.get(), 0, key.c_str());
        testmex::set_field(s.get(), key.c_str(), testmex::copy(v), 0);
        // A string would be refused for any of the keys, so a successful read proves that the
        // second element is not looked at.
        testmex::set_field(s.get(), key.c_str(), testmex::make_string("other element"), 1);
    }
    EXPECT_EQ(read(s).status, 0);

    // A 0 by 0 structure has field names but no element to read from, so the very first key counts
    // as missing although rra is a field.
    testmex::Array empty = testmex::make_struct(0, 0);
    testmex::set_field(empty.get(), "rra", testmex::Array());
    EXPECT_EQ(read(empty).console, unable(fixtures::parameter_keys().front()));
}

TEST(ReadParms, IgnoresExtraFields)
{
    testmex::Array s = baseline_struct();
    set_scalar(s, "gridsize_tfp", 7);
    Parms plain;
    ASSERT_EQ(read_into(plain, s).status, 0);
    // None of the three names is a key, but two come close: rho is the start of rho_tfp, and
    // UpdateWeightOldv differs from its key only in case. Names must therefore match in full and
    // in case. The three weights would be refused for two regimes if they were taken for the key.
    set_scalar(s, "comment", 1);
    testmex::set_field(s.get(), "rho", testmex::make_string("not a key"));
    set_vector(s, "UpdateWeightOldv", {5, 5, 5});
    Parms extra;
    ASSERT_EQ(read_into(extra, s).status, 0);
    // Both records come from the same inputs, so exact equality is right here, also for the
    // computed grids.
    EXPECT_EQ(extra.rho_tfp, plain.rho_tfp);
    EXPECT_EQ(extra.UpdateWeightOldV, plain.UpdateWeightOldV);
    EXPECT_EQ(extra.grid_y_nd, plain.grid_y_nd);
    EXPECT_EQ(extra.Q_y_mpr_ynext, plain.Q_y_mpr_ynext);
}

TEST(ReadParms, SizesTheScheduleFromNumUpdateRegimes)
{
    // One regime: no switch iterations, one weight each.
    testmex::Array one = baseline_struct();
    // With n regimes the reader expects n - 1 switch iterations and n weights in each weight
    // array. For n = 1 the iterations must be present but empty.
    set_scalar(one, "NumUpdateRegimes", 1);
    set_vector(one, "UpdateRegimeIter", {});
    set_vector(one, "UpdateWeightOldV", {0.5});
    set_vector(one, "UpdateWeightOldQ", {0.9});
    set_vector(one, "UpdateWeightOldDefProb", {0.8});
    Parms p;
    ASSERT_EQ(read_into(p, one).status, 0);
    EXPECT_TRUE(p.UpdateRegimeIter.empty());
    EXPECT_EQ(p.UpdateWeightOldDefProb, std::vector<double>{0.8});

    // An element too many is an error, not ignored: one regime has no change to schedule.
    set_vector(one, "UpdateRegimeIter", {200});
    EXPECT_EQ(read(one).console,
              "Unable to read parameter UpdateRegimeIter: expected 0 elements (one per change of regime), got 1.\n");

    // Three regimes: only the element count matters, not the shape.
    testmex::Array three = baseline_struct();
    set_scalar(three, "NumUpdateRegimes", 3);
    // A row here and set_vector elsewhere: the reader takes both, as long as the number of
    // elements fits.
    testmex::set_field(three.get(), "UpdateRegimeIter", testmex::make_double({100, 300}, 1, 2));
    set_vector(three, "UpdateWeightOldV", {0.5, 0.2, 0});
    testmex::set_field(three.get(), "UpdateWeightOldQ", testmex::make_double({0.9, 0.8, 0.7}, 1, 3));
    set_vector(three, "UpdateWeightOldDefProb", {0.9, 0.8, 0.7});
    Parms q;
    ASSERT_EQ(read_into(q, three).status, 0);
    EXPECT_EQ(q.UpdateRegimeIter, (std::vector<int32_t>{100, 300}));
    EXPECT_EQ(q.UpdateWeightOldQ, (std::vector<double>{0.9, 0.8, 0.7}));

    // Shapes 1 by 4, 2 by 2 and 4 by 1 all hold 4 elements, so the same message must come each
    // time.
    for (size_t rows : {1, 2, 4}) {
        testmex::set_field(three.get(), "UpdateWeightOldQ", testmex::make_double({0.9, 0.8, 0.7, 0.6}, rows, 4 / rows));
        EXPECT_EQ(read(three).console,
                  "Unable to read parameter UpdateWeightOldQ: expected 3 elements (one per update regime), got 4.\n")
            << rows << " rows";
    }
}

TEST(ReadParms, RefusesSizesThatCannotSizeTheArrays)
{
    struct Case {
        std::vector<std::pair<const char*, double>> values;
        std::string message;
    };
    const std::string prefix = "Unable to read parameter ";
    // Sizes are truncated before they are checked, so -0.9 becomes 0 and is refused as below 1.
    // Products are checked as soon as their last factor is read, and the message names that key:
    // 1000 * 2148 * 1000 is 2148000000, just too large, while 2148 * 2148 still fits. These sizes
    // would also break the memory bound, so the int32 check must come first.
    const std::vector<Case> cases = {
        {{{"gridsize_tfp", 0}}, prefix + "gridsize_tfp: the grid size must be at least 1.\n"},
        {{{"gridsize_tfp", -3}}, prefix + "gridsize_tfp: the grid size must be at least 1.\n"},
        {{{"gridsize_mpr", 0}}, prefix + "gridsize_mpr: the grid size must be at least 1.\n"},
        {{{"gridsize_b", -0.9}}, prefix + "gridsize_b: the grid size must be at least 1.\n"},
        {{{"NumUpdateRegimes", 0}}, prefix + "NumUpdateRegimes: the number of update regimes must be at least 1.\n"},
        {{{"NumUpdateRegimes", -2}}, prefix + "NumUpdateRegimes: the number of update regimes must be at least 1.\n"},
        // 46341^2 is just above 2^31 - 1.
        {{{"gridsize_tfp", 46341}}, prefix + "gridsize_tfp: gridsize_tfp*gridsize_tfp is larger than 2147483647.\n"},
        {{{"gridsize_tfp", 1}, {"gridsize_mpr", 46341}},
         prefix + "gridsize_mpr: gridsize_mpr*gridsize_mpr is larger than 2147483647.\n"},
        {{{"gridsize_tfp", 1000}, {"gridsize_mpr", 2148}},
         prefix + "gridsize_mpr: gridsize_tfp*gridsize_mpr*gridsize_tfp is larger than 2147483647.\n"},
        {{{"gridsize_b", 34087301}},  // times 21 * 3 is 2^31 + 5
         prefix + "gridsize_b: gridsize_b*gridsize_tfp*gridsize_mpr is larger than 2147483647.\n"},
    };
    // Where the solver's limits do not apply, the int32 range still does.
    for (const Case& c : cases) {
        testmex::Array s = baseline_struct();
        for (const auto& [key, value] : c.values) set_scalar(s, key, value);
        // Under the solver's limits, large sizes such as 46341 would be refused for their number
        // of grid points, and the product checks would not be reached.
        const Outcome o = read(s, GridLimits::Inspection);
        EXPECT_EQ(o.status, 1) << c.message;
        EXPECT_EQ(o.console, c.message);
    }
}

TEST(ReadParms, RefusesGridsBeyondTheLimitsBeforeBuildingThem)
{
    struct Case {
        std::vector<std::pair<const char*, double>> values;
        GridLimits limits;
        std::string message;  // empty: read
    };
    const std::string prefix = "Unable to read parameter ";
    const std::string memory = ": the grids and transition matrices would take more than 256 MiB.\n";
    // The first case sits exactly on all three solver limits and must pass; the next three exceed
    // one limit by one. The memory bound is 268435456 bytes: P_y with 5800 * 5800 doubles takes
    // 269120000. A grid of 34000000 debt points takes 272000000, while its product with 21 * 3 is
    // 2142000000 and still fits int32, so the memory message is the one expected.
    const std::vector<Case> cases = {
        {{{"gridsize_tfp", 256}, {"gridsize_mpr", 32}, {"gridsize_b", 512}}, GridLimits::Solver, ""},
        {{{"gridsize_tfp", 257}}, GridLimits::Solver, prefix + "gridsize_tfp: at most 256 grid points are allowed.\n"},
        {{{"gridsize_mpr", 33}}, GridLimits::Solver, prefix + "gridsize_mpr: at most 32 grid points are allowed.\n"},
        {{{"gridsize_b", 513}}, GridLimits::Solver, prefix + "gridsize_b: at most 512 grid points are allowed.\n"},
        // The inspection modules show what the solver would refuse, within
        // their memory bound.
        {{{"gridsize_tfp", 300}, {"gridsize_mpr", 33}, {"gridsize_b", 600}}, GridLimits::Inspection, ""},
        {{{"gridsize_tfp", 5800}}, GridLimits::Inspection, prefix + "gridsize_tfp" + memory},
        {{{"gridsize_tfp", 700}, {"gridsize_mpr", 1000}}, GridLimits::Inspection, prefix + "gridsize_mpr" + memory},
        {{{"gridsize_b", 34000000}}, GridLimits::Inspection, prefix + "gridsize_b" + memory},
    };
    for (const Case& c : cases) {
        testmex::Array s = baseline_struct();
        for (const auto& [key, value] : c.values) set_scalar(s, key, value);
        const Outcome o = read(s, c.limits);
        EXPECT_EQ(o.status, c.message.empty() ? 0 : 1) << c.message;
        EXPECT_EQ(o.console, c.message);
    }
}

TEST(ReadParms, ReportsTheFailedGridConstruction)
{
    testmex::Array s = baseline_struct();
    // The reader itself accepts a zero width; the discretisation refuses it.
    set_scalar(s, "width_std_mpr", 0);
    const Outcome o = read(s);
    EXPECT_EQ(o.status, 1);
    // The first message ends without a line break, so the reader's own line follows directly on
    // it.
    EXPECT_EQ(o.console, "ContructGrids:: check parameters"
                         "Error running tauchen2d_correlated.\n");

    // Restores a valid width, so that the single TFP point is the only cause of the second
    // failure.
    set_scalar(s, "width_std_mpr", 2);
    set_scalar(s, "gridsize_tfp", 1);  // positive, so it reaches the discretisation
    EXPECT_EQ(read(s).console, "ContructGrids:: check parameters"
                               "Error running tauchen2d_correlated.\n");
}

TEST(ReadParms, MShockMassIsTheNormalProbabilityOfTheSupport)
{
    testmex::Array s = baseline_struct();
    set_scalar(s, "msd_mmean", 0.01);
    set_scalar(s, "msd_mstd", 0.002);
    // The bounds lie at (0.008 - 0.01) / 0.002 = -1 and (0.014 - 0.01) / 0.002 = 2 standard
    // deviations from the mean.
    set_scalar(s, "msd_mlb", 0.01 - 0.002);
    set_scalar(s, "msd_mub", 0.01 + 0.004);
    Parms p;
    ASSERT_EQ(read_into(p, s).status, 0);
    EXPECT_NEAR(p.msd_mmass, 0.8185946141203637, 1e-12);  // P(-1 <= Z <= 2)

    // Real-valued keys may be infinite, unlike integer keys; the support is then the whole line
    // and the mass exactly 1.
    set_scalar(s, "msd_mlb", -kInf);
    set_scalar(s, "msd_mub", kInf);
    ASSERT_EQ(read_into(p, s).status, 0);
    EXPECT_EQ(p.msd_mmass, 1.0);
}

TEST(ReadParms, ReportsExhaustedMemoryAtEveryAllocation)
{
    const testmex::Array s = fixtures::small_struct();
    const ParmView view = ViewOfStruct(s.get());
    // If the table were first built in the counting run, its allocations would be counted but not
    // repeated later. The highest values of n would then never be reached, and those reads would
    // succeed.
    KeyNames(ParameterTable<Parms>());  // the table is built once, on first use
    {
        Parms p;
        g_counted = 0;
        // Counting covers the call alone; allocations by the test framework or by the record's
        // construction would inflate the number.
        g_counting = true;
        ReadParms(p, view, GridLimits::Solver);
        g_counting = false;
    }
    // Guards against an empty loop: with nothing counted, the test would pass without failing a
    // single allocation.
    ASSERT_GT(g_counted, 8);
    for (long n = 1; n <= g_counted; ++n) {
        // A new record each time, because vectors that kept their capacity from an earlier run
        // would need fewer allocations than were counted.
        Parms p;
        testmex::clear_console();
        g_countdown = n;
        const int32_t status = ReadParms(p, view, GridLimits::Solver);
        // Disarms at once, in case the read made fewer than n allocations; otherwise a later one
        // in the test itself would throw.
        g_countdown = 0;
        EXPECT_EQ(status, 1) << "allocation " << n;
        EXPECT_EQ(testmex::console(), "Unable to allocate memory for the parameter arrays.\n") << "allocation " << n;
    }
}

TEST(ReadParmArray, CopiesExactlyTheExpectedCountAndPrintsNothing)
{
    testmex::Array s = baseline_struct();
    testmex::set_field(s.get(), "grid", testmex::make_double({1, 2, 3, 4, 5, 6}, 2, 3));
    testmex::set_field(s.get(), "unset", testmex::Array());
    set_vector(s, "none", {});
    const ParmView view = ViewOfStruct(s.get());
    testmex::clear_console();

    // One slot more than the array needs; the -1 in the last slot shows a write past the requested
    // count.
    std::vector<double> dest(7, -1);
    EXPECT_EQ(ReadParmArray(dest.data(), view, 6, "grid"), 0);
    EXPECT_EQ(dest, (std::vector<double>{1, 2, 3, 4, 5, 6, -1}));
    // Zero elements requested from an empty array is a success, not a missing value.
    EXPECT_EQ(ReadParmArray(dest.data(), view, 0, "none"), 0);

    // The count must match exactly: asking for fewer than the 6 elements is refused just like
    // asking for more, and so are zero and negative counts.
    for (int32_t count : {5, 7, 0, -1}) EXPECT_EQ(ReadParmArray(dest.data(), view, count, "grid"), 1) << count;
    EXPECT_EQ(ReadParmArray(dest.data(), view, 1, "absent"), 1);
    EXPECT_EQ(ReadParmArray(dest.data(), view, 1, "unset"), 1);
    EXPECT_EQ(ReadParmArray(dest.data(), view, 1, "none"), 1);
    // Failed calls leave the destination as it was; nothing is copied before the checks have
    // passed.
    EXPECT_EQ(dest, (std::vector<double>{1, 2, 3, 4, 5, 6, -1}));
    // The caller has to report a failure, since only the return value tells of it.
    EXPECT_EQ(testmex::console(), "");
}

}  // namespace
