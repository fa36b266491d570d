// The extended form [out, info] = runLiquidityVfi(p, useDevice,
// DisplayInterval, opts) through the test MEX layer: the same result as the
// three-argument form, the refusals of malformed options, the initial guess,
// the convergence record, the warning of an unconverged solve and the
// interrupt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "parameter_structs.h"
#include "testmex_support.h"

namespace {

using testmex::Array;

// The order matters: column q of info.error_history belongs to kIterated[q], and entry 1 of the
// cycle's low and high vectors is read as qL_ND. The refusal of seven overlong arrays also expects
// the first name here, qH_ND, to be the one reported.
const char* const kIterated[] = {"qH_ND", "qL_ND", "qH_D", "qL_D", "defprob", "CVD", "CVND"};

// 3 TFP points, 1 mpr point, 4 debt points: 12 states.
Array tiny_struct()
{
    // The three sizes multiply to 3 x 1 x 4 = 12, the state count quoted in the expected refusals
    // and the length of the guess arrays built below; changing one size means changing those too.
    Array s = fixtures::baseline_struct();
    fixtures::set_scalar(s, "gridsize_tfp", 3);
    fixtures::set_scalar(s, "gridsize_mpr", 1);
    fixtures::set_scalar(s, "gridsize_b", 4);
    return s;
}

// The weight is the share of the old iterate kept in an update: 0 replaces it by the fresh values,
// 1 keeps it unchanged. One call sets the same weight for values, prices and default probability.
void single_regime(Array& s, double weight)
{
    // With a single regime there is no pass at which to switch, so the switch list is empty and
    // each weight vector has exactly one element.
    fixtures::set_scalar(s, "NumUpdateRegimes", 1);
    fixtures::set_vector(s, "UpdateRegimeIter", {});
    for (const char* w : {"UpdateWeightOldV", "UpdateWeightOldQ", "UpdateWeightOldDefProb"})
        fixtures::set_vector(s, w, {weight});
}

// A change is measured as an absolute value, so it cannot fall to -1 and the loop runs until its
// limit. The limit allows one pass more than maxiters: 20 gives 21 passes.
void never_converge(Array& s, double maxiters)
{
    fixtures::set_scalar(s, "maxiters", maxiters);
    fixtures::set_scalar(s, "errtolV", -1);
    fixtures::set_scalar(s, "errtolQ", -1);
}

// The guess is copied into the options, so callers may pass a pointer into a temporary, as
// guess_with(...).get() does, or into the result of an earlier call that stays in use.
Array options_with_guess(const mxArray* guess)
{
    Array opts = testmex::make_struct();
    testmex::set_field(opts.get(), "InitialGuess", testmex::copy(guess));
    return opts;
}

// The three-argument form with one output, or with `nlhs` outputs and, when
// given, the options as a fourth input.
testmex::Call solve(const Array& s, int nlhs = 1, const mxArray* opts = nullptr, double display = 0)
{
    // The input list holds raw pointers only, so these two handles must stay in scope until the
    // call returns.
    Array dev = testmex::make_double(0);
    Array disp = testmex::make_double(display);
    std::vector<const mxArray*> inputs = {s.get(), dev.get(), disp.get()};
    // The options are appended only when given; otherwise the call really has three inputs, and
    // the three-argument form is what gets tested.
    if (opts) inputs.push_back(opts);
    return testmex::call(mexFunction, nlhs, inputs);
}

// The pointer borrows from the Call and is valid only while that object keeps its outputs. at()
// throws when the output does not exist, so tests assert that the call did not raise first;
// info_of also needs a call with two outputs.
const mxArray* out_of(const testmex::Call& c) { return c.outputs.at(0).get(); }
const mxArray* info_of(const testmex::Call& c) { return c.outputs.at(1).get(); }

// Returns the values as a separate vector, which stays usable after the structure is gone; sub()
// below returns a pointer into the structure instead, for nested structures and text.
std::vector<double> field(const mxArray* s, const char* name) { return testmex::values(mxGetField(s, 0, name)); }
double scalar(const mxArray* s, const char* name) { return field(s, name).at(0); }
const mxArray* sub(const mxArray* s, const char* name) { return mxGetField(s, 0, name); }
// The record is nested two deep: info.largest_change has one field per iterated array, and that
// field is itself a structure with the change, its tolerance and its place.
const mxArray* largest(const testmex::Call& c, const char* quantity)
{
    return sub(sub(info_of(c), "largest_change"), quantity);
}

// Comparing bytes is stricter than ==, as it tells 0.0 from -0.0, and it also accepts a NaN with
// identical bits. The sizes are compared first so that memcmp cannot read past the shorter vector.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(RunLiquidityVfiOptions, ExtendedFormReturnsTheSameResultBitForBit)
{
    // 300 passes of the small grid: both regimes, not converged.
    Array s = fixtures::small_struct();
    // The loop runs maxiters + 1 passes, so 299 gives the 300 passes named above.
    fixtures::set_scalar(s, "maxiters", 299);
    Array no_options = testmex::make_struct();
    const testmex::Call plain = solve(s);
    // The second output and the fourth input are added one at a time, so a difference can be
    // traced to one of them. An empty options structure must behave like no options.
    const testmex::Call two_outputs = solve(s, 2);
    const testmex::Call four_inputs = solve(s, 2, no_options.get());
    // A raised call may have no output to read, so the test must stop here before out_of is used
    // on it.
    for (const testmex::Call* c : {&plain, &two_outputs, &four_inputs}) ASSERT_FALSE(c->raised) << c->error_text;
    const std::vector<std::string> names = testmex::field_names(out_of(plain));
    // The count keeps the loops below from passing on an empty list of names, where nothing would
    // be compared.
    ASSERT_EQ(names.size(), 23u);
    for (const testmex::Call* c : {&two_outputs, &four_inputs}) {
        ASSERT_EQ(testmex::field_names(out_of(*c)), names);
        for (const std::string& name : names)
            EXPECT_TRUE(same_bits(field(out_of(*c), name.c_str()), field(out_of(plain), name.c_str()))) << name;
    }
}

TEST(RunLiquidityVfiOptions, EachMalformedOptionIsRefusedBeforeTheSolveAndLeaksNothing)
{
    Array s = tiny_struct();
    // One pass is enough: this result serves as a well-formed template whose fields and sizes
    // matter, not its convergence.
    fixtures::set_scalar(s, "maxiters", 0);
    const testmex::Call previous = solve(s);
    ASSERT_FALSE(previous.raised);
    const mxArray* result = out_of(previous);

    // Another grid with the same 12 states (3 x 2 x 2): only its grid fields tell.
    Array other = tiny_struct();
    fixtures::set_scalar(other, "gridsize_mpr", 2);
    fixtures::set_scalar(other, "gridsize_b", 2);
    fixtures::set_scalar(other, "maxiters", 0);
    const testmex::Call other_grid = solve(other);
    ASSERT_FALSE(other_grid.raised);

    // Replaces one field in a copy of the good result, so the refusal can come only from that
    // field, and the template stays intact for the later cases.
    auto guess_with = [&](const char* name, Array value) {
        Array g = testmex::copy(result);
        testmex::set_field(g.get(), name, std::move(value));
        return g;
    };
    // The position is zero-based while the messages count from one: position 4 is reported as
    // CVND(5), and position 11, the last of 12, as CVND(12).
    auto values_with = [&](size_t at, double v) {
        std::vector<double> x = field(result, "CVND");
        x[at] = v;
        return testmex::make_double(x, x.size(), 1);
    };
    // Seven arrays of 13 elements and nothing else.
    Array bare_too_long = testmex::make_struct();
    // 13 is one more than the 12 states. With no grid fields in the structure, the element count
    // is the only thing that can reveal the mismatch.
    for (const char* q : kIterated)
        testmex::set_field(bare_too_long.get(), q, testmex::make_double(std::vector<double>(13, 0.5), 13, 1));
    Array missing = testmex::copy(result);
    testmex::remove_field(missing.get(), "qL_D");

    const std::string needs = "CVD, CVND, qH_ND, qL_ND, qH_D, qL_D and defprob (a previous result will do).";
    // Five TFP points give 5 x 1 x 4 = 20 states, so the 3-point result disagrees with this
    // calibration both in its TFP grid and in its array lengths.
    Array five_tfp = tiny_struct();
    fixtures::set_scalar(five_tfp, "gridsize_tfp", 5);

    // A case owns its options but only points to its parameters, so the array pointed to must
    // outlive the list. An unset pointer selects the tiny calibration.
    struct Case {
        const char* what;
        Array opts;
        std::string id, text;
        const Array* parameters = nullptr;  // the tiny calibration unless given
    };
    // The list is filled by push_back so that the option arrays can be moved in; an initializer
    // list would have to copy them.
    std::vector<Case> cases;
    cases.push_back({"options not a structure", testmex::make_double(1), "runLiquidityVfi:InputNotStruc",
                     "Input[3] must be a structure of options with one element.\n"});
    // This is a structure, so it passes the class half of the rule and fails on having two
    // elements.
    cases.push_back({"a structure array of two", testmex::make_struct(1, 2), "runLiquidityVfi:InputNotStruc",
                     "Input[3] must be a structure of options with one element.\n"});
    {
        // The value is a valid guess and only the name lacks a letter, so the refusal must come
        // from the name. A misspelled option is an error here, whereas an unknown parameter field
        // only warns.
        Array typo = testmex::make_struct();
        testmex::set_field(typo.get(), "InitalGuess", testmex::copy(result));
        cases.push_back({"misspelled option", std::move(typo), "runLiquidityVfi:UnknownOption",
                         "Unknown option InitalGuess; did you mean InitialGuess? The options are InitialGuess, Strategy and "
                         "StartFrom.\n"});
    }
    // The strategy options.
    auto opts_of = [](const char* name, Array value, const char* second = nullptr, Array other = Array()) {
        // The second option is attached only when it is named; otherwise its default array is left
        // unused. Both values are moved into the structure.
        Array o = testmex::make_struct();
        testmex::set_field(o.get(), name, std::move(value));
        if (second) testmex::set_field(o.get(), second, std::move(other));
        return o;
    };
    // Takes over both arrays, so callers pass copies when they still need the original calibration
    // or result.
    auto start_of = [&](Array p0, Array out0) {
        Array start = testmex::make_struct();
        testmex::set_field(start.get(), "p", std::move(p0));
        testmex::set_field(start.get(), "out", std::move(out0));
        return start;
    };
    const std::string strategy_refusal = "opts.Strategy must be 'plain', 'robust' or 'fast'.\n";
    const std::string start_shape =
        "opts.StartFrom must hold a calibration of the same grid and its solution: opts.StartFrom = struct('p', "
        "p0, 'out', out0).\n";
    // "Robust" differs from an accepted name only in its capital letter, so the match is
    // case-sensitive.
    for (const char* name : {"quick", "Robust", ""}) {
        cases.push_back({"unknown strategy", opts_of("Strategy", testmex::make_string(name)),
                         "runLiquidityVfi:Strategy", strategy_refusal});
    }
    cases.push_back({"strategy not text", opts_of("Strategy", testmex::make_double(1)), "runLiquidityVfi:Strategy",
                     strategy_refusal});
    // The guess itself is well formed; it is refused because the robust strategy takes its start
    // as a calibration together with its solution.
    cases.push_back({"initial guess with the robust strategy",
                     opts_of("Strategy", testmex::make_string("robust"), "InitialGuess", testmex::copy(result)),
                     "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess starts the plain and fast strategies; give the robust strategy a start as "
                     "opts.StartFrom = struct('p', p0, 'out', out0).\n"});
    const std::string start_needs_robust =
        "opts.StartFrom is the start of the robust strategy (opts.Strategy); the plain and fast strategies start "
        "from opts.InitialGuess.\n";
    // No strategy is named here, yet the refusal is the one for the plain strategy, which is the
    // default; the next case names the fast strategy explicitly.
    cases.push_back({"start with the plain strategy",
                     opts_of("StartFrom", start_of(testmex::copy(s.get()), testmex::copy(result))),
                     "runLiquidityVfi:StartFrom", start_needs_robust});
    cases.push_back({"start with the fast strategy",
                     opts_of("Strategy", testmex::make_string("fast"), "StartFrom",
                             start_of(testmex::copy(s.get()), testmex::copy(result))),
                     "runLiquidityVfi:StartFrom", start_needs_robust});
    // The lambda is called on the spot to build a start that has p but lacks out. A missing field
    // gets the same message as a start that is no structure at all.
    cases.push_back({"start without out",
                     opts_of("Strategy", testmex::make_string("robust"), "StartFrom", [&] {
                         Array start = testmex::make_struct();
                         testmex::set_field(start.get(), "p", testmex::copy(s.get()));
                         return start;
                     }()),
                     "runLiquidityVfi:StartFrom", start_shape});
    cases.push_back({"start not a structure",
                     opts_of("Strategy", testmex::make_string("robust"), "StartFrom", testmex::make_double(0)),
                     "runLiquidityVfi:StartFrom", start_shape});
    // Calibration and solution agree with each other here, both 3 x 2 x 2, but not with the 3 x 1
    // x 4 grid being solved. The message speaks of p, so p is checked before out.
    cases.push_back({"start of another grid",
                     opts_of("Strategy", testmex::make_string("robust"), "StartFrom",
                             start_of(testmex::copy(other.get()), testmex::copy(out_of(other_grid)))),
                     "runLiquidityVfi:StartFrom",
                     "opts.StartFrom.p has another grid than the parameters: a start must be of the same grid.\n"});
    // Now p matches and only the solution is foreign. Its arrays have the right 12 elements, so
    // the mismatch shows only in grid_mpr, with 2 points against 1.
    cases.push_back({"start whose solution is of another grid",
                     opts_of("Strategy", testmex::make_string("robust"), "StartFrom",
                             start_of(testmex::copy(s.get()), testmex::copy(out_of(other_grid)))),
                     "runLiquidityVfi:StartFrom",
                     "opts.StartFrom.out.grid_mpr has 2 points, but the parameters have gridsize_mpr = 1: the guess "
                     "belongs to another grid.\n"});
    {
        Array number = testmex::make_struct();
        testmex::set_field(number.get(), "InitialGuess", testmex::make_double(0));
        cases.push_back({"guess not a structure", std::move(number), "runLiquidityVfi:InitialGuess",
                         "opts.InitialGuess must be a structure with one element holding CVD, CVND, qH_ND, qL_ND, "
                         "qH_D, qL_D and defprob (a previous result will do).\n"});
    }
    // The other fields of the result are all present, so the message has to name the one that was
    // removed.
    cases.push_back({"guess without qL_D", options_with_guess(missing.get()), "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess has no field qL_D; it needs " + needs + "\n"});
    const std::string not_double =
        " must be a real double array (not complex, sparse or of another class).\n";
    // This array has one element instead of 12 as well as the wrong class. The expected message is
    // about the class, so that check comes before the length check.
    cases.push_back({"int32 array", options_with_guess(guess_with("qH_D", testmex::make_int32(1)).get()),
                     "runLiquidityVfi:InitialGuess", "opts.InitialGuess.qH_D" + not_double});
    cases.push_back({"complex array", options_with_guess(guess_with("CVD", testmex::make_complex(1, 1)).get()),
                     "runLiquidityVfi:InitialGuess", "opts.InitialGuess.CVD" + not_double});
    // With 12 rows and one column the element count is right, so the storage form alone causes the
    // refusal.
    cases.push_back({"sparse array", options_with_guess(guess_with("defprob", testmex::make_sparse(12, 1, {1})).get()),
                     "runLiquidityVfi:InitialGuess", "opts.InitialGuess.defprob" + not_double});
    cases.push_back({"logical array", options_with_guess(guess_with("qL_ND", testmex::make_logical(true)).get()),
                     "runLiquidityVfi:InitialGuess", "opts.InitialGuess.qL_ND" + not_double});
    cases.push_back({"NaN inside", options_with_guess(guess_with("CVND", values_with(4, NAN)).get()),
                     "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess.CVND(5) is NaN: the guess must hold finite values.\n"});
    // A negative infinity in the last position shows that the scan reaches the end of the array
    // and does not look for positive infinity only.
    cases.push_back({"infinity last", options_with_guess(guess_with("CVND", values_with(11, -INFINITY)).get()),
                     "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess.CVND(12) is infinite: the guess must hold finite values.\n"});
    cases.push_back({"seven arrays for another state count", options_with_guess(bare_too_long.get()),
                     "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess.qH_ND has 13 elements, but the grid of the parameters has 12 states (4 debt x "
                     "1 mpr x 3 TFP points): the guess belongs to another grid.\n"});
    // Comparing lengths alone would accept this guess, since 3 x 2 x 2 and 3 x 1 x 4 are both 12
    // states; the grid fields carried by a previous result settle it.
    cases.push_back({"result of another grid with the same state count", options_with_guess(out_of(other_grid)),
                     "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess.grid_mpr has 2 points, but the parameters have gridsize_mpr = 1: the guess "
                     "belongs to another grid.\n"});
    // The arrays have 12 elements where 20 are needed, yet the message names grid_y_nd: when grid
    // fields are present they are compared before the array lengths.
    cases.push_back({"result for fewer TFP points", options_with_guess(result), "runLiquidityVfi:InitialGuess",
                     "opts.InitialGuess.grid_y_nd has 3 points, but the parameters have gridsize_tfp = 5: the guess "
                     "belongs to another grid.\n",
                     &five_tfp});

    for (const Case& c : cases) {
        // The count is taken after all the cases are built, so their own arrays are part of the
        // baseline and only what the call leaves behind can change it.
        const long before = testmex::live_arrays();
        testmex::Call r = solve(c.parameters ? *c.parameters : s, 2, c.opts.get());
        EXPECT_TRUE(r.raised) << c.what;
        EXPECT_EQ(r.error_id, c.id) << c.what;
        EXPECT_EQ(r.error_text, c.text) << c.what;
        // Refused before the parameter checks, the device and any allocation.
        EXPECT_EQ(r.console, "") << c.what;
        EXPECT_TRUE(r.warnings.empty()) << c.what;
        // Outputs belong to the caller and would count as live, so they are released before the
        // comparison.
        r.outputs.clear();
        EXPECT_EQ(testmex::live_arrays(), before) << c.what << ": the call leaked arrays";
    }
}

TEST(RunLiquidityVfiOptions, InitialGuessFillsEachIteratedArray)
{
    // Weight 1 freezes the iterate: the result is the guess itself, so any
    // array loaded into the wrong place shows.
    Array s = tiny_struct();
    single_regime(s, 1);
    // Three passes run, so the guess has to survive repeated updates and not just the first.
    never_converge(s, 2);
    Array guess = testmex::make_struct();
    for (size_t q = 0; q < 7; ++q) {
        std::vector<double> v(12);
        // Array q starts at 0.1 * (q + 1) and rises by 0.001 per element: element 3 of qL_ND (q =
        // 1) is 0.203. The largest rise is 0.011, below the 0.1 between arrays, so the ranges do
        // not overlap and a swapped array or element is visible.
        for (size_t i = 0; i < v.size(); ++i) v[i] = 0.1 * static_cast<double>(q + 1) + 0.001 * static_cast<double>(i);
        testmex::set_field(guess.get(), kIterated[q], testmex::make_double(v, 3, 4));  // any shape
    }
    Array opts = options_with_guess(guess.get());
    const testmex::Call r = solve(s, 2, opts.get());
    ASSERT_FALSE(r.raised) << r.error_text;
    // Exact equality is intended, because an update with weight 1 must return the old value
    // unchanged.
    for (const char* q : kIterated) EXPECT_EQ(field(out_of(r), q), field(guess.get(), q)) << q;
}

TEST(RunLiquidityVfiOptions, WarmStartFromTheConvergedSolutionConvergesAtOnce)
{
    Array s = fixtures::small_struct();
    const testmex::Call cold = solve(s, 2);
    ASSERT_FALSE(cold.raised);
    // The warm start proves something only if the first solve ended by meeting its tolerances and
    // not at the limit.
    ASSERT_EQ(testmex::text(sub(info_of(cold), "stop_reason")), "converged");
    Array opts = options_with_guess(out_of(cold));  // all 23 fields: the others are ignored
    const testmex::Call warm = solve(s, 2, opts.get());
    ASSERT_FALSE(warm.raised) << warm.error_text;
    EXPECT_EQ(testmex::text(sub(info_of(warm), "stop_reason")), "converged");
    EXPECT_LE(scalar(info_of(warm), "iterations"), 2);
    // A further pass may still move a converged iterate by about the tolerance, so the results are
    // compared within ten times errtolQ and not for equality.
    const double tolQ = scalar(s.get(), "errtolQ");
    for (const char* q : {"qH_ND", "qL_D", "defprob"}) {
        const std::vector<double> a = field(out_of(warm), q), b = field(out_of(cold), q);
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 10 * tolQ) << q << " state " << i;
    }
}

