/*
 * Makes damaged parameter structures from a good one and offers two checks on output.
 * MalformedStructures changes copies of the base at random and records each change in the case's
 * description; one random engine runs through all cases, so the seed determines them.
 * UndocumentedConsole strips known messages from console text and returns what is left, and
 * RowsAreDistributions tests the rows of a matrix as probabilities.
 */
#include "parameter_fuzz.h"

#include <cmath>
#include <limits>
#include <random>
#include <regex>

namespace fixtures {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A value that no reader should take as it is.
testmex::Array odd_value(std::mt19937& rng, std::string& what)
{
    // 2147483648 is one above the largest int32, 1e300 is finite but far outside that range, and
    // 0.5 is not a whole number. The default case takes draws 8 and 9, so a fifth of the odd
    // values come from this list.
    const double numbers[] = {kNaN, kInf, -kInf, 1e300, -1e300, -1, 0, 1e9, 2147483648.0, 0.5};
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: what = "empty"; return testmex::make_empty_double();
    case 1: what = "string"; return testmex::make_string("0.5");
    case 2: what = "logical"; return testmex::make_logical(true);
    case 3: what = "int32"; return testmex::make_int32(3);
    case 4: what = "struct"; return testmex::make_struct();
    case 5: what = "complex"; return testmex::make_complex(0.5, 0.5);
    case 6: what = "sparse"; return testmex::make_sparse(1, 1, {0.5});
    case 7: {
        const size_t n = std::uniform_int_distribution<size_t>(2, 5)(rng);
        what = std::to_string(n) + " elements";
        return testmex::make_double(std::vector<double>(n, 0.5), 1, n);
    }
    default: {
        const double v = numbers[std::uniform_int_distribution<int>(0, 9)(rng)];
        what = std::to_string(v);
        return testmex::make_double(v);
    }
    }
}

// Removal, a new regime count and a misspelled key have one chance in six each; the other half of
// the draws replace the key's value. Calls on one structure build on each other, so a later one
// can undo an earlier one, as when a removed key is set again.
void mutate(testmex::Array& s, const std::vector<std::string>& keys, std::mt19937& rng, std::string& description)
{
    const std::string key = keys[std::uniform_int_distribution<size_t>(0, keys.size() - 1)(rng)];
    std::string what;
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0:
        testmex::remove_field(s.get(), key.c_str());
        description += " remove " + key + ";";
        return;
    case 1: {
        // Regimes that disagree with their arrays.
        const double regimes = std::uniform_int_distribution<int>(-1, 5)(rng);
        // The drawn key plays no part here. The arrays keep their lengths, so with the baseline's
        // two weights a draw of 5 disagrees with them, while a draw of 2 still fits.
        testmex::set_field(s.get(), "NumUpdateRegimes", testmex::make_double(regimes));
        description += " NumUpdateRegimes = " + std::to_string(regimes) + ";";
        return;
    }
    case 2: {
        // A misspelled key beside the real one.
        std::string typo = key;
        typo[std::uniform_int_distribution<size_t>(0, typo.size() - 1)(rng)] = 'x';
        // Replacing a character that is already x, such as the last one of bmax, gives the key
        // itself; the test keeps the real field from being overwritten with 1.
        if (typo != key) testmex::set_field(s.get(), typo.c_str(), testmex::make_double(1));
        description += " unknown field " + typo + ";";
        return;
    }
    default:
        testmex::set_field(s.get(), key.c_str(), odd_value(rng, what));
        description += " " + key + " = " + what + ";";
        return;
    }
}

}  // namespace

std::vector<FuzzCase> MalformedStructures(const testmex::Array& base, const std::vector<std::string>& keys,
                                          uint32_t seed, int count)
{
    // An extra draw anywhere shifts all later cases of the same seed. The C++ standard fixes the
    // engine's sequence but not the distributions' results, so another standard library may give
    // other cases.
    std::mt19937 rng(seed);
    std::vector<FuzzCase> cases;
    for (int k = 0; k < count; ++k) {
        FuzzCase c;
        // Now and then a structure array without an element 1, or with a
        // second element the readers must not look at.
        const int shape = std::uniform_int_distribution<int>(0, 19)(rng);
        if (shape == 0) {
            c.parameters = testmex::make_struct(0, 0);
            testmex::set_field(c.parameters.get(), "rra", testmex::Array());
            c.description = "empty structure array";
            cases.push_back(std::move(c));
            continue;
        }
        c.parameters = testmex::copy(base.get());
        if (shape == 1) {
            testmex::Array two = testmex::make_struct(1, 2);
            for (const std::string& name : testmex::field_names(base.get())) {
                // The copies leave the base untouched. Element 2 holds only strings, so a reader
                // that looks there finds text instead of a number.
                testmex::set_field(two.get(), name.c_str(), testmex::copy(mxGetField(base.get(), 0, name.c_str())), 0);
                testmex::set_field(two.get(), name.c_str(), testmex::make_string("element 2"), 1);
            }
            c.parameters = std::move(two);
            c.description = "1x2 structure array;";
        }
        const int mutations = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int m = 0; m < mutations; ++m) mutate(c.parameters, keys, rng, c.description);
        const mxArray* maxiters = mxGetField(c.parameters.get(), 0, "maxiters");
        // Runs after the mutations so that it also catches a value they put in: 4000, 1e9 and
        // infinity all become 2, which keeps a structure that still reads from asking for a long
        // run. NaN, 0 and negative numbers fail the comparison and stay. The type and size tests
        // must come first, because mxGetPr may be read at index 0 only for a real, full double
        // with an element.
        if (maxiters && mxIsDouble(maxiters) && mxGetNumberOfElements(maxiters) == 1 && !mxIsComplex(maxiters) &&
            !mxIsSparse(maxiters) && mxGetPr(maxiters)[0] > 2)
            testmex::set_field(c.parameters.get(), "maxiters", testmex::make_double(2));
        cases.push_back(std::move(c));
    }
    return cases;
}

