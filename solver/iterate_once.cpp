#include "solver/iterate_once.h"

#include "platform/device_launch.h"
#include "platform/device_reduce.h"
#include "platform/hostdev.h"
#include "platform/kernel_profile.h"
#include "solver/kernels/update_compute_errors.h"
#include "solver/kernels/vfi_interpolate.h"
#include "solver/kernels/vfi_iterate.h"
#include "solver/kernels/vfi_update1.h"
#include "solver/kernels/vfi_update2.h"

namespace {

// Launches a model kernel and waits for it.
template <class Body>
int run_kernel(const char* name, int n, Body body)
{
    return device::launch(name, n, body) || device::synchronize(name);
}

}  // namespace

int IterateOnce(const Parms& parms, double wV, double wQ, double wDef, StateArrays& a, PassErrors& err)
{
    const int n = parms.gridsize_b * parms.gridsize_tfp * parms.gridsize_mpr;

    const double* P_y = a.P_y.get();
    const double* P_mpr = a.P_mpr.get();
    const double* Q_y_mpr_ynext = a.Q_y_mpr_ynext.get();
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
    double* EVD = a.EVD.get();
    double* CVND_new = a.CVND_new.get();
    double* qH_ND_new = a.qH_ND_new.get();
    double* qL_ND_new = a.qL_ND_new.get();
    double* EqH_D = a.EqH_D.get();
    double* EqL_D = a.EqL_D.get();
    double* defprob_new = a.defprob_new.get();
    double* CVND_reenter = a.CVND_reenter.get();
    double* qH_ND_reenter = a.qH_ND_reenter.get();
    double* qL_ND_reenter = a.qL_ND_reenter.get();
    double* CVD_new = a.CVD_new.get();
    double* qH_D_new = a.qH_D_new.get();
    double* qL_D_new = a.qL_D_new.get();

    if (run_kernel("vfi_iterate", n, [=] LIQ_LAMBDA(int t) {
            vfi_iterate(t, VD, VND, payH_ND, payL_ND, defprob_now, defthresh, CVD, qH_ND, qL_ND, qH_D, qL_D, CVND,
                        defprob);
        }))
        return 1;
    if (run_kernel("vfi_update1", n, [=] LIQ_LAMBDA(int t) {
            vfi_update1(t, P_y, P_mpr, Q_y_mpr_ynext, EVD, CVND_new, qH_ND_new, qL_ND_new, EqH_D, EqL_D,
                        defprob_new, VD, VND, payH_ND, payL_ND, defprob_now, qH_D, qL_D);
        }))
        return 1;
    if (run_kernel("vfi_interpolate", n, [=] LIQ_LAMBDA(int t) {
            vfi_interpolate(t, CVND_reenter, qH_ND_reenter, qL_ND_reenter, CVND_new, qH_ND_new, qL_ND_new);
        }))
        return 1;
    if (run_kernel("vfi_update2", n, [=] LIQ_LAMBDA(int t) {
            vfi_update2(t, CVD_new, EVD, CVND_reenter, qH_D_new, qL_D_new, EqH_D, EqL_D, qH_ND_reenter,
                        qL_ND_reenter);
        }))
        return 1;

    // The blends overwrite the fresh arrays with the changes, so they follow
    // every kernel that reads fresh values; one wait after the last.
    struct Blend {
        double* old_values;
        double* new_values;
        double weight;
    };
    const Blend blends[] = {{CVD, CVD_new, wV},     {CVND, CVND_new, wV},   {defprob, defprob_new, wDef},
                            {qH_ND, qH_ND_new, wQ}, {qL_ND, qL_ND_new, wQ}, {qH_D, qH_D_new, wQ},
                            {qL_D, qL_D_new, wQ}};
    for (const Blend& b : blends) {
        double* old_values = b.old_values;
        double* new_values = b.new_values;
        const double weight = b.weight;
        if (device::launch("update_compute_errors", n,
                           [=] LIQ_LAMBDA(int t) { update_compute_errors(t, old_values, new_values, weight); }))
            return 1;
    }
    if (device::synchronize("update_compute_errors")) return 1;

    // The reductions run in the order CVD, CVND, the four prices, defprob;
    // each also gives the first state where the largest change occurred.
    const device::profile::Scope timed("error reductions");
    for (int q : {kCVD, kCVND, kQH_ND, kQL_ND, kQH_D, kQL_D, kDefprob}) {
        const device::Largest m = device::max_element(ChangesOf(a, q), n);
        err.error[static_cast<size_t>(q)] = m.value;
        err.state[static_cast<size_t>(q)] = m.index;
    }
    return device::synchronize("the error reductions");
}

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
