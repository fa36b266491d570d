// Solves the baseline on the CPU backend, then times what a researcher runs
// next: the exact policy in the m shock with the stationary distribution of
// the solved model, Monte Carlo paths from a given start (with burn-in) and
// from the stationary distribution (without), their moments pooled and of
// samples, their event study, and the spread decomposition, and prints the
// peak memory of each step. Each is timed several times; the best and the
// median are printed.
//
// Usage: simulation_benchmark [paths] [periods] [repeats]
//   defaults: 1000 paths of 1000 periods (burn-in 500 from the given start),
//   5 repeats. OMP_NUM_THREADS sets the number of threads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <omp.h>
#include <sys/resource.h>

#include "analysis/event_study.h"
#include "analysis/moments.h"
#include "analysis/path_start.h"
#include "analysis/sample_moments.h"
#include "analysis/spread_decomposition.h"
#include "analysis/stationary_distribution.h"
#include "parameter_structs.h"
#include "modules/mex/mex_parameters.h"
#include "solver/simulate.h"
#include "solver/solve.h"

namespace {

// Wall time in seconds from a steady clock, which never runs backwards, so a change of the system
// time during a run cannot distort a measurement.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The high-water mark of the whole process: getrusage gives ru_maxrss in KiB on Linux, hence the
// division by 1024. It never falls, so a step that needs less than an earlier one leaves the
// figure unchanged.
double peak_mib()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Takes the times by value, so sorting leaves the caller's vector in run order. It must hold at
// least one time. The median is the element at size / 2: the third of 5 sorted times, or the upper
// of the two middle ones when the count is even.
void report(const char* what, std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    std::printf("%-34s best %.3f s, median %.3f s\n", what, t.front(), t[t.size() / 2]);
}

}  // namespace

