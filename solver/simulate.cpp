/*
 * Turns a solved model into its exact policy per state and into simulated paths. Both run
 * partition_on_device first, which uploads the solution and sweeps it into repaid intervals with
 * offsets. compute_partition then copies the result to the host, while simulate_paths leaves it on
 * the device and advances the paths through it in blocks. The paths' current points and standing
 * stay in device arrays between blocks, so the blocks of a path must run in period order.
 * TabulatePolicy needs a finished Partition and works on the host alone. Nonzero returns travel up
 * unchanged, and only the two public entries turn std::bad_alloc into such a return.
 */
#include "solver/simulate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "model/shared_formulas.h"
#include "platform/console.h"
#include "platform/device_launch.h"
#include "platform/device_runtime.h"
#include "platform/interrupt.h"
#include "solver/kernels/policy_partition.h"
#include "solver/model_constants.h"

namespace {

// Each factor is widened before the multiplication, so the product is not formed in int.
size_t state_count(const Parms& p)
{
    return static_cast<size_t>(p.gridsize_b) * static_cast<size_t>(p.gridsize_mpr) *
           static_cast<size_t>(p.gridsize_tfp);
}

// The copy runs only if the allocation succeeded; either failure gives 1. `n` counts elements, not
// bytes, and `host` must hold at least that many.
template <class T>
int upload(device::Array<T>& a, const T* host, size_t n, const char* what)
{
    return a.allocate(n, what) || device::copy_to_device(a.get(), host, n * sizeof(T), what);
}

// The work of one launch between two questions whether the user wants to
// stop: about a fifth of a second on one thread, in states of the sweep and
// in periods of a path (a simulated period takes about a microsecond).
constexpr int kStatesPerLaunch = 1 << 15;
// 2^18 = 262144 periods, at about a microsecond each, take roughly a quarter of a second; the
// device value below is 64 times as large.
constexpr int kPeriodsPerLaunch = 1 << 18;
// A device with memory of its own runs thousands of paths at once: its
// launches are larger by as much.
constexpr int kDevicePeriodsPerLaunch = 1 << 24;
// The fewest paths of a launch, so that long paths still spread over the
// threads.
constexpr int kPathsPerLaunch = 256;

// `body` for every state in launches of kStatesPerLaunch. Returns 1 after a
// failed launch (printed) or when the user asked to stop (nothing printed).
template <class Body>
int launch_interruptible(const char* kernel, int n, Body body)
{
    // With n = 70000 the launches cover 32768, 32768 and 4464 states; with n = 0 nothing is
    // launched and the result is 0.
    for (int begin = 0; begin < n;) {
        const int count = std::min(kStatesPerLaunch, n - begin);
        // The order matters: the user's wish to stop is asked only once the batch is synchronized,
        // so a stop falls between batches. It is asked after the last batch too, so a stop can
        // still discard a sweep that has just finished.
        if (device::launch_range(kernel, begin, count, body) || device::synchronize(kernel) || interrupt::pending())
            return 1;
        begin += count;
    }
    return 0;
}

// The solution's arrays on the device and the partition the sweep finds on
// them, with its offsets on the host as well.
struct DevicePartition {
    // The launches capture raw pointers taken from these arrays, so the struct has to outlive
    // every launch that uses them.
    device::Array<double> CVD, CVND, qH_ND, qL_ND, qH_D, qL_D, defprob, def_prob, def_thresh;
    device::Array<int32_t> counts;
    device::Array<uint8_t> no_choice;
    device::Array<int64_t> offsets;
    device::Array<RepaidInterval> intervals;
    // Holds n + 1 entries; the last one is the total number of intervals and sizes their storage
    // on both sides.
    std::vector<int64_t> host_offsets;
};

// Two launches of the sweep: the first counts each state's intervals, the
// second, into storage of exactly that size, records them.
int partition_on_device(const Parms& parms, ModelConstantsRef mc, const SolutionView& s, DevicePartition& d)
{
    const size_t n = state_count(parms);
    // The chain stops at the first failure. The first seven arrays are inputs copied from the
    // solution, the rest is left for the kernel to fill.
    if (upload(d.CVD, s.CVD, n, "CVD") || upload(d.CVND, s.CVND, n, "CVND") ||
        upload(d.qH_ND, s.qH_ND, n, "qH_ND") || upload(d.qL_ND, s.qL_ND, n, "qL_ND") ||
        upload(d.qH_D, s.qH_D, n, "qH_D") || upload(d.qL_D, s.qL_D, n, "qL_D") ||
        upload(d.defprob, s.defprob, n, "defprob") || d.def_prob.allocate(n, "the default probabilities") ||
        d.def_thresh.allocate(n, "the default thresholds") || d.counts.allocate(n, "the interval counts") ||
        d.no_choice.allocate(n, "the states without a choice"))
        return 1;

    // The kernels capture by value. Taking plain pointers out first keeps the lambda from
    // capturing the DevicePartition itself.
    int32_t* counts = d.counts.get();
    double* def_prob = d.def_prob.get();
    double* def_thresh = d.def_thresh.get();
    uint8_t* no_choice = d.no_choice.get();
    const double* CVD = d.CVD.get();
    const double* CVND = d.CVND.get();
    const double* qH_ND = d.qH_ND.get();
    const double* qL_ND = d.qL_ND.get();
    const double* qH_D = d.qH_D.get();
    const double* qL_D = d.qL_D.get();
    const double* defprob = d.defprob.get();
    // Launches number the states in int, so the product of the grid sizes has to fit in one.
    const int states = static_cast<int>(n);
    // Null intervals and offsets make this the counting pass; the counts it leaves decide where
    // the second pass may write.
    if (launch_interruptible("policy_partition", states, [=] LIQ_LAMBDA(int t) {
            policy_partition(mc, t, counts, nullptr, nullptr, def_prob, def_thresh, no_choice, CVD, qH_ND, qL_ND, qH_D,
                             qL_D, CVND, defprob);
        }))
        return 1;

    std::vector<int32_t> host_counts(n);
    if (device::copy_to_host(host_counts.data(), counts, n * sizeof(int32_t), "the interval counts")) return 1;
    d.host_offsets.assign(n + 1, 0);
    // A running sum: counts 2, 0, 3 give offsets 0, 2, 2, 5. The second state gets the empty range
    // [2, 2), and 5 intervals are allocated. The sum is 64-bit because the total can outgrow the
    // 32-bit counts.
    for (size_t i = 0; i < n; ++i) d.host_offsets[i + 1] = d.host_offsets[i] + host_counts[i];

    if (upload(d.offsets, d.host_offsets.data(), n + 1, "the interval offsets") ||
        d.intervals.allocate(static_cast<size_t>(d.host_offsets[n]), "the repaid intervals"))
        return 1;
    RepaidInterval* intervals = d.intervals.get();
    const int64_t* offsets = d.offsets.get();
    // This pass must see the same constants and arrays as the first: each state's range was sized
    // from its earlier count, so a different number of intervals would leave gaps or run into the
    // next state's range.
    return launch_interruptible("policy_partition", states, [=] LIQ_LAMBDA(int t) {
        policy_partition(mc, t, counts, intervals, offsets, def_prob, def_thresh, no_choice, CVD, qH_ND, qL_ND, qH_D,
                         qL_D, CVND, defprob);
    });
}

// On failure `out` may already be resized or partly filled, so a caller may use it only after a
// return of 0.
int compute_partition(const Parms& parms, const SolutionView& solution, int useDevice, Partition& out)
{
    SolveConstants constants;
    if (OpenDevice(parms, useDevice, constants)) return 1;
    DevicePartition d;
    if (partition_on_device(parms, constants.ref(), solution, d)) return 1;
    const size_t n = state_count(parms);
    // The offsets were summed on the host, so they need no copy back from the device.
    out.offsets = d.host_offsets;
    out.intervals.resize(static_cast<size_t>(d.host_offsets[n]));
    out.def_prob.resize(n);
    out.def_thresh.resize(n);
    out.no_choice.resize(n);
    return device::copy_to_host(out.intervals.data(), d.intervals.get(), out.intervals.size() * sizeof(RepaidInterval),
                                "the repaid intervals") ||
           device::copy_to_host(out.def_prob.data(), d.def_prob.get(), n * sizeof(double),
                                "the default probabilities") ||
           device::copy_to_host(out.def_thresh.data(), d.def_thresh.get(), n * sizeof(double),
                                "the default thresholds") ||
           device::copy_to_host(out.no_choice.data(), d.no_choice.get(), n, "the states without a choice");
}

// One device array per field of a path record.
struct DeviceRecord {
    // Stays unallocated where device memory is host memory. A field added to PathRecord needs a
    // member here, a line in each(), which drives both the allocation and the copy back, and a
    // place in pointers().
    device::Array<double> iy, impr, ib, ib_next, output, m, debt, consumption, qH, qL, spread_bp;
    device::Array<uint8_t> in_default, default_event, reentry_event;

