/*
 * Runs one pass of the solve as a single chain of device stages. The Bellman step works from the
 * iterated arrays, the expectation stages fill the fresh ones, and the fused blends move the
 * former towards the latter. The maxima of the changes, with their states, go to the caller's
 * PassErrors. The best choices at the top persist in the state arrays between passes as search
 * hints, so they have to be reset before a solve's first pass.
 */
#include "solver/iterate_once.h"

#include "platform/device_launch.h"
#include "platform/hostdev.h"
#include "solver/expectation_stages.h"
#include "solver/kernels/update_compute_errors.h"
#include "solver/kernels/vfi_iterate.h"

namespace {

// A damped blend of one fresh array into its iterated array.
struct Blend {
    // Receives the blend, while new_values is left with the change that the maxima read.
    double* old_values;
    double* new_values;
    // The share kept of the old value; 0 would take the fresh value whole.
    double weight;
    LIQ_DEVICE void operator()(int t) const { update_compute_errors(t, old_values, new_values, weight); }
};

}  // namespace

int IterateOnce(const Parms& parms, ModelConstantsRef mc, double wV, double wQ, double wDef, StateArrays& a,
                PassErrors& err)
{
    // The product is formed in int, as are the stage indices, so the whole grid has to stay within
    // the range of an int.
    const int n = parms.gridsize_b * parms.gridsize_tfp * parms.gridsize_mpr;

    double* CVD = a.CVD.get();
    double* CVND = a.CVND.get();
    double* qH_ND = a.qH_ND.get();
    double* qL_ND = a.qL_ND.get();
    double* qH_D = a.qH_D.get();
    double* qL_D = a.qL_D.get();
    double* defprob = a.defprob.get();
    double* VD = a.VD.get();
    double* VND = a.VND.get();
    double* payH_ND = a.payH_ND.get();
    double* payL_ND = a.payL_ND.get();
    double* defprob_now = a.defprob_now.get();
    double* defthresh = a.defthresh.get();
    double* CVND_new = a.CVND_new.get();
    double* qH_ND_new = a.qH_ND_new.get();
    double* qL_ND_new = a.qL_ND_new.get();
    double* defprob_new = a.defprob_new.get();
    double* CVD_new = a.CVD_new.get();
    double* qH_D_new = a.qH_D_new.get();
    double* qL_D_new = a.qL_D_new.get();
    int32_t* top_choice = a.top_choice.get();
    const ExpectationStages e = MakeExpectationStages(mc, a, n, parms.gridsize_b, parms.gridsize_mpr);

    // The order is load-bearing: each stage reads what the ones before wrote,
    // and the blends overwrite the fresh arrays with the changes, so they
    // follow every kernel that reads fresh values. Each maximum comes with
    // the first state where it occurred.
    device::Largest m[kQuantities];
    const int failed = device::run_stages(
        device::stage("vfi_iterate", n,
                      [=] LIQ_LAMBDA(int t) {
                          // top_choice is both input and output: the search starts from the entry
                          // of the pass before and leaves the new best choice, or -1 for none.
                          vfi_iterate(mc, t, VD, VND, payH_ND, payL_ND, defprob_now, defthresh, CVD, qH_ND, qL_ND, qH_D,
                                      qL_D, CVND, defprob, top_choice);
                      }),
        e.mpr_sums, e.expectations, e.reentry, e.default_state,
        device::fused("update_compute_errors", n, Blend{CVD, CVD_new, wV}, Blend{CVND, CVND_new, wV},
                      Blend{defprob, defprob_new, wDef}, Blend{qH_ND, qH_ND_new, wQ}, Blend{qL_ND, qL_ND_new, wQ},
                      Blend{qH_D, qH_D_new, wQ}, Blend{qL_D, qL_D_new, wQ}),
        device::Maxima{"error reductions",
                       n,
                       {CVD_new, CVND_new, qH_ND_new, qL_ND_new, qH_D_new, qL_D_new, defprob_new},
                       {&m[kCVD], &m[kCVND], &m[kQH_ND], &m[kQL_ND], &m[kQH_D], &m[kQL_D], &m[kDefprob]}});
    // Copied even when a stage failed, so the caller must check the return value before using the
    // errors.
    for (size_t q = 0; q < kQuantities; ++q) {
        err.error[q] = m[q].value;
        err.state[q] = m[q].index;
    }
    return failed;
}

int ForgetTopChoices(StateArrays& a, int n)
{
    int32_t* top_choice = a.top_choice.get();
    // A value of -1 fails the sweep's test for a usable hint, so its walk starts from the nearest
    // admissible choice at or below the state's own debt, or else above it.
    return device::launch("top_choice", n, [=] LIQ_LAMBDA(int t) { top_choice[t] = -1; }) ||
           device::synchronize("top_choice");
}

// The default branch serves kCVND, but would also answer for a value outside the enumeration, so
// the caller must pass a valid quantity.
double* IteratedArray(const StateArrays& a, int quantity)
{
    switch (quantity) {
    case kQH_ND: return a.qH_ND.get();
    case kQL_ND: return a.qL_ND.get();
    case kQH_D: return a.qH_D.get();
    case kQL_D: return a.qL_D.get();
    case kDefprob: return a.defprob.get();
    case kCVD: return a.CVD.get();
    default: return a.CVND.get();
    }
}

// Must pair each quantity with the same name as IteratedArray does. Before the blends of a pass
// have run, these arrays hold fresh values, not changes.
const double* ChangesOf(const StateArrays& a, int quantity)
{
    switch (quantity) {
    case kQH_ND: return a.qH_ND_new.get();
    case kQL_ND: return a.qL_ND_new.get();
    case kQH_D: return a.qH_D_new.get();
    case kQL_D: return a.qL_D_new.get();
    case kDefprob: return a.defprob_new.get();
    case kCVD: return a.CVD_new.get();
    default: return a.CVND_new.get();
    }
}
