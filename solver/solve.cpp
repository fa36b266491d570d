/*
 * Carries a caller's parameter record through one solve. SolveFromView reads the parameters,
 * checks an optional initial guess, sizes the host arrays, hands their raw pointers to SolveModel
 * and turns the way it ended into a SolveOutcome. The order matters: the guess is measured against
 * the grid the reader has just filled in, and the arrays are sized only once both have passed.
 * CheckGuess runs the same test of a guess without a solve, and ViewOfSolution lends a finished
 * result to the analyses.
 */
#include "solver/solve.h"

#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <new>

#include "platform/console.h"
#include "solver/liquidity_vfi_risk_averse_mex.h"

int DeviceOrdinal(double value)
{
    int32_t ordinal = 0;
    if (TruncateToInt32(value, ordinal)) return ordinal;
    if (value != value) return -1;
    return value > 0 ? INT_MAX : INT_MIN;
}

int DisplayIntervalOf(double value)
{
    int32_t interval = 0;
    // Zero fails the DisplayInterval >= 1 test in SolveFromView, which is what switches the
    // display off; a negative interval is returned as it is and fails the same test.
    return TruncateToInt32(value, interval) ? interval : 0;
}

const char* const kInitialGuessFields = "CVD, CVND, qH_ND, qL_ND, qH_D, qL_D and defprob";

SolutionView ViewOfSolution(const Solution& s)
{
    // The arrays are borrowed and the scalars copied. Solving into the same Solution again can
    // move the vectors and leave these pointers dangling, while iter and the errors would still be
    // those of the earlier solve.
    SolutionView v;
    v.CVD = s.CVD.data();
    v.CVND = s.CVND.data();
    v.qH_ND = s.qH_ND.data();
    v.qL_ND = s.qL_ND.data();
    v.qH_D = s.qH_D.data();
    v.qL_D = s.qL_D.data();
    v.defprob = s.defprob.data();
    v.defthresh = s.defthresh.data();
    v.iter = s.iter;
    v.err_qH_ND = s.err_qH_ND;
    v.err_qL_ND = s.err_qL_ND;
    v.err_qH_D = s.err_qH_D;
    v.err_qL_D = s.err_qL_D;
    v.err_defprob = s.err_defprob;
    v.err_CVD = s.err_CVD;
    v.err_CVND = s.err_CVND;
    return v;
}

namespace {

// The seven arrays of an initial guess, when they fit the grid of `parms`
// and hold finite numbers; otherwise 1 with the reason in `why`.
int CheckInitialGuess(const ParmView& guess, const std::string& name, const Parms& parms,
                      std::array<const double*, kQuantities>& start, std::string& why)
{
    const int32_t nb = parms.gridsize_b, nmpr = parms.gridsize_mpr, ny = parms.gridsize_tfp;
    // Each factor is widened before multiplying, so the product is not formed in 32 bits. A 5 x 2
    // x 21 grid has 210 states.
    const size_t n = static_cast<size_t>(nb) * static_cast<size_t>(nmpr) * static_cast<size_t>(ny);
    if (!guess.has_element) {
        why = name + " must be a structure with the fields " + kInitialGuessFields + " (a previous result will do).";
        return 1;
    }
    // Presence and type are settled for all the arrays before any size is looked at, so a missing
    // field is reported ahead of a grid mismatch, and the last loop can use what find returns
    // without a null test.
    for (int q = 0; q < kQuantities; ++q) {
        const ParmField* f = guess.find(kQuantityNames[q]);
        if (!f) {
            why = name + " has no field " + kQuantityNames[q] + "; it needs " + kInitialGuessFields +
                  " (a previous result will do).";
            return 1;
        }
        if (!f->numeric) {
            why = name + "." + kQuantityNames[q] +
                  " must be a real double array (not complex, sparse or of another class).";
            return 1;
        }
    }
    // A previous result also tells its TFP and mpr points, which tells a guess
    // for another grid even when its state count happens to fit.
    const struct {
        const char* field;
        int32_t points;
        const char* key;
    } grids[] = {{"grid_y_nd", ny, "gridsize_tfp"}, {"grid_mpr", nmpr, "gridsize_mpr"}};
    // These two fields are optional, so a guess without them, or with non-numeric ones, goes on to
    // the state count. They separate grids such as 5 x 2 x 12 and 5 x 3 x 8, which both have 120
    // states.
    for (const auto& g : grids) {
        const ParmField* f = guess.find(g.field);
        if (f && f->numeric && f->count != static_cast<size_t>(g.points)) {
            why = name + "." + g.field + " has " + std::to_string(f->count) + " points, but the parameters have " +
                  g.key + " = " + std::to_string(g.points) + ": the guess belongs to another grid.";
            return 1;
        }
    }
    for (int q = 0; q < kQuantities; ++q) {
        const ParmField* f = guess.find(kQuantityNames[q]);
        if (f->count != n) {
            why = name + "." + kQuantityNames[q] + " has " + std::to_string(f->count) +
                  " elements, but the grid of the parameters has " + std::to_string(n) + " states (" +
                  std::to_string(nb) + " debt x " + std::to_string(nmpr) + " mpr x " + std::to_string(ny) +
                  " TFP points): the guess belongs to another grid.";
            return 1;
        }
        // The count was compared with n just above, so the index stays inside the caller's array.
        // The message adds 1 to it: a NaN in the first element is reported as element (1).
        for (size_t i = 0; i < n; ++i)
            if (!std::isfinite(f->data[i])) {
                why = name + "." + kQuantityNames[q] + "(" + std::to_string(i + 1) + ") is " +
                      (std::isnan(f->data[i]) ? "NaN" : "infinite") + ": the guess must hold finite values.";
                return 1;
            }
        // Only the pointer is kept, at the quantity's own index. The guess's memory must therefore
        // stay valid until SolveModel has returned.
        start[static_cast<size_t>(q)] = f->data;
    }
    return 0;
}

}  // namespace