    // f(device array, the field of `r`, its name) for every field.
    template <class F>
    void each(const PathRecord& r, F f)
    {
        f(iy, r.iy, "iy");
        f(impr, r.impr, "impr");
        f(ib, r.ib, "ib");
        f(ib_next, r.ib_next, "ib_next");
        f(output, r.output, "output");
        f(m, r.m, "m");
        f(debt, r.debt, "debt");
        f(consumption, r.consumption, "consumption");
        f(qH, r.qH, "qH");
        f(qL, r.qL, "qL");
        f(spread_bp, r.spread_bp, "spread_bp");
        f(in_default, r.in_default, "in_default");
        f(default_event, r.default_event, "default_event");
        f(reentry_event, r.reentry_event, "reentry_event");
    }
    PathRecord pointers()
    {
        // Filled by position, so the order must be that of PathRecord's fields; two swapped double
        // pointers would compile and silently exchange their results.
        return PathRecord{iy.get(),        impr.get(),       ib.get(),          ib_next.get(),  output.get(),
                          m.get(),         debt.get(),       consumption.get(), qH.get(),       qL.get(),
                          spread_bp.get(), in_default.get(), default_event.get(), reentry_event.get()};
    }
};

int simulate_paths(const Parms& parms, const SolutionView& solution, const PathOptions& o, int useDevice,
                   const PathRecord& host)
{
    const size_t ny = static_cast<size_t>(parms.gridsize_tfp);
    std::vector<double> c_default(ny);
    // Consumption in default varies only with the TFP point, so it is tabulated once on the host
    // and the kernel looks it up.
    for (size_t i = 0; i < ny; ++i) c_default[i] = ConsumptionInDefault(parms.grid_y_d[i], parms.clb);

    SolveConstants constants;
    if (OpenDevice(parms, useDevice, constants)) return 1;
    const ModelConstantsRef mc = constants.ref();
    DevicePartition d;
    if (partition_on_device(parms, mc, solution, d)) return 1;

    const size_t paths = static_cast<size_t>(o.paths);
    // Zero for every path, including one whose initial standing is default.
    const std::vector<uint8_t> no_default_yet(paths, 0);
    device::Array<double> P_y, P_mpr, y_default, c_def;
    device::Array<int32_t> at_iy, at_impr, at_ib;
    device::Array<uint8_t> at_default, was_default;
    // Reads `paths` elements from each start array, so these must be filled by now. With a
    // stationary start they begin empty, and the starts have to be drawn before this call.
    if (upload(P_y, parms.P_y.data(), parms.P_y.size(), "P_y") ||
        upload(P_mpr, parms.P_mpr.data(), parms.P_mpr.size(), "P_mpr") ||
        upload(y_default, parms.grid_y_d.data(), ny, "the output in default") ||
        upload(c_def, c_default.data(), ny, "the consumption in default") ||
        upload(at_iy, o.iy.data(), paths, "the initial TFP points") ||
        upload(at_impr, o.impr.data(), paths, "the initial mpr points") ||
        upload(at_ib, o.ib.data(), paths, "the initial debt points") ||
        upload(at_default, o.in_default.data(), paths, "the initial standing") ||
        upload(was_default, no_default_yet.data(), paths, "the standing of the period before"))
        return 1;

    // Where device memory is host memory the kernel writes the caller's
    // record itself; otherwise into a device record copied back at the end.
    const size_t count = static_cast<size_t>(o.periods) * paths;
    DeviceRecord rec;
    PathRecord out = host;
    int failed = 0;
    if (!device::kHostMemory) {
        // The lambda cannot leave each() early; once `failed` is set, the remaining fields are
        // visited but not allocated.
        rec.each(host, [&](auto& a, auto*, const char* what) { failed = failed || a.allocate(count, what); });
        if (failed) return 1;
        out = rec.pointers();
    }

    const PathModel model{d.offsets.get(), d.intervals.get(), P_y.get(),       P_mpr.get(),
                          d.qH_ND.get(),   d.qL_ND.get(),     y_default.get(), c_def.get()};
    // The kernel gets these arrays anew in every launch; they are what carries a path from one
    // block of periods to the next.
    const PathState state{at_iy.get(), at_impr.get(), at_ib.get(), at_default.get(), was_default.get()};
    const PathDraws draws{o.seed, o.first_path, o.burn_in, o.periods};
    // Blocks of paths x periods of about kPeriodsPerLaunch, whole paths while
    // they are short: a path's periods are one stretch of the record, so a
    // block writes stretches of it. A block of one period of every path would
    // touch every page of a fresh record at once (seconds for gigabytes,
    // before the first question whether to stop).
    const int steps = o.burn_in + o.periods;
    const int per_launch = device::kHostMemory ? kPeriodsPerLaunch : kDevicePeriodsPerLaunch;
    // On host memory, 1000 paths of 1000 steps give blocks of 262144 / 1000 = 262 paths over all
    // 1000 steps, hence four launches. With 100000 steps the quotient is 2, so the minimum of 256
    // paths applies and period_block becomes 262144 / 256 = 1024.
    const int path_block = std::min(o.paths, std::max(kPathsPerLaunch, per_launch / steps));
    const int period_block = std::max(1, per_launch / path_block);
    for (int first = 0; first < o.paths;) {
        const int n = std::min(path_block, o.paths - first);
        for (int from = 0; from < steps;) {
            // Adding the smaller of block and remainder keeps the sum at or below `steps`; from +
            // period_block could overflow for very long paths.
            const int to = from + std::min(period_block, steps - from);
            // A return from here leaves the record incomplete: on host memory the finished blocks
            // are already in the caller's arrays, otherwise nothing has been copied to them.
            if (device::launch_range("simulate_path", first, n,
                                     [=] LIQ_LAMBDA(int p) { simulate_path(mc, p, model, state, draws, from, to, out); }) ||
                device::synchronize("simulate_path") || interrupt::pending())
                return 1;
            from = to;
        }
        first += n;
    }

    if (device::kHostMemory) return 0;
    // The element size follows from the host pointer, so one lambda serves the double fields and
    // the one-byte flags.
    rec.each(host, [&](const auto& a, auto* to, const char* what) {
        failed = failed || device::copy_to_host(to, a.get(), count * sizeof(*to), what);
    });
    return failed;
}

}  // namespace