TEST(RunLiquidityVfiInfo, HoldsTheLoopsVerdictAndEveryPassesErrors)
{
    Array s = fixtures::small_struct();
    // A limit of 9 gives 10 passes, which is far from convergence and fixes the number of rows in
    // the history.
    fixtures::set_scalar(s, "maxiters", 9);
    const testmex::Call r = solve(s, 2);
    ASSERT_FALSE(r.raised);
    const mxArray* info = info_of(r);
    // Both the names and their order are pinned, so adding, renaming or moving a field of info has
    // to be matched here.
    EXPECT_EQ(testmex::field_names(info),
              (std::vector<std::string>{"converged", "stop_reason", "iterations", "seconds", "error_history",
                                        "farthest", "largest_change", "cycle", "strategy", "route",
                                        "plain_converged"}));
    EXPECT_EQ(testmex::text(sub(info, "strategy")), "plain");
    EXPECT_EQ(scalar(info, "plain_converged"), 0);
    // The class is checked separately because the value read on the next line comes back as a
    // double and would hide a numeric flag.
    EXPECT_TRUE(testmex::is_logical(sub(info, "converged")));
    EXPECT_EQ(scalar(info, "converged"), 0);
    EXPECT_EQ(testmex::text(sub(info, "stop_reason")), "maxiters");
    EXPECT_EQ(scalar(info, "iterations"), 10);
    EXPECT_GE(scalar(info, "seconds"), 0);
    const mxArray* history = sub(info, "error_history");
    ASSERT_EQ(testmex::rows(history), 10u);
    ASSERT_EQ(testmex::cols(history), 7u);
    // The last row holds the result's errors, in the order of its fields.
    const std::vector<double> h = testmex::values(history);
    // The matrix is stored by columns with 10 rows, so the last pass of quantity q sits at q * 10
    // + 9: for qL_ND (q = 1) that is element 19.
    for (size_t q = 0; q < 7; ++q)
        EXPECT_EQ(h[q * 10 + 9], scalar(out_of(r), (std::string("err_") + kIterated[q]).c_str())) << kIterated[q];
    // The first rows from the zero start: each pass's own errors, not a copy.
    EXPECT_NE(h[0], h[1]);
}