int CheckGuess(const ParmView& guess, const std::string& name, const Parms& parms, std::string& why)
{
    // The pointers collected here are dropped; only the verdict and the reason in `why` reach the
    // caller.
    std::array<const double*, kQuantities> start{};
    return CheckInitialGuess(guess, name, parms, start, why);
}

SolveOutcome SolveFromView(const ParmView& view, int useDevice, int DisplayInterval, Solution& s,
                           std::string& failure, const SolveOptions& options)
{
    // Clearing first gives an empty string a meaning: after SolveFailed it says the reason was
    // printed, and SolveRefusal then falls back on its general text.
    failure.clear();
    if (ReadParms(s.parms, view, GridLimits::Solver)) return SolveOutcome::ReadFailed;
    std::array<const double*, kQuantities> start{};
    if (options.initial_guess &&
        CheckInitialGuess(*options.initial_guess, options.initial_guess_name, s.parms, start, failure))
        return SolveOutcome::GuessRefused;

    // The reader has refused grids beyond the solver's limits.
    const size_t n = static_cast<size_t>(s.parms.gridsize_b) * static_cast<size_t>(s.parms.gridsize_tfp) *
                     static_cast<size_t>(s.parms.gridsize_mpr);
    // assign sets both the length and the contents, so a Solution used before keeps no values of
    // its former solve in these arrays, even when the new grid is smaller.
    try {
        for (std::vector<double>* b : {&s.CVD, &s.CVND, &s.qH_ND, &s.qL_ND, &s.qH_D, &s.qL_D, &s.defprob, &s.defthresh})
            b->assign(n, 0.0);
        s.idx_bchoice.assign(n, 0);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the results of %zu states.\n", n);
        return SolveOutcome::SolveFailed;
    }

    try {
        // Without a guess the driver gets a null pointer, not the address of `start`, which would
        // then be an array of null pointers.
        if (SolveModel(s.CVD.data(), s.CVND.data(), s.qH_ND.data(), s.qL_ND.data(), s.qH_D.data(), s.qL_D.data(),
                       s.defprob.data(), s.defthresh.data(), s.idx_bchoice.data(), s.iter, s.err_qH_ND, s.err_qL_ND,
                       s.err_qH_D, s.err_qL_D, s.err_defprob, s.err_CVD, s.err_CVND, s.parms, useDevice,
                       DisplayInterval >= 1, DisplayInterval, options.initial_guess ? start.data() : nullptr, s.info,
                       options.hook, options.quiet))
            return SolveOutcome::SolveFailed;
    } catch (const std::exception& e) {
        // A failed device reduction; the driver's arrays are released by now.
        failure = e.what();
        return SolveOutcome::SolveFailed;
    }
    // An interrupted solve comes back from the driver without an error and is told apart by its
    // stop reason. A stop at the iteration limit counts as Solved here; SolveWarning is what
    // reports it.
    return s.info.stop == StopReason::Interrupted ? SolveOutcome::Interrupted : SolveOutcome::Solved;
}
