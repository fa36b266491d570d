// inspectLiquidityGrids through the test MEX layer: call checks, the returned
// structure, the failure paths, and that no call leaks an array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/read_parms.h"
#include "tests/support/parameter_fuzz.h"
#include "testmex_support.h"

namespace {

using fixtures::set_scalar;

// The order counts twice: it must match the field order of the returned structure, and the
// position of each name picks the array it is compared with further down.
const std::vector<std::string> kFields = {"grid_mpr", "grid_y_nd", "P_y", "P_mpr", "Q_y_mpr_ynext"};

// The flag structure selects what is passed as input: the parameter structure when true, a plain
// double when false.
struct CallCase {
    int nlhs;
    int nrhs;
    bool structure;
    const char* id;
    const char* text;
};

TEST(InspectLiquidityGrids, RefusesWrongCallsInOrderWithoutLeaking)
{
    // The row with no outputs and two inputs breaks both count rules and must report the inputs,
    // which fixes that check as the earlier one.
    const std::vector<CallCase> cases = {
        {1, 0, true, "inspectLiquidityGrids:nrhs", "Should have exactly 1 input"},
        {0, 2, true, "inspectLiquidityGrids:nrhs", "Should have exactly 1 input"},
        {0, 1, true, "inspectLiquidityGrids:nlhs", "Should have exactly 1 output"},
        {2, 1, true, "inspectLiquidityGrids:nlhs", "Should have exactly 1 output"},
        {1, 1, false, "inspectLiquidityGrids:InputNotStruc", "Input must be a structure."},
    };
    const testmex::Array s = fixtures::small_struct();
    const testmex::Array not_struct = testmex::make_double(1);
    for (const CallCase& c : cases) {
        // The same pointer is repeated nrhs times, and a count of zero gives an empty list.
        std::vector<const mxArray*> inputs(static_cast<size_t>(c.nrhs), c.structure ? s.get() : not_struct.get());
        const long live = testmex::live_arrays();
        testmex::Call r = testmex::call(mexFunction, c.nlhs, inputs);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.error_id, c.id);
        EXPECT_EQ(r.error_text, c.text);
        EXPECT_EQ(r.console, "");
        for (const testmex::Array& out : r.outputs) EXPECT_FALSE(out);
        EXPECT_EQ(testmex::live_arrays(), live) << c.id;
    }
}

TEST(InspectLiquidityGrids, ReturnsTheRecordsGridsAndTransitionsAsColumns)
{
    const testmex::Array s = fixtures::baseline_struct();
    const Parms expected = fixtures::read(s);
    // Reading the record may itself print, so the console is cleared first and the report holds
    // only the output of PrintParms. The module must print exactly the same text for the same
    // structure.
    testmex::clear_console();
    PrintParms(expected);
    const std::string report = testmex::console();

    const long live = testmex::live_arrays();
    {
        testmex::Call r = testmex::call(mexFunction, 1, {s.get()});
        ASSERT_FALSE(r.raised) << r.error_text;
        EXPECT_EQ(r.console, report);
        const mxArray* out = r.outputs.at(0).get();
        ASSERT_TRUE(mxIsStruct(out));
        EXPECT_EQ(testmex::rows(out) * testmex::cols(out), 1u);
        EXPECT_EQ(testmex::field_names(out), kFields);
        // These pointers run parallel to kFields, so a field added there needs its array here at
        // the same position.
        const std::vector<double>* arrays[] = {&expected.grid_mpr, &expected.grid_y_nd, &expected.P_y, &expected.P_mpr,
                                               &expected.Q_y_mpr_ynext};
        for (size_t k = 0; k < kFields.size(); ++k) {
            const mxArray* v = mxGetField(out, 0, kFields[k].c_str());
            ASSERT_TRUE(v) << kFields[k];
            EXPECT_TRUE(mxIsDouble(v) && !mxIsComplex(v)) << kFields[k];
            EXPECT_EQ(testmex::cols(v), 1u) << kFields[k];
            EXPECT_EQ(testmex::values(v), *arrays[k]) << kFields[k];
        }
        // The baseline has 21 output points and 3 mpr points, so there are 21 * 3 = 63 current
        // states with 21 probabilities each, 1323 in all.
        EXPECT_EQ(testmex::rows(mxGetField(out, 0, "Q_y_mpr_ynext")), 21u * 21u * 3u);
        // This has to be counted while r still owns the output. Once the block ends, the six
        // arrays must be gone again.
        EXPECT_EQ(testmex::live_arrays(), live + 6);  // the structure and its five fields
    }
    EXPECT_EQ(testmex::live_arrays(), live);
}

TEST(InspectLiquidityGrids, ReturnsGridsTheSolverWouldRefuse)
{
    testmex::Array s = fixtures::small_struct();
    // A single mpr point is the edge case: its grid is the one value 3 and its transition matrix
    // the single entry 1.
    set_scalar(s, "gridsize_tfp", 300);
    set_scalar(s, "gridsize_mpr", 1);
    testmex::Call r = testmex::call(mexFunction, 1, {s.get()});
    ASSERT_FALSE(r.raised);
    EXPECT_NE(r.console.find("gridsize_tfp: 300\n"), std::string::npos);
    const mxArray* out = r.outputs.at(0).get();
    ASSERT_TRUE(out);
    EXPECT_EQ(testmex::rows(mxGetField(out, 0, "grid_y_nd")), 300u);
    EXPECT_EQ(testmex::values(mxGetField(out, 0, "grid_mpr")), std::vector<double>{3.0});
    EXPECT_EQ(testmex::values(mxGetField(out, 0, "P_mpr")), std::vector<double>{1.0});

    // Stored with the current point as the row: each block of 300 is a distribution.
    const std::vector<double> P_y = testmex::values(mxGetField(out, 0, "P_y"));
    ASSERT_EQ(P_y.size(), 300u * 300u);
    // The next point varies fastest, so row i starts at i * 300. Summing with the two indices
    // swapped would add up columns, which need not come to 1.
    for (size_t i = 0; i < 300; ++i) {
        double sum = 0;
        for (size_t j = 0; j < 300; ++j) sum += P_y[i * 300 + j];
        EXPECT_NEAR(sum, 1.0, 1e-10) << "row " << i;
    }
    // With one mpr point the joint array has 300 * 1 * 300 entries, the same number as P_y.
    EXPECT_EQ(testmex::rows(mxGetField(out, 0, "Q_y_mpr_ynext")), 300u * 300u);
}

