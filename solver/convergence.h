// What a solve reports about its iteration besides the solution: why it
// stopped, the errors of every pass, where the last pass changed most, and
// whether the errors had settled into a cycle. Host-neutral: each entry turns
// it into its own structure and raises its own warnings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/liquidity_risk_averse_mex_defs.h"

// The seven iterated quantities, in the order of the result's error fields.
enum Quantity : int { kQH_ND, kQL_ND, kQH_D, kQL_D, kDefprob, kCVD, kCVND };
constexpr int kQuantities = 7;
extern const char* const kQuantityNames[kQuantities];

// The seven errors of one pass, indexed by Quantity.
using PassErrorRow = std::array<double, kQuantities>;

// Each quantity's tolerance: errtolV for the value functions, errtolQ for the
// prices and the default probability.
PassErrorRow Tolerances(const Parms& parms);

// The largest absolute change of each quantity in one pass and the flat
// state index where it occurred (the first such state).
struct PassErrors {
    PassErrorRow error{};
    std::array<int, kQuantities> state{};
};

// Stalled: a strategy's hook ended the loop early (solver/pass_hook.h).
enum class StopReason { Converged, MaxIters, Interrupted, Stalled };

// "converged", "maxiters", "interrupted", "stalled".
const char* StopReasonName(StopReason reason);

// Where one quantity changed most in the last pass, and how widely.
struct LargestChange {
    double change = 0;
    double tolerance = 0;
    int state = 0;                      // flat 0-based state index
    int ib = 0, impr = 0, iy = 0;       // its 0-based debt, mpr and TFP indices
    double debt = 0, mpr = 0, tfp = 0;  // the grid values there (TFP as output, grid_y_nd)
    int above_tolerance = 0;            // states whose change exceeds the tolerance or is NaN
};

// Whether the errors of the last passes repeat with a short period. Looked
// for only in the last kCycleWindow passes of the last regime reached, among
// the quantities whose error exceeds its tolerance somewhere there: period P
// (1 ... kCycleMaxPeriod, at least four repetitions in the window) is found
// when, for each such quantity, all passes of the window that lie a multiple
// of P apart have errors within a relative kCycleMatch of each other. The
// smallest such P is reported, with the smallest and largest error of each
// quantity over the last P passes. Period 1 means the errors stand still.
constexpr int kCycleWindow = 200;
constexpr int kCycleMaxPeriod = 50;
constexpr double kCycleMatch = 1e-3;
struct CycleDiagnosis {
    bool found = false;
    int period = 0;
    int window = 0;  // passes examined
    PassErrorRow low{}, high{};
};

// `history` holds one row per pass; `first` is the row of the first pass of
// the last regime.
CycleDiagnosis DiagnoseCycle(const std::vector<PassErrorRow>& history, size_t first, const PassErrorRow& tolerance);

struct ConvergenceInfo {
    bool converged = false;  // the loop's own test, on the last pass
    StopReason stop = StopReason::MaxIters;
    int iterations = 0;
    double seconds = 0;      // the solve's timer, from the first pass to the result
    int last_regime_start = 1;  // the first pass (1-based) of the last regime reached
    std::vector<PassErrorRow> error_history;
    std::array<LargestChange, kQuantities> largest{};  // of the last pass
    CycleDiagnosis cycle;
};

// Fills the grid indices and values of each largest change from its state.
void LocateLargestChanges(ConvergenceInfo& info, const Parms& parms);

// The quantity farthest from its tolerance in the last pass: the largest
// change relative to a positive tolerance (a NaN change first).
int FarthestQuantity(const ConvergenceInfo& info);

// The text of the warning an entry raises when a solve stopped at the
// iteration limit: how far from the tolerance, where, whether the errors
// cycle, and what usually helps.
std::string NotConvergedWarning(const ConvergenceInfo& info, const Parms& parms);
