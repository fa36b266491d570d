/*
 * Scores each pass by its worst error relative to tolerance and asks the solve to stop once a
 * window of passes brings too little gain. The scores live in the StallRun that the hook refers
 * to.
 */
#include "solver/strategies/stall.h"

#include <algorithm>
#include <utility>

double PassScore(const PassErrorRow& error, double errtolV, double errtolQ)
{
    double score = 0;
    for (int q = 0; q < kQuantities; ++q) {
        const double tol = (q == kCVD || q == kCVND) ? errtolV : errtolQ;
        const double s = error[static_cast<size_t>(q)] / tol;
        // The second test lets a NaN in, and no later number compares greater than it, so it
        // stays.
        score = (s > score || s != s) ? s : score;
    }
    return score;
}

void AddStallCheck(PassHook& hook, StallRun& run)
{
    auto before = std::move(hook.after);
    hook.after = [before, &run](int iter, const PassErrors& e, StateArrays& a, bool& stop) {
        if (before && before(iter, e, a, stop)) return 1;
        // One hook may serve the solves of several steps in turn.
        if (iter == 1) run.scores.clear();
        const double score = PassScore(e.error, run.errtolV, run.errtolQ);
        run.scores.push_back(score);
        const size_t w = static_cast<size_t>(run.settings.window), k = run.scores.size();
        if (k <= w || score != score) return 0;
        const double earlier = *std::min_element(run.scores.begin(), run.scores.end() - static_cast<long>(w));
        const double recent = *std::min_element(run.scores.end() - static_cast<long>(w), run.scores.end());
        // With window 800 and factor 0.9, pass 801 compares the best of passes 2 to 801 with pass
        // 1: from 100, it must be below 90.
        if (!(recent < run.settings.factor * earlier)) stop = true;
        return 0;
    };
}

StallHook::StallHook(const ParameterSet& p)
{
    run.errtolV = ScalarOf(p, "errtolV");
    run.errtolQ = ScalarOf(p, "errtolQ");
    AddStallCheck(hook, run);
}
