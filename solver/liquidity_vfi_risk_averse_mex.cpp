/*
 * Runs one solve from the parameter check to the copied-back results. The state arrays and the
 * constants live for the whole call; each pass updates the arrays and fills a set of errors, which
 * feed the history, the stopping test, the hook and, after the loop, the diagnosis. The caller's
 * buffers are written only at the very end, so an earlier failure or an interruption leaves them
 * as they were, while iter, info and the err_ references already change during the loop.
 */
#include "solver/liquidity_vfi_risk_averse_mex.h"

#include <climits>
#include <cmath>
#include <cstddef>

#include "platform/device_launch.h"
#include "platform/device_runtime.h"
#include "platform/hostdev.h"
#include "platform/console.h"
#include "platform/device_reduce.h"
#include "platform/interrupt.h"
#include "platform/stage_team.h"
#include "solver/iterate_once.h"
#include "solver/kernels/init_value_funs.h"
#include "solver/kernels/vfi_iterate_policy.h"
#include "solver/model_constants.h"
#include "solver/state_arrays.h"

namespace {

// The larger of two errors, NaN if either is NaN, so that a NaN anywhere
// keeps the solve from ever reporting convergence.
double max_error(double a, double b) { return (a > b || a != a) ? a : b; }

void print_line_flushed(const char* format, int iter, double err_defprob, double errQ, double err_CVD,
                        double err_CVND, double seconds)
{
    console::print(format, iter, err_defprob, errQ, err_CVD, err_CVND, seconds);
    console::flush();
}

const char* const kProgressLine =
    "iter %d, err(defprob)=%g, err(qs)=%g, err(CVD)=%g, err(CVND)=%g. %g seconds elapsed.\n";

}  // namespace

// Converting to double before multiplying keeps the product from overflowing size_t. For
// 5000000000 bytes the scaled value is about 465.66, which rounds to 466 and gives 4.66.
double MemoryReportGigabytes(size_t bytes) { return std::round(static_cast<double>(bytes) * 100.0 * 0x1p-30) / 100.0; }