int ComputePartition(const Parms& parms, const SolutionView& solution, int useDevice, Partition& partition)
{
    // The host vectors throw when memory runs out; catching here keeps that exception from
    // reaching the caller and reports it like other failures.
    try {
        return compute_partition(parms, solution, useDevice, partition);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the policy of %zu states.\n", state_count(parms));
        return 1;
    }
}

int SimulatePaths(const Parms& parms, const SolutionView& solution, const PathOptions& options, int useDevice,
                  const PathRecord& record)
{
    try {
        return simulate_paths(parms, solution, options, useDevice, record);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the simulation.\n");
        return 1;
    }
}

size_t PathRecordBytes(const PathOptions& o)
{
    // 11 * 8 + 3 = 91 bytes per period and path, so 1000 periods of 1000 paths need 91 million
    // bytes. The eleven and the three must follow PathRecord's fields.
    return static_cast<size_t>(o.periods) * static_cast<size_t>(o.paths) * (11 * sizeof(double) + 3);
}

int CheckPathMemory(const PathOptions& o, int useDevice, std::string& refusal)
{
    // Cleared first, because an empty text with a return of 1 tells the caller that the device
    // query failed.
    refusal.clear();
    size_t free_bytes = 0, total_bytes = 0;
    if (device::select(useDevice) || device::memory_info(&free_bytes, &total_bytes)) return 1;
    const size_t need = PathRecordBytes(o);
    if (need <= free_bytes) return 0;
    char text[320];
    // 0x1p-30 converts bytes to GiB: 91 million bytes print as 0.0847.
    std::snprintf(text, sizeof text,
                  "The paths need %.3g GiB of %s memory (%d periods x %d paths, %zu bytes each), but %.3g GiB are "
                  "free: simulate fewer periods or paths per call.",
                  static_cast<double>(need) * 0x1p-30, device::kMemoryWord, o.periods, o.paths,
                  11 * sizeof(double) + 3, static_cast<double>(free_bytes) * 0x1p-30);
    refusal = text;
    return 1;
}

