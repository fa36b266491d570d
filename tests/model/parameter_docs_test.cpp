// The parameter table's documentation: the key table of docs/model.md and the
// values of toolbox/baseline_parameters.m hold every key of the table and
// nothing else. (Its help entries are checked in Octave, test_help_texts.m.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "parameter_structs.h"

namespace {

// Text of the four cells that follow the key in a table row, trimmed of spaces.
struct DocRow {
    std::string symbol, role, baseline, accepted;
};

std::string trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The section of docs/model.md that documents the keys.
std::string key_section()
{
    std::ifstream in(LIQ_DOCS_DIR "/model.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const size_t start = doc.find("Parameter keys\n");
    if (start == std::string::npos) return "";
    // The section ends before the next second-level heading. Without one, find gives npos and the
    // huge count makes substr run to the end of the text.
    return doc.substr(start, doc.find("\n## ", start) - start);
}

// Its table: key -> row, for the rows whose first cell is a key in backquotes;
// a key with two rows is reported through `duplicates`.
std::map<std::string, DocRow> key_rows(const std::string& section, std::vector<std::string>& duplicates)
{
    std::map<std::string, DocRow> rows;
    std::istringstream in(section);
    for (std::string line; std::getline(in, line);) {
        // The heading row and the dashes below it do not start with a backquoted cell, so they are
        // skipped here.
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes cells[0] the key; otherwise an empty cell would come
        // first.
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trim(cell));
        // A row that is too short is dropped, so its key later fails as having no row.
        if (cells.size() < 5) continue;
        // Cuts the backquotes: a cell of 5 characters around rra gives substr(1, 3).
        const std::string key = cells[0].substr(1, cells[0].size() - 2);
        if (rows.count(key)) duplicates.push_back(key);
        rows[key] = {cells[1], cells[2], cells[3], cells[4]};
    }
    return rows;
}

// The numbers of a baseline cell such as "−0.006", "1e-6" or "[0.5 0]".
std::vector<double> numbers_of(std::string cell)
{
    // The typographic minus takes three bytes in UTF-8, and strtod does not know it. Each pass
    // replaces one, so the loop ends.
    for (size_t at; (at = cell.find("\u2212")) != std::string::npos;) cell.replace(at, 3, "-");
    for (char& c : cell)
        if (c == '[' || c == ']') c = ' ';
    std::vector<double> v;
    std::istringstream in(cell);
    for (std::string word; in >> word;) v.push_back(std::strtod(word.c_str(), nullptr));
    return v;
}

TEST(ParameterDocs, ModelMdHasOneRowPerKeyWithItsMeaningBaselineAndRange)
{
    const std::string section = key_section();
    ASSERT_FALSE(section.empty()) << "docs/model.md has no section on the parameter keys";
    std::vector<std::string> duplicates;
    std::map<std::string, DocRow> rows = key_rows(section, duplicates);
    // The message is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(duplicates.empty()) << "docs/model.md has two rows for " << duplicates.front();

    std::map<std::string, std::vector<double>> baseline;
    // A key assigned twice keeps its last value here; the second test counts the assignments.
    for (const auto& [key, value] : fixtures::example_values("baseline_parameters.m")) baseline[key] = value;

    size_t scalars = 0, arrays = 0;
    // A key with a reals or integers member counts as an array, any other as a scalar.
    for (const KeySpec<Parms>& k : ParameterTable<Parms>()) {
        (k.reals || k.integers ? arrays : scalars) += 1;
        const auto row = rows.find(k.key);
        if (row == rows.end()) {
            ADD_FAILURE() << "docs/model.md has no row for " << k.key;
            continue;
        }
        const DocRow& r = row->second;
        EXPECT_FALSE(r.role.empty() || r.role == "\u2013") << k.key << ": no meaning and unit";
        // Exact comparison of the parsed numbers. A key without a baseline value gets an empty
        // vector from operator[], which no numeric cell equals.
        EXPECT_EQ(numbers_of(r.baseline), baseline[k.key]) << k.key << ": the baseline is " << r.baseline;
        EXPECT_FALSE(r.accepted.empty()) << k.key;
        if (!k.range.any()) EXPECT_NE(r.accepted, "not checked") << k.key << " has a range that the checks apply";
        // Rows left after the loop belong to no key. This comes last because r refers into the
        // erased row.
        rows.erase(row);
    }
    for (const auto& [key, row] : rows) ADD_FAILURE() << "docs/model.md has a row for " << key << ", which is no key";

    std::smatch count;
    // Checks the section's own sentence, for example "has 30 keys (25 scalars, 5 arrays)"; the
    // groups are total, scalars, arrays.
    ASSERT_TRUE(std::regex_search(section, count, std::regex(R"(has (\d+) keys \((\d+) scalars, (\d+) arrays\))")));
    EXPECT_EQ(std::stoul(count[1]), scalars + arrays) << count[0];
    EXPECT_EQ(std::stoul(count[2]), scalars) << count[0];
    EXPECT_EQ(std::stoul(count[3]), arrays) << count[0];
}

TEST(ParameterDocs, BaselineParametersGivesEveryKeyOneValue)
{
    std::map<std::string, int> assigned;
    for (const auto& [key, value] : fixtures::example_values("baseline_parameters.m")) ++assigned[key];
    for (const char* key : KeyNames(ParameterTable<Parms>())) {
        // operator[] gives 0 for a key that is never assigned, so this one check catches both
        // missing and repeated assignments.
        EXPECT_EQ(assigned[key], 1) << "toolbox/baseline_parameters.m assigns " << key << " " << assigned[key]
                                    << " times";
        assigned.erase(key);
    }
    for (const auto& [key, times] : assigned)
        ADD_FAILURE() << "toolbox/baseline_parameters.m assigns " << key << ", which is no key";
}

}  // namespace