TEST(RunLiquidityVfiInfo, LocatesEachLargestChangeAndCountsTheStatesAboveTolerance)
{
    // One undamped pass from zero: each change is the fresh value itself, so
    // the largest change sits at the largest |value| of the result (the first
    // such state).
    Array s = fixtures::small_struct();  // nb 12, nmpr 2, ny 5
    single_regime(s, 0);
    fixtures::set_scalar(s, "maxiters", 0);
    // These tolerances are chosen to fall inside the range of the first-pass values, so that some
    // states lie above them and others do not; the check after the loop insists on that.
    fixtures::set_scalar(s, "errtolQ", 0.5);
    fixtures::set_scalar(s, "errtolV", 30);
    const testmex::Call r = solve(s, 2);
    ASSERT_FALSE(r.raised);
    const mxArray* out = out_of(r);
    // These must equal the sizes in small_struct, since the state number is decomposed with them
    // below. The debt index runs fastest, then the mpr index, then the TFP index.
    const int nb = 12, nmpr = 2;
    int strictly_between = 0;
    for (const char* q : kIterated) {
        const std::vector<double> v = field(out, q);
        // The two value arrays are judged by errtolV, the prices and the default probability by
        // errtolQ.
        const double tol = (std::string(q) == "CVD" || std::string(q) == "CVND") ? 30 : 0.5;
        size_t at = 0;
        int above = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            // The strict comparison keeps the first of several equal maxima, which is the state
            // the record must name.
            if (std::fabs(v[i]) > std::fabs(v[at])) at = i;
            if (std::fabs(v[i]) > tol) ++above;
        }
        const mxArray* c = largest(r, q);
        EXPECT_EQ(scalar(c, "change"), std::fabs(v[at])) << q;
        EXPECT_EQ(scalar(c, "tolerance"), tol) << q;
        EXPECT_EQ(scalar(c, "state"), at + 1.0) << q;
        // For example at = 65 gives debt 65 % 12 = 5, mpr 65 / 12 % 2 = 1 and TFP 65 / 12 / 2 = 2,
        // and back again 5 + 12 * (1 + 2 * 2) = 65. The record counts from one, so it would hold
        // 6, 2 and 3.
        const int ib = static_cast<int>(at) % nb, impr = static_cast<int>(at) / nb % nmpr,
                  iy = static_cast<int>(at) / nb / nmpr;
        EXPECT_EQ(scalar(c, "debt_index"), ib + 1) << q;
        EXPECT_EQ(scalar(c, "mpr_index"), impr + 1) << q;
        EXPECT_EQ(scalar(c, "tfp_index"), iy + 1) << q;
        // The debt grid is evenly spaced from 0 to 1.5, so the last index, 11, gives 1.5. The
        // point is recomputed here rather than read back, hence the comparison that allows for
        // rounding.
        EXPECT_DOUBLE_EQ(scalar(c, "debt"), ib * 1.5 / (nb - 1)) << q;
        EXPECT_EQ(scalar(c, "mpr"), field(out, "grid_mpr")[static_cast<size_t>(impr)]) << q;
        EXPECT_EQ(scalar(c, "tfp"), field(out, "grid_y_nd")[static_cast<size_t>(iy)]) << q;
        EXPECT_EQ(scalar(c, "above_tolerance"), above) << q;
        // A count of zero or of every state could also come from a wrong comparison; only a count
        // in between tells the rules apart.
        if (above > 0 && above < static_cast<int>(v.size())) ++strictly_between;
    }
    EXPECT_GT(strictly_between, 0) << "the tolerances make no count informative";
}

