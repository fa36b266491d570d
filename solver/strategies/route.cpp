/*
 * Maps strategies to their names and back, and turns a report's recorded solves into one line of
 * text for messages.
 */
#include "solver/strategies/route.h"

#include <cstdio>

namespace {

// Indexed by the enum's value, so the order must match Strategy's declaration.
const char* const kNames[] = {"plain", "robust", "fast"};

}  // namespace

const char* StrategyName(Strategy strategy) { return kNames[static_cast<int>(strategy)]; }

bool StrategyOfName(const std::string& name, Strategy& strategy)
{
    for (const Strategy s : kStrategies)
        if (name == StrategyName(s)) {
            strategy = s;
            return true;
        }
    // An unknown name leaves `strategy` as the caller set it.
    return false;
}

std::string RouteSteps(const StrategyReport& report)
{
    std::string text;
    for (size_t i = 0; i < report.route.size(); ++i) {
        const RouteStep& s = report.route[i];
        char line[400];
        // An entry longer than 399 characters is cut there, without overrunning the buffer.
        std::snprintf(line, sizeof line, "%s%zu) %s%s%s from %s, %d passes, %s", i ? "; " : "", i + 1,
                      s.purpose.c_str(), s.moved.empty() ? "" : " with ", s.moved.c_str(), s.start.c_str(),
                      s.iterations, s.converged ? "converged" : "not converged");
        text += line;
    }
    return text;
}

std::string RouteSummary(const StrategyReport& report)
{
    return std::string(" The ") + StrategyName(report.strategy) + " strategy tried: " + RouteSteps(report) + ".";
}