std::string UndocumentedConsole(std::string console)
{
    // Compiled once, on the first call. The last pattern takes any line made of a name, a colon, a
    // space and text, such as "rra: 2"; its lookahead excludes "warning:", so an unknown warning
    // is still left over.
    static const std::vector<std::regex> messages = [] {
        const char* patterns[] = {
            R"(Unable to read parameter \w+\n)",
            R"(Unable to read parameter \w+: expected a scalar, got \d+ elements\.\n)",
            R"(Unable to read parameter \w+: expected a real double (scalar|array), got [\w ]+\.\n)",
            R"(Unable to read parameter \w+: expected a number within the int32 range, got [-+.\w]+\.\n)",
            R"(Unable to read parameter \w+: expected \d+ elements? \(one per (update regime|change of regime)\), got \d+\.\n)",
            R"(Unable to read parameter \w+: the grid size must be at least 1\.\n)",
            R"(Unable to read parameter \w+: at most \d+ grid points are allowed\.\n)",
            R"(Unable to read parameter \w+: the grids and transition matrices would take more than 256 MiB\.\n)",
            R"(Unable to read parameter \w+: [\w*]+ is larger than 2147483647\.\n)",
            R"(Unable to read parameter NumUpdateRegimes: the number of update regimes must be at least 1\.\n)",
            R"(Unable to allocate memory for the parameter arrays\.\n)",
            R"(ContructGrids:: check parameters)",
            R"(tauchen1d: check input parameters\.\n)",
            R"(tauchen1d: did not produce valid transition probabilities\.\n)",
            R"(tauchen2d_correlated: did not produce valid risk-neutral transition probabilities\.\n)",
            R"(Error running tauchen2d_correlated\.\n)",
            R"(Tauchen: check input parameters\.\n)",
            R"(Tauchen: did not produce valid transition probabilities\.\n)",
            R"(Error reading parameters\.\n)",
            R"(warning: \w+ is not (a number|finite)\.\n)",
            R"(warning: (rra<=0 or rra==1|beta<0 \|\| beta>=1|clb<=0|msd_mlb >= msd_mub)\.\n)",
            R"(warning: (msd_mDval < msd_mlb \|\| msd_mDval > msd_mub|msd_mmean < msd_mlb \|\| msd_mmean > msd_mub)\.\n)",
            R"(warning: (msd_mstd <= 0|errtol_bisect <= 0|maxiters_bisect <= 0|r < 0|holding_cost < 0)\.\n)",
            R"(warning: (probabilities from liquidity transitions not valid|reenterprob not valid)\.\n)",
            R"(warning: (invalid debt parameters|too few grid points|check grid width|invalid tfp dynamics)\.\n)",
            R"(warning: (grid size exceeds maximum allowed|invalid update weights detected\.)\n)",
            // The warning of a range from the table that no test above names.
            R"(warning: \w+ [<>]=? [^ \n]+( \|\| \w+ [<>]=? [^ \n]+)?\.\n)",
            R"(Parameters (do not )?satisfy checks\.\n)",
            R"(Error with parameter\(s\)\.)",
            R"(Running with CPU device 0 of 1\.\n)",
            // The parameter report of the inspection modules.
            R"(Parameters: ?\n)",
            R"((?!warning:)[A-Za-z_]+(\[\d+\])?: [^\n]*\n)",
        };
        std::vector<std::regex> r;
        for (const char* p : patterns) r.emplace_back(p);
        return r;
    }();
    bool progressed = true;
    // Removes one message from the front per pass and stops when none matches there, so known
    // messages behind an unknown one are returned too. Every pattern consumes some text, so the
    // loop ends. An empty result means that all the output was recognised.
    while (!console.empty() && progressed) {
        progressed = false;
        for (const std::regex& m : messages) {
            std::smatch found;
            if (std::regex_search(console, found, m, std::regex_constants::match_continuous)) {
                console.erase(0, static_cast<size_t>(found.length(0)));
                progressed = true;
                break;
            }
        }
    }
    return console;
}

}  // namespace fixtures

namespace fixtures {

bool RowsAreDistributions(const std::vector<double>& P, size_t n)
{
    // P is stored row by row with n columns, and the number of rows need not be n. Testing n first
    // avoids a modulo by zero. An empty P with n above 0 passes, having no row to fail.
    if (n == 0 || P.size() % n != 0) return false;
    for (size_t row = 0; row < P.size(); row += n) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j) {
            // The negated comparison also rejects NaN, for which P >= 0 is false; isfinite then
            // rejects infinity.
            if (!(P[row + j] >= 0) || !std::isfinite(P[row + j])) return false;
            sum += P[row + j];
        }
        // With n = 2, a row of 0.3 and 0.6 sums to 0.9 and fails, being 0.1 away from 1.
        if (!(std::fabs(sum - 1) <= 1e-10)) return false;
    }
    return true;
}

}  // namespace fixtures
