/*
 * Judges how an iteration went from its recorded pass errors and words the result for the user.
 * The cycle search first drops the quantities that stayed within tolerance, then looks for a
 * repeating pattern in the rest. The largest changes of the last pass start as flat state indices,
 * which LocateLargestChanges must turn into grid points before NotConvergedWarning prints them.
 * That warning centres on the one quantity FarthestQuantity picks and mentions the cycle if one
 * was found.
 */
#include "solver/convergence.h"

#include <algorithm>
#include <cstdio>

#include "solver/kernels/state_index.h"

const char* const kQuantityNames[kQuantities] = {"qH_ND", "qL_ND", "qH_D", "qL_D", "defprob", "CVD", "CVND"};

PassErrorRow Tolerances(const Parms& parms)
{
    PassErrorRow t;
    t.fill(parms.errtolQ);
    t[kCVD] = t[kCVND] = parms.errtolV;
    return t;
}

const char* StopReasonName(StopReason reason)
{
    switch (reason) {
    case StopReason::Converged: return "converged";
    case StopReason::Interrupted: return "interrupted";
    case StopReason::Stalled: return "stalled";
    case StopReason::MaxIters: break;
    }
    return "maxiters";
}

namespace {

// The smallest and largest error of a repeating pattern: equal within the
// relative margin.
bool repeats(double lo, double hi) { return hi - lo <= kCycleMatch * hi; }

}  // namespace

CycleDiagnosis DiagnoseCycle(const std::vector<PassErrorRow>& history, size_t first, const PassErrorRow& tolerance)
{
    CycleDiagnosis d;
    const size_t end = history.size();
    // The window starts at the later of the regime's first pass and the last 200 passes: with 1000
    // passes, first = 900 gives 900 and first = 500 gives 800. Clamping first to end leaves an
    // empty window instead of a wrapped subtraction.
    const size_t begin = std::max(std::min(first, end), end > kCycleWindow ? end - kCycleWindow : size_t{0});
    d.window = static_cast<int>(end - begin);

    // A quantity within its tolerance throughout has converged; its errors
    // are rounding noise and need not repeat.
    std::vector<int> open;
    for (int q = 0; q < kQuantities; ++q)
        for (size_t t = begin; t < end; ++t)
            if (!(history[t][static_cast<size_t>(q)] <= tolerance[static_cast<size_t>(q)])) {
                // Reached for a NaN error too, because the test is a negated <=.
                open.push_back(q);
                break;
            }
    if (open.empty()) return d;

    // A window of 100 passes allows periods up to 25; below four passes the loop does not run and
    // nothing is found.
    const int longest = std::min(kCycleMaxPeriod, d.window / 4);
    for (int period = 1; period <= longest; ++period) {
        const size_t P = static_cast<size_t>(period);
        bool repeating = true;
        for (size_t phase = end - P; phase < end && repeating; ++phase)
            for (int q : open) {
                double lo = history[phase][static_cast<size_t>(q)], hi = lo;
                bool nan = lo != lo;
                // Steps back through the passes of the same phase; the bound begin + P keeps t - P
                // inside the window. With begin = 800, end = 1000 and P = 3, phase 997 is compared
                // with 994, 991, ... 802.
                for (size_t t = phase; t >= begin + P; t -= P) {
                    const double e = history[t - P][static_cast<size_t>(q)];
                    // std::min and std::max would drop a NaN e, so it is tracked on its own.
                    nan = nan || e != e;
                    lo = std::min(lo, e);
                    hi = std::max(hi, e);
                }
                // The spread is taken over the whole window, not between neighbouring periods, so
                // a slow drift that adds up rules the period out.
                if (nan || !repeats(lo, hi)) {
                    repeating = false;
                    break;
                }
            }
        // Periods are tried in ascending order, so a pattern of 2 is reported as 2 although it
        // also repeats at 4.
        if (!repeating) continue;
        d.found = true;
        d.period = period;
        d.low = d.high = history[end - 1];
        for (size_t t = end - P; t < end; ++t)
            for (size_t q = 0; q < kQuantities; ++q) {
                d.low[q] = std::min(d.low[q], history[t][q]);
                d.high[q] = std::max(d.high[q], history[t][q]);
            }
        return d;
    }
    return d;
}

