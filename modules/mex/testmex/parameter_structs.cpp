/*
 * Makes parameter structures for tests out of the assignments in a toolbox parameter file.
 * example_values parses the file line by line, baseline_struct turns each parsed pair into a
 * field, and small_struct overwrites three grid sizes of that result.
 */
#include "parameter_structs.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fixtures {

std::vector<std::pair<std::string, std::vector<double>>> example_values(const std::string& file)
{
    const std::string path = std::string(LIQ_TOOLBOX_DIR) + "/" + file;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    // Group 1 is the key and group 2 the text up to the semicolon. The value must end in a
    // semicolon on the same line, before any percent sign; other lines are skipped.
    static const std::regex assignment(R"(^\s*p\.(\w+)\s*=\s*([^;%]*);)");
    std::vector<std::pair<std::string, std::vector<double>>> values;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, assignment)) continue;
        std::string text = m[2];
        // Blanks in place of brackets and commas let the stream split "[1, 2]" into the words 1
        // and 2.
        for (char& ch : text)
            if (ch == '[' || ch == ']' || ch == ',') ch = ' ';
        std::istringstream numbers(text);
        std::vector<double> v;
        std::string word;
        while (numbers >> word) {
            char* end = nullptr;
            v.push_back(std::strtod(word.c_str(), &end));
            // strtod stops at the first character it cannot use, so an expression such as 2*3
            // leaves "*3" and is refused instead of being read as 2.
            if (*end != '\0') throw std::runtime_error(path + ": not a number: " + word);
        }
        values.emplace_back(m[1], v);
    }
    return values;
}

const std::vector<std::string>& parameter_keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const char* key : KeyNames(ParameterTable<Parms>())) k.emplace_back(key);
        return k;
    }();
    return keys;
}

testmex::Array baseline_struct()
{
    // The file is parsed once, on the first call; each call still builds a new structure, which
    // the caller may change freely.
    static const auto values = example_values("baseline_parameters.m");
    testmex::Array s = testmex::make_struct();
    for (const auto& [key, value] : values) set_vector(s, key.c_str(), value);
    return s;
}

testmex::Array small_struct()
{
    testmex::Array s = baseline_struct();
    set_scalar(s, "gridsize_tfp", 5);
    set_scalar(s, "gridsize_mpr", 2);
    set_scalar(s, "gridsize_b", 12);
    return s;
}

void set_scalar(testmex::Array& s, const char* key, double value)
{
    testmex::set_field(s.get(), key, testmex::make_double(value));
}

void set_vector(testmex::Array& s, const char* key, const std::vector<double>& values)
{
    // A row, as MATLAB writes [a b]; the reader counts elements only.
    testmex::set_field(s.get(), key, testmex::make_double(values, values.empty() ? 0 : 1, values.size()));
}
}  // namespace fixtures
