/*
 * Turns a finished estimate into two plain-text tables of fixed-width columns. Both builders grow
 * one string through the same formatting helper and size the first column by its longest name, so
 * that rows line up. They compute nothing but the gap between model and target; the rest is read
 * by index, so the vectors of the Estimate must match the problem's keys and targets in order and
 * length.
 */
#include "analysis/estimation_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& out, const char* format, ...)
{
    // One call adds at most 511 characters: vsnprintf cuts a longer text at the buffer's end
    // instead of writing past it.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// `least` is the length of the column's heading, 9 for "parameter" and 6 for "moment", so short
// names do not make the column narrower than its heading.
int name_width(const std::vector<std::string>& names, size_t least)
{
    size_t w = least;
    for (const std::string& s : names) w = std::max(w, s.size());
    return static_cast<int>(w);
}

std::vector<std::string> target_names(const EstimationProblem& problem)
{
    std::vector<std::string> names;
    for (int m : problem.moments) names.emplace_back(kMomentNames[static_cast<size_t>(m)]);
    return names;
}

}  // namespace

std::string EstimateTable(const EstimationProblem& problem, const Estimate& e)
{
    std::string out;
    const SearchResult& s = e.search;
    add(out, "Estimate by %s from search %d: %d evaluations, %s; objective %.6g\n", OptimizerName(problem.optimizer),
        s.start, s.evaluations, s.message.c_str(), s.objective);
    const int kw = name_width(problem.keys, 9);
    add(out, "\n%-*s %14s %14s %14s %14s\n", kw, "parameter", "estimate", "std. error", "lower", "upper");
    for (size_t k = 0; k < problem.keys.size(); ++k) {
        char se[32] = "-";
        if (!e.se.empty()) std::snprintf(se, sizeof se, "%.6g", e.se[k]);
        add(out, "%-*s %14.8g %14s %14.8g %14.8g\n", kw, problem.keys[k].c_str(), s.values[k], se, problem.lower[k],
            problem.upper[k]);
    }
    if (!e.se_note.empty()) add(out, "(%s)\n", e.se_note.c_str());
    const std::vector<std::string> names = target_names(problem);
    const int mw = name_width(names, 6);
    add(out, "\n%-*s %14s %14s %14s\n", mw, "moment", "target", "model", "model - target");
    for (size_t i = 0; i < names.size(); ++i) {
        // problem.moments[i] maps the i-th target to its place among all moments, while targets is
        // indexed by i itself.
        const double model = e.moments[static_cast<size_t>(problem.moments[i])];
        add(out, "%-*s %14.6g %14.6g %14.6g\n", mw, names[i].c_str(), problem.targets[i], model,
            model - problem.targets[i]);
    }
    return out;
}

std::string JacobianTable(const EstimationProblem& problem, const Estimate& e)
{
    std::string out = "Elasticities d log(moment) / d log(parameter) at the estimate; central differences with steps";
    for (size_t k = 0; k < problem.keys.size(); ++k)
        add(out, "%s %s %.3g", k ? "," : "", problem.keys[k].c_str(), e.steps[k]);
    out += "\n";
    const std::vector<std::string> names = target_names(problem);
    const int mw = name_width(names, 6);
    add(out, "%-*s", mw, "moment");
    for (const std::string& key : problem.keys) add(out, " %14s", key.c_str());
    out += "\n";
    const size_t m = names.size();
    for (size_t i = 0; i < m; ++i) {
        add(out, "%-*s", mw, names[i].c_str());
        // Column-major: with m = 4 targets, moment 1 of key 2 is at 1 + 2 * 4 = 9.
        for (size_t k = 0; k < problem.keys.size(); ++k) add(out, " %14.4g", e.elasticities[i + k * m]);
        out += "\n";
    }
    return out;
}
