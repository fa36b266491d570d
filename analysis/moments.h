// The moments of a solved model that a paper reports next to its data:
// exact, as expectations under the stationary distribution and the policy's
// intervals of the m shock, or pooled over simulated paths with jackknife
// standard errors across paths. Both use the same definitions (the help of
// toolbox/liquidityMoments.m states them): a good-standing period is one not
// spent in default; output y is grid_y_nd of the period's TFP point;
// consumption c is m plus the cash of the chosen debt; the trade balance is
// y - c; logarithms are natural.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/stationary_distribution.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/solution_view.h"
#include "solver/simulate.h"

constexpr int kMoments = 10;

// The names of the moments in the order of the record: the fields of
// liquidityMoments' structure.
extern const std::array<const char*, kMoments> kMomentNames;

struct Moments {
    std::array<double, kMoments> value{};
    std::array<double, kMoments> se{};  // jackknife standard errors; 0 for the exact moments
    bool from_paths = false;
    double periods = 0;  // periods the moments rest on: infinite for the exact ones
};

// The exact moments of the solution under its stationary distribution: over
// the states at the start of a period and, within a state, over m on each
// repaid interval of `partition` (a 21-point Gauss-Legendre rule of the
// truncated normal density for the functions of consumption).
void ExactMoments(const Parms& parms, const SolutionView& solution, const Partition& partition,
                  const StationaryDistribution& dist, Moments& moments);

// Simulated paths as the moments read them: periods x paths arrays, period
// fastest (one column per path), as simulateLiquidityModel records them.
struct PathsView {
    size_t periods = 0, paths = 0;
    const uint8_t *in_default = nullptr, *default_event = nullptr;  // 0 or 1
    const double *output = nullptr, *debt = nullptr, *consumption = nullptr, *qH = nullptr, *qL = nullptr,
                 *spread_bp = nullptr;
};

// The moments pooled over all periods of all paths, each with its jackknife
// standard error (leaving out one path at a time). Returns 0, or 1 after
// printing that memory ran out.
int PathMoments(const PathsView& paths, Moments& moments);

// The fields of the paths the moments read, in the order they are checked:
// two flags, then six real arrays.
constexpr int kPathsFields = 8;
extern const std::array<const char*, kPathsFields> kPathsFieldNames;

// One of those fields as the caller's host holds it.
struct PathsField {
    enum class Kind { Absent, Flags, Reals, Other };
    Kind kind = Kind::Absent;  // Flags: logical elements; Reals: real double elements
    size_t dims = 0;           // number of dimensions
    size_t rows = 0, cols = 0;  // the first two
    const void* data = nullptr;
};

// Builds the view from the fields, in the order of kPathsFieldNames. Returns
// 0, or 1 with `message` set (one line, ending in a newline): the first field
// that is absent, of another class or of another size than in_default, or
// paths that hold no period.
int ReadPaths(const std::array<PathsField, kPathsFields>& fields, PathsView& view, std::string& message);
