// runLiquidityVfi through the test MEX layer: call checks, errors, the solve
// loop's iteration and regime rules, the console lines and the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "read_parms.h"
#include "parameter_fuzz.h"
#include "solver/liquidity_vfi_risk_averse_mex.h"
#include "testmex_support.h"

namespace {

using testmex::Array;

// Used as device number and display interval, where the conversion to an integer needs a defined
// result for values that have none.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// 3 TFP points, 1 mpr point, 4 debt points: 12 states, solves in milliseconds.
Array tiny_struct()
{
    Array s = fixtures::baseline_struct();
    fixtures::set_scalar(s, "gridsize_tfp", 3);
    fixtures::set_scalar(s, "gridsize_mpr", 1);
    fixtures::set_scalar(s, "gridsize_b", 4);
    return s;
}

// Tolerances no solve can meet, so the loop runs maxiters + 1 passes.
void never_converge(Array& s, double maxiters)
{
    fixtures::set_scalar(s, "maxiters", maxiters);
    // An error is the largest absolute change, so it is at least 0 and stays above -1.
    fixtures::set_scalar(s, "errtolV", -1);
    fixtures::set_scalar(s, "errtolQ", -1);
}

// The weight is the share of the old iterate that is kept: 0 is a full update, 1 keeps the iterate
// as it was. With one regime the switch list is empty and each weight vector has one element.
void single_regime(Array& s, double weight)
{
    fixtures::set_scalar(s, "NumUpdateRegimes", 1);
    fixtures::set_vector(s, "UpdateRegimeIter", {});
    fixtures::set_vector(s, "UpdateWeightOldV", {weight});
    fixtures::set_vector(s, "UpdateWeightOldQ", {weight});
    fixtures::set_vector(s, "UpdateWeightOldDefProb", {weight});
}

// The device is a double, as a caller would pass it, so that tests can hand over 1.7, NaN or 1e12
// and see how it is converted.
testmex::Call solve(const Array& s, double useDevice = 0, double display = 0)
{
    // The call receives raw pointers, so both handles must live until it returns.
    Array dev = testmex::make_double(useDevice);
    Array disp = testmex::make_double(display);
    return testmex::call(mexFunction, 1, {s.get(), dev.get(), disp.get()});
}

// Requires a call that did not raise: at() throws when there is no output. The values come back as
// a separate vector and outlive the call's arrays.
std::vector<double> field(const testmex::Call& c, const char* name)
{
    return testmex::values(mxGetField(c.outputs.at(0).get(), 0, name));
}

double scalar(const testmex::Call& c, const char* name) { return field(c, name).at(0); }


// A wrong number of inputs and a wrong number of outputs share this text; only the identifier
// tells them apart.
const std::string kUsage =
    "Correct format: output = runLiquidityVfi(parm_struc, useDevice, DisplayInterval)\n"
    "            or [output, info] = runLiquidityVfi(parm_struc, useDevice, DisplayInterval, opts)\n";

TEST(RunLiquidityVfiCallChecks, EachMalformedCallRaisesItsError)
{
    Array s = tiny_struct();
    Array zero = testmex::make_double(0);
    Array i32 = testmex::make_int32(1);
    Array flag = testmex::make_logical(true);
    Array text = testmex::make_string("x");
    Array missing_beta = tiny_struct();
    testmex::remove_field(missing_beta.get(), "beta");
    // With two keys missing, the console must name beta alone, which shows that reading stops at
    // the first failure.
    testmex::remove_field(missing_beta.get(), "r");
    Array too_many_states = tiny_struct();  // 700 * 1000 * 2^20 states
    // Each size is beyond its use here, and together they make about 7.3e11 states, far too many
    // to allocate. The refusal names gridsize_tfp, because 700 exceeds its limit of 256 and it is
    // the first one reported.
    fixtures::set_scalar(too_many_states, "gridsize_tfp", 700);
    fixtures::set_scalar(too_many_states, "gridsize_mpr", 1000);
    fixtures::set_scalar(too_many_states, "gridsize_b", 1 << 20);
    Array too_much_debt = tiny_struct();
    // One more than the 512 allowed, so the test sits right at the limit.
    fixtures::set_scalar(too_much_debt, "gridsize_b", 513);
    Array empty = testmex::make_empty_double();
    // Its real part is 0, a valid device and interval, so reading only the real part would let it
    // through.
    Array complex = testmex::make_complex(0, 1);
    Array sparse = testmex::make_sparse(1, 1, {1});
    Array pair = testmex::make_double({0, 1});

    // The inputs are borrowed pointers, so the arrays declared above have to outlive the table.
    struct Case {
        const char* what;
        int nlhs;
        std::vector<const mxArray*> inputs;
        std::string id, text, console;
    };
    // Two identifiers separate the failures of inputs 1 and 2: a value of another class is
    // InputNotDouble, and a double that is empty, complex, sparse or longer than one element is
    // InputNotScalar. The console stays empty unless the parameters were being read.
    const Case cases[] = {
        {"two inputs", 1, {s.get(), zero.get()}, "runLiquidityVfi:nrhs", kUsage, ""},
        {"five inputs", 1, {s.get(), zero.get(), zero.get(), s.get(), zero.get()}, "runLiquidityVfi:nrhs", kUsage, ""},
        {"no output", 0, {s.get(), zero.get(), zero.get()}, "runLiquidityVfi:nlhs", kUsage, ""},
        {"three outputs", 3, {s.get(), zero.get(), zero.get()}, "runLiquidityVfi:nlhs", kUsage, ""},
        {"input 0 not a struct", 1, {zero.get(), zero.get(), zero.get()}, "runLiquidityVfi:InputNotStruc",
         "Input[0] must be a structure.\n", ""},
        {"useDevice int32", 1, {s.get(), i32.get(), zero.get()}, "runLiquidityVfi:InputNotDouble",
         "Input[1] must be a number.\n", ""},
        {"DisplayInterval logical", 1, {s.get(), zero.get(), flag.get()}, "runLiquidityVfi:InputNotDouble",
         "Input[2] must be a number.\n", ""},
        {"DisplayInterval char", 1, {s.get(), zero.get(), text.get()}, "runLiquidityVfi:InputNotDouble",
         "Input[2] must be a number.\n", ""},
        {"first missing key wins", 1, {missing_beta.get(), zero.get(), zero.get()}, "runLiquidityVfi:ReadParms",
         "Error reading parameters.\n", "Unable to read parameter beta\n"},
        {"grids beyond the solver's limits, refused before anything is built", 1,
         {too_many_states.get(), zero.get(), zero.get()}, "runLiquidityVfi:ReadParms", "Error reading parameters.\n",
         "Unable to read parameter gridsize_tfp: at most 256 grid points are allowed.\n"},
        {"debt grid beyond the limit", 1, {too_much_debt.get(), zero.get(), zero.get()}, "runLiquidityVfi:ReadParms",
         "Error reading parameters.\n", "Unable to read parameter gridsize_b: at most 512 grid points are allowed.\n"},
        {"useDevice empty", 1, {s.get(), empty.get(), zero.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[1] must be a real scalar.\n", ""},
        {"useDevice complex", 1, {s.get(), complex.get(), zero.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[1] must be a real scalar.\n", ""},
        {"useDevice sparse", 1, {s.get(), sparse.get(), zero.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[1] must be a real scalar.\n", ""},
        {"useDevice two elements", 1, {s.get(), pair.get(), zero.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[1] must be a real scalar.\n", ""},
        {"DisplayInterval empty", 1, {s.get(), zero.get(), empty.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[2] must be a real scalar.\n", ""},
        {"DisplayInterval complex", 1, {s.get(), zero.get(), complex.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[2] must be a real scalar.\n", ""},
        {"DisplayInterval sparse", 1, {s.get(), zero.get(), sparse.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[2] must be a real scalar.\n", ""},
        {"DisplayInterval two elements", 1, {s.get(), zero.get(), pair.get()}, "runLiquidityVfi:InputNotScalar",
         "Input[2] must be a real scalar.\n", ""},
    };
    for (const Case& c : cases) {
        // The count before the call is the baseline. The outputs are cleared before it is
        // compared, since arrays held by the caller would otherwise look like a leak.
        const long before = testmex::live_arrays();
        testmex::Call r = testmex::call(mexFunction, c.nlhs, c.inputs);
        EXPECT_TRUE(r.raised) << c.what;
        EXPECT_EQ(r.error_id, c.id) << c.what;
        EXPECT_EQ(r.error_text, c.text) << c.what;
        EXPECT_EQ(r.console, c.console) << c.what;
        r.outputs.clear();
        EXPECT_EQ(testmex::live_arrays(), before) << c.what << ": the call leaked arrays";
    }
}

// A field that is no key warns once, naming the nearest key, and the solve
// goes on with the keys that are there; a valid structure warns nothing.
TEST(RunLiquidityVfiCallChecks, UnknownFieldsWarnWithTheNearestKeyAndTheSolveGoesOn)
{
    Array s = tiny_struct();
    fixtures::set_scalar(s, "maxiters", 0);
    // Met at once: a solve stopped at the iteration limit would warn too.
    fixtures::set_scalar(s, "errtolV", 1e300);
    // Any finite change of ordinary size is below 1e300, so pass 1 already counts as converged and
    // leaves no other warning to confuse the count.
    fixtures::set_scalar(s, "errtolQ", 1e300);
    Array zero = testmex::make_double(0);
    testmex::Call plain = testmex::call(mexFunction, 1, {s.get(), zero.get(), zero.get()});
    ASSERT_FALSE(plain.raised) << plain.error_text;
    EXPECT_TRUE(plain.warnings.empty());

    // One name lacks a letter and the other differs only by its capital; the correct keys remain
    // in the structure with their own values.
    fixtures::set_scalar(s, "prob_liqshok", 0.1);
    fixtures::set_scalar(s, "Beta", 0.5);
    testmex::Call r = testmex::call(mexFunction, 1, {s.get(), zero.get(), zero.get()});
    ASSERT_FALSE(r.raised) << r.error_text;
    // Stops the test here if the count is wrong, because both entries are read below.
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].id, "runLiquidityVfi:UnknownParameter");
    EXPECT_EQ(r.warnings[0].text, "Unknown parameter prob_liqshok is ignored; did you mean prob_liqshock?");
    EXPECT_EQ(r.warnings[1].text, "Unknown parameter Beta is ignored; did you mean beta?");
    // Equality with the first solve shows that Beta = 0.5 had no influence on the result and that
    // beta kept its value.
    EXPECT_EQ(field(r, "CVND"), field(plain, "CVND"));
}

// Seeded malformed structures: every call either solves, with transition
// matrices that are distributions, or raises one of the module's errors after
// documented console messages; warnings are only of unknown fields and of a
// solve stopped at the iteration limit; nothing leaks.
TEST(RunLiquidityVfiCallChecks, MalformedStructuresEndInDocumentedOutcomes)
{
    Array base = fixtures::small_struct();
    // Three passes per structure keep 400 cases quick; convergence is not the point here.
    fixtures::set_scalar(base, "maxiters", 2);
    Array zero = testmex::make_double(0);
    int solved = 0;
    // The seed is fixed, so a failing description can be found again in another run.
    for (const fixtures::FuzzCase& c : fixtures::MalformedStructures(base, fixtures::parameter_keys(), 20261221, 400)) {
        const long live = testmex::live_arrays();
        {
            // The inner scope ends the life of r and its outputs before the live count of a solved
            // case is compared.
            const testmex::Call r = testmex::call(mexFunction, 1, {c.parameters.get(), zero.get(), zero.get()});
            EXPECT_EQ(fixtures::UndocumentedConsole(r.console), "") << c.description;
            // A warning of an unconverged solve is accepted only from a call that returned a
            // result; unknown fields may be reported either way.
            for (const testmex::Warning& w : r.warnings)
                EXPECT_TRUE(w.id == "runLiquidityVfi:UnknownParameter" ||
                            (w.id == "runLiquidityVfi:NotConverged" && !r.raised))
                    << c.description << ": " << w.id;
            if (r.raised) {
                // Identifier and text are checked as a pair, so a known identifier with another
                // message still fails.
                const bool documented =
                    (r.error_id == "runLiquidityVfi:ReadParms" && r.error_text == "Error reading parameters.\n") ||
                    (r.error_id == "runLiquidityVfi:SolveModel" && r.error_text == "Error in SolveModel.\n");
                EXPECT_TRUE(documented) << c.description << ": " << r.error_id << " " << r.error_text;
                continue;
            }
            ++solved;
            // The row lengths are taken from the returned grids and not from the base structure,
            // because a changed structure may have other grid sizes and still solve.
            const size_t ny = field(r, "grid_y_nd").size(), nmpr = field(r, "grid_mpr").size();
            EXPECT_TRUE(fixtures::RowsAreDistributions(field(r, "prob_y"), ny)) << c.description;
            EXPECT_TRUE(fixtures::RowsAreDistributions(field(r, "prob_mpr"), nmpr)) << c.description;
            // Its rows run over the next TFP state, so they have ny entries, as those of prob_y
            // do.
            EXPECT_TRUE(fixtures::RowsAreDistributions(field(r, "prob_RN_y_mpr_ynext"), ny)) << c.description;
        }
        EXPECT_EQ(testmex::live_arrays(), live) << c.description;
    }
    EXPECT_GT(solved, 10);  // the table also reaches the solver
}

TEST(RunLiquidityVfiCallChecks, DriverFailuresPrintTheirReasonThenRaiseSolveModel)
{
    Array bad = tiny_struct();
    // The value can be read but fails the parameter checks, so the failure comes from the driver
    // and not from the reader.
    fixtures::set_scalar(bad, "rra", 1);
    Array good = tiny_struct();

    struct Case {
        const char* what;
        const Array* s;
        double useDevice;
        std::string console;
    };
    // The console shows how far the driver got: the first case stops at the checks, the others
    // pass them and stop at the device. The number is cut towards zero (1.7 becomes 1), NaN
    // becomes -1, and values too large for 32 bits become 2147483647.
    const Case cases[] = {
        {"failed checks", &bad, 0,
         "warning: rra<=0 or rra==1.\nParameters do not satisfy checks.\nError with parameter(s)."},
        {"absent device", &good, 1,
         "Parameters satisfy checks.\nError: program requested device 1; only 1 device(s) are available.\n"},
        {"1.7 truncates to device 1", &good, 1.7,
         "Parameters satisfy checks.\nError: program requested device 1; only 1 device(s) are available.\n"},
        {"negative device", &good, -1,
         "Parameters satisfy checks.\nError: program requested device -1; only 1 device(s) are available.\n"},
        {"NaN device", &good, kNaN,
         "Parameters satisfy checks.\nError: program requested device -1; only 1 device(s) are available.\n"},
        {"infinite device", &good, kInf,
         "Parameters satisfy checks.\nError: program requested device 2147483647; only 1 device(s) are "
         "available.\n"},
        {"device beyond int32", &good, 1e12,
         "Parameters satisfy checks.\nError: program requested device 2147483647; only 1 device(s) are "
         "available.\n"},
    };
    for (const Case& c : cases) {
        const long before = testmex::live_arrays();
        testmex::Call r = solve(*c.s, c.useDevice);
        EXPECT_TRUE(r.raised) << c.what;
        EXPECT_EQ(r.error_id, "runLiquidityVfi:SolveModel") << c.what;
        EXPECT_EQ(r.error_text, "Error in SolveModel.\n") << c.what;
        EXPECT_EQ(r.console, c.console) << c.what;
        r.outputs.clear();
        EXPECT_EQ(testmex::live_arrays(), before) << c.what;
    }
}

TEST(RunLiquidityVfiResult, HasTheTwentyThreeFieldsInOrderWithTheirSizes)
{
    Array s = fixtures::small_struct();  // ny 5, nmpr 2, nb 12
    fixtures::set_scalar(s, "maxiters", 30);
    // Taken before the solve so that the last line can show that nothing remains once the outputs
    // are released.
    const long before = testmex::live_arrays();
    testmex::Call r = solve(s);
    ASSERT_FALSE(r.raised) << r.error_text << r.console;
    const mxArray* out = r.outputs.at(0).get();
    // The order is part of the result, so a new or moved field has to be entered here at its
    // place.
    const std::vector<std::string> names = {
        "iter",    "err_qH_ND", "err_qL_ND", "err_qH_D",  "err_qL_D",    "err_defprob", "err_CVD",  "err_CVND",
        "CVD",     "CVND",      "qH_ND",     "qL_ND",     "qH_D",        "qL_D",        "defprob",  "defthresh",
        "idx_bchoice", "prob_y", "prob_mpr", "prob_RN_y_mpr_ynext", "grid_y_nd", "grid_y_d", "grid_mpr"};
    ASSERT_EQ(testmex::field_names(out), names);
    // 5 TFP x 2 mpr x 12 debt points give 120 states.
    const size_t n = 120;
    // The matrices come back as single columns: prob_y has 5 * 5 = 25 elements, prob_mpr 2 * 2 = 4
    // and prob_RN_y_mpr_ynext 5 * 2 * 5 = 50.
    const std::vector<std::pair<const char*, size_t>> sizes = {
        {"iter", 1}, {"err_CVND", 1}, {"CVD", n}, {"idx_bchoice", n}, {"prob_y", 25}, {"prob_mpr", 4},
        {"prob_RN_y_mpr_ynext", 50}, {"grid_y_nd", 5}, {"grid_y_d", 5}, {"grid_mpr", 2}};
    for (const auto& [name, rows] : sizes) {
        const mxArray* f = mxGetField(out, 0, name);
        EXPECT_EQ(testmex::rows(f), rows) << name;
        EXPECT_EQ(testmex::cols(f), 1u) << name;
    }
    // The values are whole numbers stored as doubles, counted from zero, so the largest is 11 for
    // 12 debt points; -1 is also allowed.
    for (double idx : field(r, "idx_bchoice")) {
        EXPECT_EQ(idx, std::floor(idx));
        EXPECT_GE(idx, -1);
        EXPECT_LE(idx, 11);
    }
    // The grids and matrices are the reader's, unchanged.
    const Parms p = fixtures::read(s);
    EXPECT_EQ(field(r, "prob_RN_y_mpr_ynext"), p.Q_y_mpr_ynext);
    EXPECT_EQ(field(r, "grid_y_d"), p.grid_y_d);
    EXPECT_EQ(field(r, "prob_mpr"), p.P_mpr);
    r.outputs.clear();
    EXPECT_EQ(testmex::live_arrays(), before);
}

TEST(RunLiquidityVfiLoop, PassCountFollowsMaxitersAndConvergence)
{
    struct Case {
        const char* what;
        double maxiters, errtol;
        double iter;
    };
    // The limit is tested after a pass and allows one more than maxiters, so even maxiters = 0
    // runs a pass. A tolerance of -1 cannot be met, and 1e300 is met by the first pass.
    const Case cases[] = {
        {"maxiters 0 runs one pass", 0, -1, 1},
        {"maxiters 5 unconverged runs six", 5, -1, 6},
        {"tolerances met at once stop after pass 1", 100, 1e300, 1},
    };
    for (const Case& c : cases) {
        Array s = tiny_struct();
        fixtures::set_scalar(s, "maxiters", c.maxiters);
        fixtures::set_scalar(s, "errtolV", c.errtol);
        fixtures::set_scalar(s, "errtolQ", c.errtol);
        testmex::Call r = solve(s);
        ASSERT_FALSE(r.raised) << c.what << r.console;
        EXPECT_EQ(scalar(r, "iter"), c.iter) << c.what;
    }
}

TEST(RunLiquidityVfiLoop, FirstPassErrorsAreTheFreshValuesFromZero)
{
    // From the zero start, a full update (weight 0) moves every iterated
    // array to its fresh value, so the errors are the largest |fresh| values.
    Array s = tiny_struct();
    single_regime(s, 0);
    fixtures::set_scalar(s, "maxiters", 0);
    testmex::Call r = solve(s);
    ASSERT_FALSE(r.raised) << r.console;
    // Starting from 0 gives 0 for an empty vector. From a zero iterate the change |fresh - 0| is
    // |fresh| exactly, so the comparisons below need no tolerance.
    auto max_abs = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m = std::fmax(m, std::fabs(x));
        return m;
    };
    EXPECT_EQ(scalar(r, "err_CVD"), max_abs(field(r, "CVD")));
    EXPECT_EQ(scalar(r, "err_CVND"), max_abs(field(r, "CVND")));
    EXPECT_EQ(scalar(r, "err_qH_ND"), max_abs(field(r, "qH_ND")));
    EXPECT_EQ(scalar(r, "err_defprob"), max_abs(field(r, "defprob")));
    // Rules out the trivial case in which error and values are both zero.
    EXPECT_GT(scalar(r, "err_qH_ND"), 0);
}

TEST(RunLiquidityVfiLoop, WeightOneFreezesTheIterateButStillMeasuresTheChange)
{
    Array s = tiny_struct();
    single_regime(s, 1);
    // Four passes run, so the iterate has to stay at its zero start through repeated updates.
    never_converge(s, 3);
    testmex::Call r = solve(s);
    ASSERT_FALSE(r.raised);
    for (const char* name : {"CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob"})
        for (double v : field(r, name)) EXPECT_EQ(v, 0.0) << name;
    // The error is the distance from the old iterate to the fresh values before weighting;
    // measured after weighting it would be 0 here and a frozen solve would look converged.
    EXPECT_GT(scalar(r, "err_CVND"), 0);
}

// Regime j + 1 begins with pass UpdateRegimeIter[j] + 1. The schedules
// below freeze the iterate (weight 1) in regime 1 only, so a solve that
// reaches regime 2 equals a plain full-update solve with one pass fewer.
TEST(RunLiquidityVfiLoop, RegimeScheduleAdvancesAtMostOneRegimePerPass)
{
    struct Case {
        const char* what;
        std::vector<double> schedule;
        double maxiters;          // passes = maxiters + 1
        double plain_maxiters;    // the equal full-update solve
    };
    // With {0, 0} both switches are due at pass 1, but only one is taken, so regime 2 waits for
    // pass 2. With {200, 50} the second switch is long overdue when regime 1 begins at pass 201,
    // and it is taken at pass 202. Of the 202 passes 201 are full, which equals the plain solve
    // with maxiters = 200.
    const Case cases[] = {
        {"0,0: pass 1 in regime 1 (frozen), pass 2 in regime 2", {0, 0}, 1, 0},
        {"0,0: frozen first pass then two full passes", {0, 0}, 2, 1},
        {"200,50: pass 201 frozen", {200, 50}, 200, 199},
        {"200,50: pass 202 in regime 2", {200, 50}, 201, 200},
    };
    for (const Case& c : cases) {
        Array s = tiny_struct();
        never_converge(s, c.maxiters);
        // Three regimes need two switch passes and three weights. Regimes are numbered from zero,
        // so the middle weight of 1 belongs to regime 1.
        fixtures::set_scalar(s, "NumUpdateRegimes", 3);
        fixtures::set_vector(s, "UpdateRegimeIter", c.schedule);
        for (const char* w : {"UpdateWeightOldV", "UpdateWeightOldQ", "UpdateWeightOldDefProb"})
            fixtures::set_vector(s, w, {0, 1, 0});
        Array plain = tiny_struct();
        never_converge(plain, c.plain_maxiters);
        single_regime(plain, 0);

        testmex::Call scheduled = solve(s);
        testmex::Call reference = solve(plain);
        ASSERT_FALSE(scheduled.raised || reference.raised) << c.what;
        EXPECT_EQ(scalar(scheduled, "iter"), c.maxiters + 1) << c.what;
        // The frozen pass must leave no trace in the iterate, so the arrays are compared exactly.
        for (const char* name : {"CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob"})
            EXPECT_EQ(field(scheduled, name), field(reference, name)) << c.what << ": " << name;
    }
}

TEST(RunLiquidityVfiConsole, DisplayOffPrintsOnlyTheCheckAndDeviceLines)
{
    // An interval below one, negative, NaN or infinite has to mean no display rather than an error
    // or a division by zero.
    for (double display : {0.0, 0.9, -3.0, kNaN, kInf}) {
        Array s = tiny_struct();
        fixtures::set_scalar(s, "maxiters", 4);
        testmex::Call r = solve(s, 0, display);
        ASSERT_FALSE(r.raised) << display;
        EXPECT_EQ(r.console, "Parameters satisfy checks.\nRunning with CPU device 0 of 1.\n") << display;
    }
}

TEST(RunLiquidityVfiConsole, DisplayIntervalThreePrintsProgressEveryThirdPassAndTheClosingLines)
{
    Array s = tiny_struct();
    // Six passes make the last one a multiple of the interval 3, so the regular line for pass 6
    // and the closing line both appear.
    never_converge(s, 5);
    testmex::Call r = solve(s, 0, 3);
    ASSERT_FALSE(r.raised);

    // This text ends the parameter report. Splitting here lets the test match the rest exactly
    // without repeating the whole report.
    const std::string report_end = "UpdateWeightOldDefProb[1]: 0.8\nParameters satisfy checks.\n";
    const size_t at = r.console.find(report_end);
    // Must stop on failure, as the position is used to cut the string on the next lines.
    ASSERT_NE(at, std::string::npos) << r.console;
    EXPECT_EQ(r.console.rfind("Parameters: \n", 0), 0u);
    const std::string tail = r.console.substr(at + report_end.size());

    // The alternatives have no brackets of their own. They work because each use stands inside
    // parentheses, which also make the four errors capture groups 1 to 4.
    const std::string num = "[-+0-9.e]+|nan|inf";
    auto progress = [&](int iter) {
        return "iter " + std::to_string(iter) + ", err\\(defprob\\)=(" + num + "), err\\(qs\\)=(" + num +
               "), err\\(CVD\\)=(" + num + "), err\\(CVND\\)=(" + num + ")\\. [0-9.e+-]+ seconds elapsed\\.\n";
    };
    // Progress for pass 6 is expected twice: once from the loop, and once after the line that
    // reports the stop.
    const std::regex expected("Running with CPU device 0 of 1\\.\n"
                              "Memory allocated for value function iteration\\. Total host memory: [0-9.]+ GBs\\. "
                              "Free memory: [0-9.]+ GBs\\.\n" +
                              progress(3) + progress(6) +
                              "Program stopped after 6 iterations\\. [0-9.e+-]+ seconds elapsed\\.\n" + progress(6));
    EXPECT_TRUE(std::regex_match(tail, expected)) << tail;

    // The closing progress line repeats the errors of the last pass.
    std::smatch m;
    // Searching from the end picks the closing line and not the identical prefix printed inside
    // the loop.
    const std::string last_line = tail.substr(tail.rfind("iter 6"));
    ASSERT_TRUE(std::regex_match(last_line, m, std::regex(progress(6))));
    char printed[64];
    // The console shows six significant digits, so the returned error is formatted the same way
    // and compared as text. Group 4 is err(CVND).
    std::snprintf(printed, sizeof printed, "%g", scalar(r, "err_CVND"));
    EXPECT_EQ(m[4].str(), printed);

    // Every progress line reaches the console as soon as it is printed.
    const std::vector<size_t> flushes = testmex::flush_offsets();
    // The line about the stopped program ends in the same words, so it is held to the same rule as
    // the progress lines.
    size_t line_end = r.console.find("seconds elapsed.\n", at);
    while (line_end != std::string::npos) {
        // The position just past the newline must itself be a flush offset; a later flush that
        // covers several lines at once does not count.
        const size_t end = line_end + std::string("seconds elapsed.\n").size();
        EXPECT_NE(std::find(flushes.begin(), flushes.end(), end), flushes.end()) << "no flush at " << end;
        line_end = r.console.find("seconds elapsed.\n", end);
    }
}

TEST(RunLiquidityVfiConsole, MemoryLineRoundsToHundredthsOfGigabytes)
{
    // A gigabyte is 2^30 bytes here, so 16 of them give exactly 16, and a third of one is cut to
    // 0.33.
    EXPECT_EQ(MemoryReportGigabytes(size_t{16} << 30), 16.0);
    EXPECT_EQ(MemoryReportGigabytes((size_t{1} << 30) / 3), 0.33);
    EXPECT_EQ(MemoryReportGigabytes(size_t{1} << 27), 0.13);  // 12.5 hundredths: the half rounds away from zero
}

TEST(RunLiquidityVfiModel, RiskFreePriceWhenDefaultNeverPaysAndNoLiquidityShock)
{
    // Output in default is 0 (cost above output), so default is worse than
    // any feasible repayment; without liquidity shocks the price of a bond
    // that is always repaid is (M + (1-M) z) / (M + r).
    Array s = fixtures::small_struct();
    fixtures::set_scalar(s, "d_y", 2);
    fixtures::set_scalar(s, "d_yy", 0);
    fixtures::set_scalar(s, "prob_liqshock", 0);
    // The generous limit and the tight tolerances below make the remaining iteration error small
    // against the 1e-6 allowed in the price comparison.
    fixtures::set_scalar(s, "maxiters", 3000);
    fixtures::set_scalar(s, "errtolQ", 1e-10);
    fixtures::set_scalar(s, "errtolV", 1e-8);
    testmex::Call r = solve(s);
    ASSERT_FALSE(r.raised) << r.console;
    // 3001 passes would mean that the loop ran into its limit, and the prices would then not be
    // the fixed point the formula describes.
    ASSERT_LT(scalar(r, "iter"), 3001) << "did not converge";
    // These repeat the values of the calibration in use and must change with it. They give (0.05 +
    // 0.95 * 0.03) / (0.05 + 0.01) = 0.0785 / 0.06, about 1.3083.
    const double M = 0.05, z = 0.03, rf = 0.01;
    const double risk_free = (M + (1 - M) * z) / (M + rf);
    const std::vector<double> q = field(r, "qH_ND"), d = field(r, "defprob");
    // The formula holds only where default has probability exactly 0, so other states are skipped;
    // the counter makes sure that at least one state was compared.
    int repaid = 0;
    for (size_t k = 0; k < q.size(); ++k)
        if (d[k] == 0.0) {
            EXPECT_NEAR(q[k], risk_free, 1e-6) << "state " << k;
            ++repaid;
        }
    EXPECT_GT(repaid, 0);
}

}  // namespace