void LocateLargestChanges(ConvergenceInfo& info, const Parms& parms)
{
    for (LargestChange& c : info.largest) {
        const StateIndex st = decompose_state(c.state, parms.gridsize_b, parms.gridsize_mpr);
        c.ib = st.ib;
        c.impr = st.impr;
        c.iy = st.iy;
        c.debt = parms.grid_b[static_cast<size_t>(c.ib)];
        c.mpr = parms.grid_mpr[static_cast<size_t>(c.impr)];
        c.tfp = parms.grid_y_nd[static_cast<size_t>(c.iy)];
    }
}

int FarthestQuantity(const ConvergenceInfo& info)
{
    int farthest = 0;
    double score = 0;
    for (int q = 0; q < kQuantities; ++q) {
        const LargestChange& c = info.largest[static_cast<size_t>(q)];
        if (c.change != c.change) return q;
        // Ratios make the two tolerances comparable: 2e-5 against 1e-6 scores 20 and beats 1e-4
        // against 1e-5, which scores 10. Without a positive tolerance the raw change is the score;
        // ties keep the lower index.
        const double s = c.tolerance > 0 ? c.change / c.tolerance : c.change;
        if (q == 0 || s > score) {
            farthest = q;
            score = s;
        }
    }
    return farthest;
}

std::string NotConvergedWarning(const ConvergenceInfo& info, const Parms& parms)
{
    const int q = FarthestQuantity(info);
    const LargestChange& c = info.largest[static_cast<size_t>(q)];
    const char* name = kQuantityNames[q];
    const char* tolerance_key = (q == kCVD || q == kCVND) ? "errtolV" : "errtolQ";
    const int n = parms.gridsize_b * parms.gridsize_mpr * parms.gridsize_tfp;

    char text[1536];
    int used = std::snprintf(text, sizeof text, "Not converged after %d iterations (maxiters = %d): ", info.iterations,
                             parms.maxiters);
    // snprintf returns the length the whole piece needs, so after a cut used is at least the
    // buffer's size and later pieces are skipped instead of written past the end.
    auto add = [&](const char* format, auto... values) {
        if (used >= 0 && static_cast<size_t>(used) < sizeof text)
            used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), format, values...);
    };
    if (c.change != c.change)
        add("the change of %s in the last iteration is NaN", name);
    else if (c.tolerance > 0)
        add("the largest change in the last iteration, %g in %s, is %.3g times %s = %g", c.change, name,
            c.change / c.tolerance, tolerance_key, c.tolerance);
    else
        add("the largest change in the last iteration is %g in %s, and %s = %g cannot be met", c.change, name,
            tolerance_key, c.tolerance);
    add("; it occurred at debt %g (point %d of %d), mpr %g (point %d of %d) and TFP %g (point %d of %d), and %d of "
        "%d states changed %s by more than %s.",
        c.debt, c.ib + 1, parms.gridsize_b, c.mpr, c.impr + 1, parms.gridsize_mpr, c.tfp, c.iy + 1,
        parms.gridsize_tfp, c.above_tolerance, n, name, tolerance_key);
    if (info.cycle.found)
        add(" The errors repeat with period %d (%s between %g and %g): more passes will not help.", info.cycle.period,
            name, info.cycle.low[static_cast<size_t>(q)], info.cycle.high[static_cast<size_t>(q)]);
    add(" What usually helps: more damping (UpdateWeightOldV, UpdateWeightOldQ and UpdateWeightOldDefProb closer to "
        "1), a larger msd_mstd, a finer or wider debt grid (gridsize_b, bmax), a lower max_def_prob, or reaching "
        "this calibration in steps from an easier one, each started from the previous solution.");
    return text;
}