int main(int argc, char** argv)
{
    const int paths = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int periods = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;

    testmex::Array s = fixtures::baseline_struct();
    Solution sol;
    std::string failure;
    // Solved once and not timed; every step below works on this one solution.
    if (SolveFromView(ViewOfStruct(s.get()), 0, 0, sol, failure) != SolveOutcome::Solved) {
        std::fprintf(stderr, "the baseline did not solve %s\n", failure.c_str());
        return 1;
    }
    const SolutionView view = ViewOfSolution(sol);
    const double after_solve = peak_mib();
    std::printf("states           %zu\nthreads          %d\n", sol.CVD.size(), omp_get_max_threads());
    std::printf("peak memory after the solve       %.1f MiB\n", after_solve);

    std::vector<double> t_policy, t_stationary;
    StationaryDistribution dist;
    // Both times run from the same start, so the second includes the first: 0.2 s for the policy
    // and 0.5 s for the chain are recorded as 0.2 and 0.7. The partition is new in each repeat,
    // while dist stays outside the loop because its last result is printed below.
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        Partition part;
        if (ComputePartition(sol.parms, view, 0, part)) return 1;
        t_policy.push_back(seconds_since(start));
        if (ComputeStationary(sol.parms, part, dist) != StationaryOutcome::Found) return 1;
        t_stationary.push_back(seconds_since(start));
    }
    std::printf("stationary distribution: %d iterations (%s), estimated error %.2g\n", dist.iterations,
                dist.direct ? "sparse LU" : "iteration", dist.error_bound);
    report("policy in the m shock", t_policy);
    report("policy and stationary distribution", t_stationary);
    const double after_stationary = peak_mib();
    std::printf("peak memory after it               %.1f MiB\n", after_stationary);

    PathOptions o;
    o.periods = periods;
    o.paths = paths;
    o.burn_in = 500;
    o.seed = 1;
    // One entry per path, all alike, so that every path begins at the same state. Integer division
    // takes the middle index: a grid of 7 gives 3.
    o.iy.assign(static_cast<size_t>(paths), sol.parms.gridsize_tfp / 2);
    o.impr.assign(static_cast<size_t>(paths), sol.parms.gridsize_mpr / 2);
    o.ib.assign(static_cast<size_t>(paths), 0);
    o.in_default.assign(static_cast<size_t>(paths), 0);
    // Each factor is widened before the product, which could overflow an int: 100000 paths of
    // 50000 periods make 5e9 entries.
    const size_t count = static_cast<size_t>(paths) * static_cast<size_t>(periods);
    // Allocated once, ahead of the timed loops, so their allocation is not part of the times.
    std::vector<std::vector<double>> d(11, std::vector<double>(count));
    std::vector<std::vector<uint8_t>> f(3, std::vector<uint8_t>(count));
    // Filled by position, so the order must match the members of PathRecord. The pointers lead
    // into d and f, which must not be resized while rec or the view built from it is in use.
    const PathRecord rec{d[0].data(), d[1].data(), d[2].data(), d[3].data(), d[4].data(), d[5].data(),
                         d[6].data(), d[7].data(), d[8].data(), d[9].data(), d[10].data(), f[0].data(),
                         f[1].data(), f[2].data()};
    std::vector<double> t_paths;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (SimulatePaths(sol.parms, view, o, 0, rec)) return 1;
        t_paths.push_back(seconds_since(start));
    }
    char what[96];
    std::snprintf(what, sizeof what, "%d paths x %d periods (+500)", paths, periods);
    report(what, t_paths);
    // Eleven doubles and three one-byte flags make 91 bytes per path and period: 86.8 MiB for the
    // default 1000 x 1000.
    std::printf("record of the paths (host)         %.1f MiB\n", count * (11 * 8.0 + 3) / 1048576.0);
    std::printf("peak memory after the paths        %.1f MiB\n", peak_mib());

    // The default start: drawn from the stationary distribution, no burn-in.
    std::vector<double> t_start;
    for (int r = 0; r < repeats; ++r) {
        // A new copy in each repeat, so StartPaths begins from the same options every time.
        PathOptions s = o;
        s.burn_in = 0;
        s.stationary_start = true;
        const auto start = std::chrono::steady_clock::now();
        // StartPaths has to come first, since the simulation runs from the options it was given; a
        // refusal there skips the simulation. These runs overwrite rec, so the moments and the
        // event study below describe these paths and not those from the given start.
        if (StartPaths(sol.parms, view, 0, s) || SimulatePaths(sol.parms, view, s, 0, rec)) return 1;
        t_start.push_back(seconds_since(start));
    }
    std::snprintf(what, sizeof what, "%d x %d from the distribution", paths, periods);
    report(what, t_start);

    // Also filled by position, periods before paths. It reads the buffers of rec in place.
    const PathsView pv{static_cast<size_t>(periods), static_cast<size_t>(paths), rec.in_default, rec.default_event,
                       rec.reentry_event, rec.output, rec.debt, rec.ib_next, rec.consumption, rec.qH, rec.qL,
                       rec.spread_bp};
    std::vector<double> t_moments, t_samples, t_events, t_decomposition;
    Moments mom;
    SampleMoments samples;
    EventStudy ev;
    SpreadDecomposition dec;
    for (int r = 0; r < repeats; ++r) {
        // The clock restarts before each step, so these four times are separate, unlike the
        // cumulative pair for the policy and the distribution.
        auto start = std::chrono::steady_clock::now();
        if (PathMoments(sol.parms, pv, mom)) return 1;
        t_moments.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        if (ComputeSampleMoments(sol.parms, pv, SampleOptions(), samples)) return 1;
        t_samples.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        if (ComputeEventStudy(pv, 12, ev)) return 1;
        t_events.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        if (DecomposeSpreads(sol.parms, view, 0, dec)) return 1;
        t_decomposition.push_back(seconds_since(start));
    }
    report("pooled moments of the paths", t_moments);
    // The label waits until after the loop because the number of samples is known only from the
    // result.
    std::snprintf(what, sizeof what, "moments of %zu HP samples", samples.samples);
    report(what, t_samples);
    std::snprintf(what, sizeof what, "event study of %zu defaults", ev.events);
    report(what, t_events);
    report("spread decomposition", t_decomposition);
    std::printf("decomposition: default %.1f bp, risk premium %.1f bp, liquidity %.1f bp (iterations %g %g %g)\n",
                dec.mean[0], dec.mean[1], dec.mean[2], dec.iterations[0], dec.iterations[1], dec.iterations[2]);
    std::printf("peak memory at the end             %.1f MiB\n", peak_mib());
    return 0;
}