TEST(RunLiquidityVfiInfo, WarnsWhenTheSolveStopsAtTheIterationLimitOnly)
{
    Array s = fixtures::small_struct();
    const testmex::Call full = solve(s, 2);
    ASSERT_FALSE(full.raised);
    // The pass count is measured, not written down, so the cases below stay at the edge of the
    // limit if the calibration or the solver changes.
    const double k = scalar(info_of(full), "iterations");  // converges in pass k

    struct Case {
        const char* what;
        double maxiters;
        int nlhs;
        const char* stop;
    };
    // A limit of m allows m + 1 passes. So k - 1 still allows pass k, where the solve converges,
    // while k - 2 ends it after pass k - 1.
    const Case cases[] = {
        {"converged well within the limit", k + 10, 2, "converged"},
        {"converged in the last allowed pass", k - 1, 2, "converged"},
        {"one pass short", k - 2, 2, "maxiters"},
        {"one pass short, three-argument form", k - 2, 1, "maxiters"},
    };
    for (const Case& c : cases) {
        Array t = fixtures::small_struct();
        fixtures::set_scalar(t, "maxiters", c.maxiters);
        const testmex::Call r = solve(t, c.nlhs);
        ASSERT_FALSE(r.raised) << c.what;
        const bool stopped_short = std::string(c.stop) == "maxiters";
        // With one output there is no info to read, so that case is judged by its warning alone.
        if (c.nlhs == 2) EXPECT_EQ(testmex::text(sub(info_of(r), "stop_reason")), c.stop) << c.what;
        // This has to be an assertion, because the first warning is read below.
        ASSERT_EQ(r.warnings.size(), stopped_short ? 1u : 0u) << c.what;
        if (!stopped_short) continue;
        EXPECT_EQ(r.warnings[0].id, "runLiquidityVfi:NotConverged");
        const std::string& text = r.warnings[0].text;
        char head[128];
        // If k were 100, the text would begin "Not converged after 99 iterations (maxiters = 98):
        // ".
        std::snprintf(head, sizeof head, "Not converged after %.0f iterations (maxiters = %.0f): ", k - 1, k - 2);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        // Only fragments are checked, so the wording between them may change. The value 1e-06 ties
        // the test to errtolQ in small_struct.
        for (const char* part : {"times errtolQ = 1e-06", "(point ", "by more than errtolQ.", "more damping",
                                 "msd_mstd", "gridsize_b", "max_def_prob"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        if (c.nlhs == 2) {
            // The warning names the quantity the record calls farthest, and its place.
            const std::string farthest = testmex::text(sub(info_of(r), "farthest"));
            const mxArray* at = largest(r, farthest.c_str());
            char where[96];
            // The point is the one-based debt index, out of the 12 debt points of the small grid.
            std::snprintf(where, sizeof where, "(point %.0f of 12)", scalar(at, "debt_index"));
            EXPECT_NE(text.find("in " + farthest + ", is"), std::string::npos) << farthest << " in " << text;
            EXPECT_NE(text.find(where), std::string::npos) << where << " in " << text;
        }
    }
}

TEST(RunLiquidityVfiInfo, FindsTheCycleOfAnUndampedSmallGridAndNoneOnAConvergedSolve)
{
    // Undamped on 7 TFP x 1 mpr x 30 debt points, the iterate settles into a
    // two-pass cycle far from the tolerance.
    Array cycling = fixtures::baseline_struct();
    fixtures::set_scalar(cycling, "gridsize_tfp", 7);
    fixtures::set_scalar(cycling, "gridsize_mpr", 1);
    fixtures::set_scalar(cycling, "gridsize_b", 30);
    // 601 passes leave room for the iterate to settle and then fill the 200-pass window in which
    // the cycle is sought.
    fixtures::set_scalar(cycling, "maxiters", 600);
    single_regime(cycling, 0);
    const testmex::Call c = solve(cycling, 2);
    ASSERT_FALSE(c.raised);
    const mxArray* cycle = sub(info_of(c), "cycle");
    EXPECT_EQ(scalar(cycle, "found"), 1);
    EXPECT_EQ(scalar(cycle, "period"), 2);
    EXPECT_EQ(scalar(cycle, "window"), 200);
    // One entry per iterated array, in the order of kIterated, giving the range of its error.
    const std::vector<double> low = field(cycle, "low"), high = field(cycle, "high");
    ASSERT_EQ(low.size(), 7u);
    EXPECT_GT(low[1], 1e-2);  // qL_ND stays far from errtolQ
    EXPECT_GE(high[1], low[1]);
    // The cycle is reported inside the single warning of an unconverged solve, not as a second
    // one.
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].text.find("The errors repeat with period 2"), std::string::npos) << c.warnings[0].text;

    // The counterpart: a solve that converges must report no cycle, and its period is then 0.
    Array converging = fixtures::small_struct();
    const testmex::Call d = solve(converging, 2);
    ASSERT_FALSE(d.raised);
    EXPECT_EQ(testmex::text(sub(info_of(d), "stop_reason")), "converged");
    EXPECT_EQ(scalar(sub(info_of(d), "cycle"), "found"), 0);
    EXPECT_EQ(scalar(sub(info_of(d), "cycle"), "period"), 0);
}

