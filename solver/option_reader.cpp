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

int OptionReader::integer(const char* name, double lo, double hi, double fallback, double& value)
{
    std::vector<double> v;
    if (values(name, v)) return 1;
    if (v.empty()) {
        value = fallback;
        return 0;
    }
    if (v.size() != 1) return refuse("Option %s must be a scalar.\n", name);
    if (!(v[0] >= lo && v[0] <= hi && v[0] == std::floor(v[0])))
        return refuse("Option %s must be an integer from %.17g to %.17g.\n", name, lo, hi);
    value = v[0];
    return 0;
}

int OptionReader::positive(const char* name, double hi, double fallback, double& value)
{
    std::vector<double> v;
    if (values(name, v)) return 1;
    if (v.empty()) {
        value = fallback;
        return 0;
    }
    if (v.size() != 1) return refuse("Option %s must be a scalar.\n", name);
    if (!(v[0] > 0 && v[0] <= hi)) return refuse("Option %s must be a positive number of at most %g.\n", name, hi);
    value = v[0];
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