int TabulatePolicy(const Parms& parms, const Partition& part, PolicyTables& t)
{
    const size_t n = part.def_prob.size();
    size_t k = 0;
    // The widest state sets the row length of all interval tables. Offsets 0, 2, 2, 5 give k = 3
    // and tables of 3 * 3 = 9 entries.
    for (size_t s = 0; s < n; ++s) k = std::max(k, static_cast<size_t>(part.offsets[s + 1] - part.offsets[s]));
    t.intervals = k;
    try {
        // Everything is filled with its "no interval" value first, so the loop below writes only
        // intervals that exist. The zeros in `prob` leave a state's sum of probabilities
        // unaffected.
        for (std::vector<double>* v : {&t.defthresh, &t.defprob_now, &t.nintervals, &t.choice_at_mean}) v->assign(n, 0.0);
        for (std::vector<double>* v : {&t.m_lo, &t.m_hi, &t.cash}) v->assign(k * n, NAN);
        for (std::vector<double>* v : {&t.prob, &t.choice}) v->assign(k * n, 0.0);
    } catch (const std::bad_alloc&) {
        console::print("Error: unable to allocate host memory for the policy of %zu states.\n", n);
        return 1;
    }
    for (size_t s = 0; s < n; ++s) {
        const int64_t begin = part.offsets[s];
        const int64_t end = part.offsets[s + 1];
        t.defthresh[s] = part.def_thresh[s];
        t.defprob_now[s] = part.def_prob[s];
        t.nintervals[s] = static_cast<double>(end - begin);
        const int64_t held = held_interval(part.intervals.data(), begin, end, parms.msd_mmean);
        // A negative index means that no repaid interval holds the mean shock. Stored choices are
        // 0-based, so adding 1 keeps 0 free for default.
        t.choice_at_mean[s] = held >= 0 ? part.intervals[static_cast<size_t>(held)].choice + 1 : 0;
        for (int64_t i = begin; i < end; ++i) {
            const RepaidInterval& r = part.intervals[static_cast<size_t>(i)];
            // With k = 3, state 2 and its third interval (i = 4, begin = 2) land at 2 * 3 + 2 = 8,
            // the last of nine entries.
            const size_t at = s * k + static_cast<size_t>(i - begin);
            t.m_lo[at] = r.lo;
            t.m_hi[at] = r.hi;
            // Dividing by the mass of the truncated shock turns the interval's mass into a
            // probability conditional on the truncation.
            t.prob[at] = r.mass / parms.msd_mmass;
            t.cash[at] = r.cash;
            t.choice[at] = r.choice + 1;
        }
    }
    return 0;
}
