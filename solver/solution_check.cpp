#include "solver/solution_check.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/console.h"
#include "platform/device_runtime.h"
#include "platform/interrupt.h"
#include "platform/stage_team.h"
#include "solver/convergence.h"
#include "solver/iterate_once.h"
#include "solver/model_constants.h"
#include "solver/state_arrays.h"

namespace {

// One pass from the result's arrays; its changes into `e`. The weights of
// the blend do not enter the changes, which compare the fresh iterate with
// the arrays the pass started from.
int one_pass(const Parms& parms, const SolutionView& s, int useDevice, PassErrors& e)
{
    SolveConstants constants;
    if (OpenDevice(parms, useDevice, constants)) return 1;
    const size_t n = static_cast<size_t>(parms.gridsize_b) * static_cast<size_t>(parms.gridsize_mpr) *
                     static_cast<size_t>(parms.gridsize_tfp);
    StateArrays a;
    if (AllocateStateArrays(a, parms) || device::synchronize("the allocations")) return 1;
    const device::StageTeam team(static_cast<int>(n));
    if (ForgetTopChoices(a, static_cast<int>(n))) return 1;
    const double* start[kQuantities];
    start[kQH_ND] = s.qH_ND;
    start[kQL_ND] = s.qL_ND;
    start[kQH_D] = s.qH_D;
    start[kQL_D] = s.qL_D;
    start[kDefprob] = s.defprob;
    start[kCVD] = s.CVD;
    start[kCVND] = s.CVND;
    for (int q = 0; q < kQuantities; ++q)
        if (device::copy_to_device(IteratedArray(a, q), start[q], n * sizeof(double), kQuantityNames[q])) return 1;
    return IterateOnce(parms, constants.ref(), 0.0, 0.0, 0.0, a, e) || device::synchronize("the check of the solution");
}

// The quantity that exceeds its bound the most, or -1 when none does. A NaN
// change exceeds every bound.
int worst_quantity(const PassErrors& e, const PassErrorRow& bound)
{
    int worst = -1;
    double ratio = 0;
    for (int q = 0; q < kQuantities; ++q) {
        const double change = e.error[static_cast<size_t>(q)];
        const double limit = bound[static_cast<size_t>(q)];
        if (change <= limit) continue;
        if (change != change) return q;
        const double r = limit > 0 ? change / limit : INFINITY;
        if (worst < 0 || r > ratio) {
            worst = q;
            ratio = r;
        }
    }
    return worst;
}

// The changes the result reports for its own last pass, by Quantity.
PassErrorRow reported_changes(const SolutionView& s)
{
    return {s.err_qH_ND, s.err_qL_ND, s.err_qH_D, s.err_qL_D, s.err_defprob, s.err_CVD, s.err_CVND};
}

std::string not_a_solution(const Parms& parms, const PassErrors& e, const PassErrorRow& reported, int q, double bound)
{
    const int state = e.state[static_cast<size_t>(q)];
    const int nb = parms.gridsize_b, nmpr = parms.gridsize_mpr;
    const bool value = q == kCVD || q == kCVND;
    char text[640];
    std::snprintf(text, sizeof text,
                  "Input[1] is not a solution of these parameters: one pass of the solver from it changes %s by %g "
                  "at debt point %d of %d, mpr point %d of %d and TFP point %d of %d, more than %g times the larger "
                  "of %s = %g and its own last change err_%s = %g (at most %g).",
                  kQuantityNames[q], e.error[static_cast<size_t>(q)], state % nb + 1, nb, (state / nb) % nmpr + 1,
                  nmpr, state / nb / nmpr + 1, parms.gridsize_tfp, kSolutionCheckMultiple,
                  value ? "errtolV" : "errtolQ", value ? parms.errtolV : parms.errtolQ, kQuantityNames[q],
                  reported[static_cast<size_t>(q)], bound);
    return text;
}

}  // namespace

Refusal CheckSolution(const Parms& parms, const SolutionView& solution, int useDevice, const Refusal& failure)
{
    PassErrors e;
    int failed = 1;
    try {
        failed = one_pass(parms, solution, useDevice, e);
    } catch (const std::exception& x) {
        // A failed device reduction, or host memory for the pass's threads.
        console::print("Error: %s\n", x.what());
    }
    if (failed || interrupt::pending()) return FailureOrInterrupt(failure);
    const PassErrorRow tolerance = Tolerances(parms);
    const PassErrorRow reported = reported_changes(solution);
    PassErrorRow bound;
    // fmax ignores a NaN error, which no result with finite arrays reports.
    for (size_t q = 0; q < kQuantities; ++q) bound[q] = kSolutionCheckMultiple * std::fmax(tolerance[q], reported[q]);
    const int q = worst_quantity(e, bound);
    if (q < 0) return {};
    return {"NotSolution", not_a_solution(parms, e, reported, q, bound[static_cast<size_t>(q)])};
}