// What an interrupted call must leave: the interrupt's identifier and
// message at `iteration` of the solve that was running, one check per pass
// (`checks` in all), the request closed for the next call, no warning, and,
// once the caller's outputs are gone, no array alive that was not before.
void expect_interrupted(testmex::Call& r, long iteration, long checks, long before, const char* what)
{
    EXPECT_TRUE(r.raised) << what;
    EXPECT_EQ(r.error_id, "runLiquidityVfi:Interrupted") << what;
    // The iteration counts within the solve that was running, whereas checks counts over the whole
    // call; the two differ once a robust solve has moved on to a fallback.
    EXPECT_EQ(r.error_text, "Interrupted by the user at iteration " + std::to_string(iteration) +
                                "; every array of the solve is released and no result is returned.\n")
        << what;
    EXPECT_EQ(testmex::interrupt_checks(), checks) << what;
    EXPECT_FALSE(testmex::interrupt_pending()) << what;
    EXPECT_TRUE(r.warnings.empty()) << what;
    r.outputs.clear();
    EXPECT_EQ(testmex::live_arrays(), before) << what << ": the call leaked arrays";
}

TEST(RunLiquidityVfiInterrupt, StopsAtThePassReachedReleasesEverythingAndTheNextSolveRuns)
{
    struct Case {
        const char* what;
        long at_check;
        int nlhs;
        double display;
    };
    // Check 21 falls in the final pass that maxiters = 20 allows. The interrupt must still win
    // there: the call raises and gives no warning about the iteration limit.
    const Case cases[] = {
        {"first pass, three-argument form, display off", 1, 1, 0},
        {"pass 7, extended form, display off", 7, 2, 0},
        {"pass 7, progress line every pass", 7, 1, 1},
        {"the last pass", 21, 2, 0},
    };
    Array s = tiny_struct();
    never_converge(s, 20);
    Array no_options = testmex::make_struct();
    for (const Case& c : cases) {
        const long before = testmex::live_arrays();
        testmex::interrupt_at_check(c.at_check);
        testmex::Call r = solve(s, c.nlhs, c.nlhs == 2 ? no_options.get() : nullptr, c.display);
        if (c.display > 0) {
            // The progress line of the interrupted pass must be there, so it is printed before the
            // interrupt takes effect, while the closing lines of a finished solve must be missing.
            const std::string last = "iter " + std::to_string(c.at_check) + ", err";
            EXPECT_NE(r.console.find(last), std::string::npos) << r.console;
            EXPECT_EQ(r.console.find("Program stopped"), std::string::npos) << r.console;
        }
        expect_interrupted(r, c.at_check, c.at_check, before, c.what);

        // Zero disarms the request, so the following solve must run its full 21 passes; state left
        // over from the interrupted call would show here.
        testmex::interrupt_at_check(0);
        const testmex::Call next = solve(s);
        ASSERT_FALSE(next.raised) << c.what << ": " << next.error_text;
        EXPECT_EQ(scalar(out_of(next), "iter"), 21) << c.what;
    }
}

TEST(RunLiquidityVfiInterrupt, StopsARobustSolveInItsPlainSolveOrInAFallback)
{
    // The plain solve runs 21 passes; the fallbacks' first solve (the first
    // schedule of the damping portfolio) follows.
    const struct {
        const char* what;
        // Checks are counted over the whole call: check 26 comes 5 passes after the 21 of the
        // plain solve, so the message must say iteration 5.
        long at_check;
        int iteration;  // of the solve that was running
    } cases[] = {
        {"in the plain solve", 7, 7},
        {"in the first fallback", 21 + 5, 5},
    };
    Array s = tiny_struct();
    // The plain solve must fail to converge, or there would be no fallback to interrupt.
    never_converge(s, 20);
    Array robust = testmex::make_struct();
    testmex::set_field(robust.get(), "Strategy", testmex::make_string("robust"));
    for (const auto& c : cases) {
        const long before = testmex::live_arrays();
        testmex::interrupt_at_check(c.at_check);
        testmex::Call r = solve(s, 2, robust.get());
        expect_interrupted(r, c.iteration, c.at_check, before, c.what);
    }
    // The request is shared by later calls in this process, so it is disarmed before the test
    // ends.
    testmex::interrupt_at_check(0);
}

}  // namespace