int SolveModel(double* CVD, double* CVND, double* qH_ND, double* qL_ND, double* qH_D, double* qL_D, double* defprob,
               double* defthresh, int32_t* idx_bchoice, int& iter, double& err_qH_ND, double& err_qL_ND,
               double& err_qH_D, double& err_qL_D, double& err_defprob, double& err_CVD, double& err_CVND,
               const Parms& parms, int useDevice, bool display, int DisplayInterval, const double* const* start,
               ConvergenceInfo& info, const PassHook* hook, bool quiet)
{
    info = ConvergenceInfo();
    if (display) {
        PrintParms(parms);
        console::flush();
    }
    if (CheckParms(parms, !quiet)) {
        console::print("Error with parameter(s).");
        console::flush();
        return 1;
    }

    const int count = device::count();
    // A negative ordinal names no device either.
    if (useDevice < 0 || useDevice >= count) {
        console::print("Error: program requested device %d; only %d device(s) are available.\n", useDevice, count);
        console::flush();
        return 1;
    }
    if (!quiet) {
        console::print("Running with %s device %d of %d.\n", device::kDeviceWord, useDevice, count);
        console::flush();
    }
    SolveConstants constants;
    // Selection must come first, because UploadConstants runs a kernel on the current device; the
    // short circuit skips the upload if selection fails.
    if (device::select(useDevice) || UploadConstants(parms, useDevice, constants)) return 1;
    const ModelConstantsRef mc = constants.ref();

    const int n = parms.gridsize_b * parms.gridsize_tfp * parms.gridsize_mpr;
    StateArrays a;
    if (AllocateStateArrays(a, parms) || device::synchronize("the allocations")) return 1;
    // The threads of every pass, started once for the solve.
    const device::StageTeam team(n);
    // A given start covers only the seven iterated arrays, so the remembered top choices are reset
    // for either kind of start.
    if (ForgetTopChoices(a, n)) return 1;
    if (start) {
        const size_t bytes = static_cast<size_t>(n) * sizeof(double);
        for (int q = 0; q < kQuantities; ++q)
            if (device::copy_to_device(IteratedArray(a, q), start[q], bytes, kQuantityNames[q])) return 1;
    } else {
        double* a_CVD = a.CVD.get();
        double* a_CVND = a.CVND.get();
        double* a_qH_ND = a.qH_ND.get();
        double* a_qL_ND = a.qL_ND.get();
        double* a_qH_D = a.qH_D.get();
        double* a_qL_D = a.qL_D.get();
        double* a_defprob = a.defprob.get();
        // The lambda captures raw pointers by value, so the owning arrays stay on the host side
        // and must outlive the synchronize that follows.
        if (device::launch("initValueFuns", n, [=] LIQ_LAMBDA(int t) {
                initValueFuns(t, a_CVD, a_CVND, a_qH_ND, a_qL_ND, a_qH_D, a_qL_D, a_defprob);
            }) ||
            device::synchronize("initValueFuns"))
            return 1;
    }

    size_t free_bytes = 0, total_bytes = 0;
    if (device::memory_info(&free_bytes, &total_bytes)) return 1;
    if (display) {
        console::print("Memory allocated for value function iteration. Total %s memory: %g GBs. Free memory: %g GBs.\n",
                  device::kMemoryWord, MemoryReportGigabytes(total_bytes), MemoryReportGigabytes(free_bytes));
        console::flush();
    }

    device::Timer timer;
    if (timer.start()) return 1;

    iter = 0;
    int regime = 0;
    double errQ = 0.0;
    double seconds = 0.0;
    bool converged = false;
    bool interrupted = false;
    bool stalled = false;
    PassErrors e;
    // The limit is tested after the pass with a strict comparison, so with maxiters 100 an
    // unconverged solve stops after pass 101. At least one pass is run.
    do {
        // Moves on at most one regime per pass and stays in the last one. If UpdateRegimeIter[0]
        // is 100, passes 1 to 100 use regime 0; the check before pass 101 sees iter 100, switches
        // to regime 1 and records 101 as its start.
        if (regime < parms.NumUpdateRegimes - 1 && iter >= parms.UpdateRegimeIter[static_cast<size_t>(regime)]) {
            ++regime;
            info.last_regime_start = iter + 1;
        }
        ++iter;
        const size_t j = static_cast<size_t>(regime);
        // Built anew from the regime's weights in every pass, so whatever a weigh hook does to w
        // does not carry over to the next pass.
        PassWeights w{parms.UpdateWeightOldV[j], parms.UpdateWeightOldQ[j], parms.UpdateWeightOldDefProb[j]};
        if (hook && hook->weigh) hook->weigh(iter, w);
        if (IterateOnce(parms, mc, w.V, w.Q, w.DefProb, a, e)) return 1;
        info.error_history.push_back(e.error);
        err_CVD = e.error[kCVD];
        err_CVND = e.error[kCVND];
        err_qH_ND = e.error[kQH_ND];
        err_qL_ND = e.error[kQL_ND];
        err_qH_D = e.error[kQH_D];
        err_qL_D = e.error[kQL_D];
        err_defprob = e.error[kDefprob];

        // Used only for the printed lines, and takes in the default probability error as well as
        // the four price errors. Stopping rests on MeetsTolerances, which sees each error
        // separately.
        errQ = max_error(max_error(max_error(max_error(err_qH_ND, err_qL_ND), err_qH_D), err_qL_D), err_defprob);
        converged =
            MeetsTolerances(parms, err_qH_ND, err_qL_ND, err_qH_D, err_qL_D, err_defprob, err_CVD, err_CVND);

        if (display && iter % DisplayInterval == 0) {
            if (timer.seconds(&seconds)) return 1;
            print_line_flushed(kProgressLine, iter, err_defprob, errQ, err_CVD, err_CVND, seconds);
        }
        // Asked after the progress line, whose flush is where a host may
        // notice the request first.
        interrupted = interrupt::pending();
        // Skipped once the solve has converged or been interrupted, so the hook acts on neither
        // outcome. A nonzero return from it aborts the solve.
        if (hook && hook->after && !converged && !interrupted && hook->after(iter, e, a, stalled)) return 1;
        // iter == INT_MAX ends the loop before the counter could overflow.
    } while (!(iter > parms.maxiters || converged || iter == INT_MAX || interrupted || stalled));

    info.iterations = iter;
    info.converged = converged;
    // Interruption outranks convergence in the same pass. The early return skips diagnosis, policy
    // and copy-back; it still yields 1 if the clock cannot be read.
    if (interrupted) {
        info.stop = StopReason::Interrupted;
        return timer.seconds(&info.seconds);
    }
    info.stop = converged ? StopReason::Converged : stalled ? StopReason::Stalled : StopReason::MaxIters;

    // The change arrays still hold the last pass's changes.
    const PassErrorRow tolerance = Tolerances(parms);
    for (int q = 0; q < kQuantities; ++q) {
        LargestChange& c = info.largest[static_cast<size_t>(q)];
        c.change = e.error[static_cast<size_t>(q)];
        c.tolerance = tolerance[static_cast<size_t>(q)];
        c.state = e.state[static_cast<size_t>(q)];
        c.above_tolerance = device::count_above(ChangesOf(a, q), n, c.tolerance);
    }
    LocateLargestChanges(info, parms);
    // Pass numbers start at 1 and history entries at 0: a regime starting at pass 101 begins at
    // entry 100.
    info.cycle = DiagnoseCycle(info.error_history, static_cast<size_t>(info.last_regime_start - 1), tolerance);

    {
        int32_t* a_idx = a.idx_bchoice.get();
        const double* a_qH_ND = a.qH_ND.get();
        const double* a_defprob = a.defprob.get();
        const double* a_CVND = a.CVND.get();
        // No pass reads the debt policy from here, so it is computed once from the final arrays,
        // after pending work from the loop has finished.
        if (device::synchronize("the iteration loop") ||
            device::launch("vfi_iterate_policy", n,
                           [=] LIQ_LAMBDA(int t) { vfi_iterate_policy(mc, t, a_idx, a_qH_ND, a_defprob, a_CVND); }) ||
            device::synchronize("vfi_iterate_policy"))
            return 1;
    }

    if (timer.seconds(&seconds)) return 1;
    info.seconds = seconds;
    if (display) {
        console::print("Program stopped after %d iterations. %g seconds elapsed.\n", iter, seconds);
        console::flush();
        print_line_flushed(kProgressLine, iter, err_defprob, errQ, err_CVD, err_CVND, seconds);
    }

    const size_t bytes = static_cast<size_t>(n) * sizeof(double);
    struct Result {
        double* host;
        const device::Array<double>& array;
        const char* name;
    };
    const Result results[] = {{defprob, a.defprob, "defprob"}, {CVD, a.CVD, "CVD"},       {CVND, a.CVND, "CVND"},
                              {qH_ND, a.qH_ND, "qH_ND"},       {qL_ND, a.qL_ND, "qL_ND"}, {qH_D, a.qH_D, "qH_D"},
                              {qL_D, a.qL_D, "qL_D"},          {defthresh, a.defthresh, "defthresh"}};
    // Stops at the first failed copy, so buffers earlier in the list may already hold new results.
    // idx_bchoice follows separately because its elements are int32_t.
    for (const Result& r : results)
        if (device::copy_to_host(r.host, r.array.get(), bytes, r.name)) return 1;
    return device::copy_to_host(idx_bchoice, a.idx_bchoice.get(), static_cast<size_t>(n) * sizeof(int32_t),
                                "idx_bchoice");
}
