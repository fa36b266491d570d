// The record of a strategy's solves: what each one solved, from where, and
// how it ended. Every entry turns it into its own info.route.
#pragma once

#include <string>
#include <vector>

// The strategies a caller may ask for: the plain damped iteration, the
// robust solve (plain first, then the fallbacks), and the fast solve (the
// plain one until an acceleration proves faster; strategy.h).
enum class Strategy { Plain, Robust, Fast };
constexpr Strategy kStrategies[] = {Strategy::Plain, Strategy::Robust, Strategy::Fast};

// "plain", "robust", "fast".
const char* StrategyName(Strategy strategy);

// The strategy of a name, or false for another name.
bool StrategyOfName(const std::string& name, Strategy& strategy);

// One solve a strategy ran.
struct RouteStep {
    std::string purpose;  // "plain", "check", "accelerated", "homotopy", "continuation"
    std::string moved;    // the parameters it moved away from the calibration asked for, "" for none
    std::string start;    // "zero", "start" (the caller's), or the step whose result it started from
    int iterations = 0;
    bool converged = false;  // the loop's own test
    double seconds = 0;
};

struct StrategyReport {
    Strategy strategy = Strategy::Plain;
    std::vector<RouteStep> route;
    bool plain_converged = false;  // the plain solve of the calibration converged (and is a fixed point)
    bool fixed_point = false;      // the result passed the fixed-point check
};

// The solves of the route: "1) plain from zero, 4001 passes, not converged;
// 2) damping with ... from zero, 1334 passes, converged; 3) check ...".
std::string RouteSteps(const StrategyReport& report);

// The clause of the not-converged warning that says what was tried:
// " The robust strategy tried: " and the route's solves.
std::string RouteSummary(const StrategyReport& report);
