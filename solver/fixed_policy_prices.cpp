/*
 * Iterates the four bond price arrays on the device to a fixed point, starting from the host
 * prices of a solution. Each pass turns the current prices into payoffs of the fixed policy, forms
 * expectations of those, and replaces each price while its absolute change stays behind in the
 * fresh array. The largest change decides whether another pass runs, and the prices are copied
 * back to the host only after convergence. Failures return 1 up the chain, and the public entry
 * also turns a failed host allocation into that code.
 */
#include "solver/fixed_policy_prices.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/device_launch.h"
#include "platform/device_runtime.h"
#include "solver/expectation_stages.h"
#include "solver/kernels/policy_payoffs.h"
#include "solver/kernels/update_compute_errors.h"
#include "solver/model_constants.h"
#include "solver/state_arrays.h"

namespace {

// The copy runs only once the allocation has returned zero, so the device array has room for the n
// elements. A nonzero result means failure, which lets calls be chained with ||.
template <class T>
int upload(device::Array<T>& a, const T* host, size_t n, const char* what)
{
    return a.allocate(n, what) || device::copy_to_device(a.get(), host, n * sizeof(T), what);
}

// An undamped step that leaves the absolute change in the fresh array.
struct Replace {
    double* values;
    double* fresh;
    // The weight falls on the old value, so 0.0 takes the fresh one whole. Afterwards `fresh` no
    // longer holds a price.
    LIQ_DEVICE void operator()(int t) const { update_compute_errors(t, values, fresh, 0.0); }
};

// Until the iteration converges `out` is left untouched; a copy that fails at the end can leave it
// partly filled.
int price(const Parms& parms, const SolutionView& start, const Partition& part, int useDevice, FixedPolicyPrices& out)
{
    SolveConstants constants;
    if (OpenDevice(parms, useDevice, constants)) return 1;
    const ModelConstantsRef mc = constants.ref();

    // The partition sets the number of states: the arrays of `start` need n entries each, and the
    // offsets n + 1.
    const size_t n = part.def_prob.size();
    StateArrays a;
    device::Array<int64_t> offsets;
    device::Array<RepaidInterval> intervals;
    device::Array<double> def_prob;
    device::Array<uint8_t> no_choice;
    // A policy that defaults everywhere has no interval; the array still
    // needs an element.
    const std::vector<RepaidInterval> none(1, RepaidInterval{0, 0, 0, 0, 0});
    const std::vector<RepaidInterval>& held = part.intervals.empty() ? none : part.intervals;
    const std::vector<double> zeros(n, 0.0);
    if (AllocateStateArrays(a, parms) || upload(offsets, part.offsets.data(), n + 1, "the interval offsets") ||
        upload(intervals, held.data(), held.size(), "the repaid intervals") ||
        upload(def_prob, part.def_prob.data(), n, "the default probabilities") ||
        upload(no_choice, part.no_choice.data(), n, "the states without a choice") ||
        device::copy_to_device(a.qH_ND.get(), start.qH_ND, n * sizeof(double), "qH_ND") ||
        device::copy_to_device(a.qL_ND.get(), start.qL_ND, n * sizeof(double), "qL_ND") ||
        device::copy_to_device(a.qH_D.get(), start.qH_D, n * sizeof(double), "qH_D") ||
        device::copy_to_device(a.qL_D.get(), start.qL_D, n * sizeof(double), "qL_D"))
        return 1;
    // The borrower's values play no part in the prices: the expectations
    // of these arrays are formed and left unused.
    for (device::Array<double>* unused : {&a.VD, &a.VND, &a.defprob_now, &a.CVND_new})
        if (device::copy_to_device(unused->get(), zeros.data(), n * sizeof(double), "the unused values"))
            return 1;

    const int states = static_cast<int>(n);
    // The device lambda captures by value, so it takes raw pointers; the arrays that own the
    // memory must outlive every launch below.
    const int64_t* o = offsets.get();
    const RepaidInterval* iv = intervals.get();
    const double* dp = def_prob.get();
    const uint8_t* choiceless = no_choice.get();
    double* qH_ND = a.qH_ND.get();
    double* qL_ND = a.qL_ND.get();
    double* qH_D = a.qH_D.get();
    double* qL_D = a.qL_D.get();
    double* payH_ND = a.payH_ND.get();
    double* payL_ND = a.payL_ND.get();
    double* qH_ND_new = a.qH_ND_new.get();
    double* qL_ND_new = a.qL_ND_new.get();
    double* qH_D_new = a.qH_D_new.get();
    double* qL_D_new = a.qL_D_new.get();
    const ExpectationStages e = MakeExpectationStages(mc, a, states, parms.gridsize_b, parms.gridsize_mpr);

    double change = INFINITY;
    int it = 0;
    // Written as a negation so that a NaN change would not pass for convergence; the infinite
    // start makes the first pass run.
    while (!(change <= kFixedPriceTolerance)) {
        // Tested before a pass, so a last permitted pass that meets the tolerance still counts as
        // success.
        if (it == kFixedPriceMaxIterations) {
            console::print("Error: the bond prices with the policy held fixed still changed by %g after %d "
                           "iterations.\n",
                           change, it);
            return 1;
        }
        device::Largest m[4];
        // The payoffs are formed from the old prices before any Replace overwrites them, and the
        // maxima need the fresh arrays after these have come to hold changes.
        if (device::run_stages(
                device::stage("policy_payoffs", states,
                              [=] LIQ_LAMBDA(int t) {
                                  policy_payoffs(mc, t, o, iv, dp, choiceless, qH_ND, qL_ND, qH_D, qL_D, payH_ND, payL_ND);
                              }),
                e.mpr_sums,
                e.row_stage(device::Maxima{"error reductions",
                                           states,
                                           {qH_ND_new, qL_ND_new, qH_D_new, qL_D_new},
                                           {&m[0], &m[1], &m[2], &m[3]}},
                            Replace{qH_ND, qH_ND_new}, Replace{qL_ND, qL_ND_new}, Replace{qH_D, qH_D_new},
                            Replace{qL_D, qL_D_new})))
            return 1;
        ++it;
        change = 0.0;
        // A NaN has to survive this maximum. With changes 1e-14, NaN, 3e-14 and 0, the second is
        // taken outright, and the later comparisons against NaN are false, so the result stays
        // NaN.
        for (const device::Largest& l : m) change = std::isnan(l.value) || l.value > change ? l.value : change;
        // Without this exit the loop would run on to the iteration cap, since no comparison with
        // NaN meets the tolerance.
        if (std::isnan(change)) {
            console::print("Error: the bond prices with the policy held fixed are not a number after %d "
                           "iterations.\n",
                           it);
            return 1;
        }
    }
    out.iterations = it;
    out.change = change;
    // The converged prices are in the iterated arrays, not in the _new ones, which hold the last
    // changes.
    const std::pair<std::vector<double>*, double*> arrays[] = {
        {&out.qH_ND, qH_ND}, {&out.qL_ND, qL_ND}, {&out.qH_D, qH_D}, {&out.qL_D, qL_D}};
    for (const auto& [host, dev] : arrays) {
        host->resize(n);
        if (device::copy_to_host(host->data(), dev, n * sizeof(double), "the bond prices")) return 1;
    }
    return 0;
}

}  // namespace

int PriceFixedPolicy(const Parms& pricing, const SolutionView& start, const Partition& partition, int device,
                     FixedPolicyPrices& prices)
{
    // The host vectors built and resized in price() can throw, and callers expect a return code.
    try {
        return price(pricing, start, partition, device, prices);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the bond prices.\n");
        return 1;
    }
}
