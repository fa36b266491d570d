// Options of the analysis entries as a caller gives them, whatever the host,
// and the checks every option list shares: the MEX modules and the Python
// binding build the list from their own values, the readers of the path
// options and of the moment options apply their rules to it.
#pragma once

#include <string>
#include <vector>

// One option the caller gave: its values (numbers, or logicals as 0 and 1)
// or its text (a character string), or, when the host cannot take the value,
// the message that says why.
struct PathOption {
    std::string name;
    std::vector<double> values;
    std::string refusal;
    bool is_text = false;
    std::string text;
};

// Reads options of a list; each call returns 0, or 1 with `message` set.
struct OptionReader {
    const std::vector<PathOption>& given;
    std::string& message;

    // `format` takes the name and, where it has them, two %.17g bounds.
    int refuse(const char* format, const char* name, double a = 0, double b = 0);

    // The values of numeric option `name`; empty when it is absent.
    int values(const char* name, std::vector<double>& v);

    // A scalar numeric option, or `fallback` when absent (`given` false).
    int scalar(const char* name, double fallback, double& value, bool& given);

    // A scalar integer option in [lo, hi], or `fallback` when absent.
    int integer(const char* name, double lo, double hi, double fallback, double& value);

    // A scalar real option in (0, hi], or `fallback` when absent.
    int positive(const char* name, double hi, double fallback, double& value);

    // The text of option `name`, or `fallback` when absent.
    int text(const char* name, const char* fallback, std::string& value);
};