TEST(InspectLiquidityGrids, WarnsOfUnknownFieldsWithItsOwnIdentifier)
{
    testmex::Array s = fixtures::baseline_struct();
    // The real gridsize_mpr is still present, so the misspelt field costs a warning only and the
    // call succeeds.
    fixtures::set_scalar(s, "gridsize_mpr_", 4);
    testmex::Call r = testmex::call(mexFunction, 1, {s.get()});
    ASSERT_FALSE(r.raised);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].id, "inspectLiquidityGrids:UnknownParameter");
    EXPECT_EQ(r.warnings[0].text, "Unknown parameter gridsize_mpr_ is ignored; did you mean gridsize_mpr?");
}

// Seeded malformed structures: the module never raises for them; it either
// returns transition matrices that are distributions, or prints documented
// messages ending in "Error reading parameters." and sets no output; nothing
// leaks.
TEST(InspectLiquidityGrids, MalformedStructuresEndInDocumentedOutcomes)
{
    const testmex::Array base = fixtures::small_struct();
    // Counting the cases that return a structure keeps the test from passing on refusals alone, in
    // which case the matrix checks below would never run.
    int returned = 0;
    for (const fixtures::FuzzCase& c : fixtures::MalformedStructures(base, fixtures::parameter_keys(), 1221, 400)) {
        const long live = testmex::live_arrays();
        {
            const testmex::Call r = testmex::call(mexFunction, 1, {c.parameters.get()});
            EXPECT_FALSE(r.raised) << c.description << ": " << r.error_id;
            EXPECT_EQ(fixtures::UndocumentedConsole(r.console), "") << c.description;
            for (const testmex::Warning& w : r.warnings)
                EXPECT_EQ(w.id, "inspectLiquidityGrids:UnknownParameter") << c.description;
            const mxArray* s = r.outputs.at(0).get();
            if (!s) {
                // The length is checked first because the subtraction is unsigned: with a console
                // shorter than the tail it would wrap round, and compare would throw for a start
                // beyond the end.
                const std::string tail = "Error reading parameters.\n";
                EXPECT_TRUE(r.console.size() >= tail.size() &&
                            r.console.compare(r.console.size() - tail.size(), tail.size(), tail) == 0)
                    << c.description;
                continue;
            }
            ++returned;
            // The sizes are taken from the returned grids and not from the base structure, since a
            // malformed case can change them and still be readable.
            const size_t ny = testmex::values(mxGetField(s, 0, "grid_y_nd")).size();
            const size_t nmpr = testmex::values(mxGetField(s, 0, "grid_mpr")).size();
            EXPECT_TRUE(fixtures::RowsAreDistributions(testmex::values(mxGetField(s, 0, "P_y")), ny)) << c.description;
            EXPECT_TRUE(fixtures::RowsAreDistributions(testmex::values(mxGetField(s, 0, "P_mpr")), nmpr))
                << c.description;
            // The rows of the joint array run over next period's output, so their length is ny and
            // not nmpr.
            EXPECT_TRUE(fixtures::RowsAreDistributions(testmex::values(mxGetField(s, 0, "Q_y_mpr_ynext")), ny))
                << c.description;
        }
        EXPECT_EQ(testmex::live_arrays(), live) << c.description;
    }
    EXPECT_GT(returned, 10);
}

TEST(InspectLiquidityGrids, PrintsWhyReadingFailedAndSetsNoOutput)
{
    struct Case {
        const char* name;
        void (*change)(testmex::Array&);
        std::string console;
    };
    // The message about the grid parameters has no line break of its own, so the next one follows
    // on the same line. The expected text keeps that, and shows the failure being reported at each
    // level on the way out.
    const std::vector<Case> cases = {
        {"no d_y", [](testmex::Array& s) { testmex::remove_field(s.get(), "d_y"); },
         "Unable to read parameter d_y\nError reading parameters.\n"},
        {"width_std_mpr = 0", [](testmex::Array& s) { set_scalar(s, "width_std_mpr", 0); },
         "ContructGrids:: check parameters"
         "Error running tauchen2d_correlated.\n"
         "Error reading parameters.\n"},
        {"gridsize_b = 0", [](testmex::Array& s) { set_scalar(s, "gridsize_b", 0); },
         "Unable to read parameter gridsize_b: the grid size must be at least 1.\nError reading parameters.\n"},
    };
    for (const Case& c : cases) {
        testmex::Array s = fixtures::small_struct();
        c.change(s);
        // The count is taken after the change, so an array freed or replaced by it does not
        // disturb the comparison.
        const long live = testmex::live_arrays();
        testmex::Call r = testmex::call(mexFunction, 1, {s.get()});
        EXPECT_FALSE(r.raised) << c.name;
        EXPECT_EQ(r.console, c.console) << c.name;
        // One output was asked for, so the slot exists, but it must stay empty when reading fails.
        EXPECT_FALSE(r.outputs.at(0)) << c.name;
        EXPECT_EQ(testmex::live_arrays(), live) << c.name;
    }
}

}  // namespace
