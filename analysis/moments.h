// The moments of a solved model that a paper reports next to its data:
// exact, as expectations under the stationary distribution and the policy's
// intervals of the m shock, or pooled over simulated paths with jackknife
// standard errors across paths. Both use the same definitions (the help of
// toolbox/liquidityMoments.m states them): a good-standing period is one not
// spent in default; output y is grid_y_nd of the period's TFP point;
// consumption c is m plus the cash of the chosen debt; the trade balance is
// y - c; logarithms are natural. A period of market access is one that
// starts in good standing: a good-standing period or a period of default.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/stationary_distribution.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/refusal.h"
#include "model/solution_view.h"
#include "solver/simulate.h"

constexpr int kMoments = 12;

// The names of the moments in the order of the record: the fields of
// liquidityMoments' structure.
extern const std::array<const char*, kMoments> kMomentNames;

// The stationary mass at the edges of the grids: the share of periods that
// start at the top debt point (in either standing), at the lowest and at the
// highest TFP point. The model has mass beyond an edge that the grid piles
// onto it, so a large share means the moments describe the grid, not the
// model (the debt grid binds, or the TFP grid is too narrow).
constexpr int kEdgeMasses = 3;
extern const std::array<const char*, kEdgeMasses> kEdgeMassNames;

// The share of the mass at one edge above which the hosts warn
// ("<module>:EdgeMass").
constexpr double kEdgeMassLimit = 0.01;

struct Moments {
    std::array<double, kMoments> value{};
    std::array<double, kMoments> se{};  // jackknife standard errors; 0 for the exact moments
    bool from_paths = false;
    double periods = 0;  // periods the moments rest on: infinite for the exact ones
    // In the order of kEdgeMassNames; NaN for moments from paths, which do
    // not read the grid points.
    std::array<double, kEdgeMasses> edge_mass{NAN, NAN, NAN};
};

// The text of the warning for the edges whose mass exceeds kEdgeMassLimit
// (one sentence each, with the key that moves that edge), or "" when none
// does.
std::string EdgeMassWarning(const Parms& parms, const Moments& moments);

// The exact moments of the solution under its stationary distribution: over
// the states at the start of a period and, within a state, over m on each
// repaid interval of `partition` (a 21-point Gauss-Legendre rule of the
// truncated normal density for the functions of consumption). Returns 0, or
// 1 when the user asked to stop (platform/interrupt.h), with nothing printed.
int ExactMoments(const Parms& parms, const SolutionView& solution, const Partition& partition,
                 const StationaryDistribution& dist, Moments& moments);

// Simulated paths as the moments read them: periods x paths arrays, period
// fastest (one column per path), as simulateLiquidityModel records them.
// ib_next is the 1-based debt choice, a grid point in every good-standing
// period.
struct PathsView {
    size_t periods = 0, paths = 0;
    const uint8_t *in_default = nullptr, *default_event = nullptr, *reentry_event = nullptr;  // 0 or 1
    const double *output = nullptr, *debt = nullptr, *ib_next = nullptr, *consumption = nullptr, *qH = nullptr,
                 *qL = nullptr, *spread_bp = nullptr;
};

// The moments pooled over all periods of all paths, each with its jackknife
// standard error (leaving out one path at a time); `parms` gives the debt
// grid. Returns 0, or 1 after printing that memory ran out or when the user
// asked to stop, with nothing printed.
int PathMoments(const Parms& parms, const PathsView& paths, Moments& moments);

// The fields of the paths the analyses read, in the order they are checked:
// three flags, then seven real arrays.
constexpr int kPathsFields = 10;
constexpr int kPathsFlagFields = 3;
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
// that is absent, of another class or of another size than in_default, paths
// that hold no period, or a good-standing period whose ib_next is no point of
// a debt grid of `gridsize_b` points.
int ReadPaths(const std::array<PathsField, kPathsFields>& fields, int gridsize_b, PathsView& view,
              std::string& message);

// ReadPaths for the grid of `parms` as the entries report it: BadPaths with
// the message.
Refusal ReadPathsOf(const Parms& parms, const std::array<PathsField, kPathsFields>& fields, PathsView& view);
