/*
 * Looks up options by name in the given list and delivers them as reals, checked numbers or text.
 * The numeric readers build on each other: integer and positive call scalar, which calls values. A
 * return of 1 means that message holds the reason; with 0 a missing option has produced the
 * fallback, or an empty vector from values.
 */
#include "solver/option_reader.h"

#include <cmath>
#include <cstdio>

#include "solver/path_options.h"

int OptionReader::refuse(const char* format, const char* name, double a, double b)
{
    char text[256];
    std::snprintf(text, sizeof text, format, name, a, b);
    message = text;
    return 1;
}

// The last entry of a name wins, but a refused or text entry before it still fails the call.
int OptionReader::values(const char* name, std::vector<double>& v)
{
    v.clear();
    for (const PathOption& o : given) {
        if (o.name != name) continue;
        if (!o.refusal.empty()) {
            message = o.refusal;
            return 1;
        }
        if (o.is_text) {
            message = OptionNotReal(name);
            return 1;
        }
        v = o.values;
    }
    return 0;
}

int OptionReader::scalar(const char* name, double fallback, double& value, bool& given)
{
    std::vector<double> v;
    if (values(name, v)) return 1;
    // An empty value counts as not given, so it also yields the fallback.
    given = !v.empty();
    if (!given) {
        value = fallback;
        return 0;
    }
    if (v.size() != 1) return refuse("Option %s must be a scalar.\n", name);
    value = v[0];
    return 0;
}

int OptionReader::integer(const char* name, double lo, double hi, double fallback, double& value)
{
    bool given = false;
    if (scalar(name, fallback, value, given)) return 1;
    // Writing the range test negated also rejects NaN. For a range of 1 to 10, 2.5 fails because
    // its floor is 2. The fallback is not checked.
    if (given && !(value >= lo && value <= hi && value == std::floor(value)))
        return refuse("Option %s must be an integer from %.17g to %.17g.\n", name, lo, hi);
    return 0;
}

int OptionReader::positive(const char* name, double hi, double fallback, double& value)
{
    bool given = false;
    if (scalar(name, fallback, value, given)) return 1;
    if (given && !(value > 0 && value <= hi))
        return refuse("Option %s must be a positive number of at most %g.\n", name, hi);
    return 0;
}

int OptionReader::text(const char* name, const char* fallback, std::string& value)
{
    value = fallback;
    for (const PathOption& o : given) {
        if (o.name != name) continue;
        if (!o.refusal.empty()) {
            message = o.refusal;
            return 1;
        }
        if (!o.is_text) return refuse("Option %s must be a character string.\n", name);
        value = o.text;
    }
    return 0;
}
