// Solves the baseline on the CPU backend, then times what a researcher runs
// next: the exact policy in the m shock with the stationary distribution of
// the solved model, and Monte Carlo paths, and prints the peak memory of
// each step. Each is timed several times; the best and the median are
// printed.
//
// Usage: simulation_benchmark [paths] [periods] [repeats]
//   defaults: 1000 paths of 1000 periods (burn-in 500, as the module's
//   default), 5 repeats. OMP_NUM_THREADS sets the number of threads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <omp.h>
#include <sys/resource.h>

#include "analysis/stationary_distribution.h"
#include "parameter_structs.h"
#include "modules/mex/mex_parameters.h"
#include "solver/simulate.h"
#include "solver/solve.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peak_mib()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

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
    if (SolveFromView(ViewOfStruct(s.get()), 0, 0, sol, failure) != SolveOutcome::Solved) {
        std::fprintf(stderr, "the baseline did not solve %s\n", failure.c_str());
        return 1;
    }
    SolutionView view;
    view.CVD = sol.CVD.data();
    view.CVND = sol.CVND.data();
    view.qH_ND = sol.qH_ND.data();
    view.qL_ND = sol.qL_ND.data();
    view.qH_D = sol.qH_D.data();
    view.qL_D = sol.qL_D.data();
    view.defprob = sol.defprob.data();
    view.defthresh = sol.defthresh.data();
    const double after_solve = peak_mib();
    std::printf("states           %zu\nthreads          %d\n", sol.CVD.size(), omp_get_max_threads());
    std::printf("peak memory after the solve       %.1f MiB\n", after_solve);

    std::vector<double> t_policy, t_stationary;
    StationaryDistribution dist;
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
    o.iy.assign(static_cast<size_t>(paths), sol.parms.gridsize_tfp / 2);
    o.impr.assign(static_cast<size_t>(paths), sol.parms.gridsize_mpr / 2);
    o.ib.assign(static_cast<size_t>(paths), 0);
    o.in_default.assign(static_cast<size_t>(paths), 0);
    const size_t count = static_cast<size_t>(paths) * static_cast<size_t>(periods);
    std::vector<std::vector<double>> d(11, std::vector<double>(count));
    std::vector<std::vector<uint8_t>> f(3, std::vector<uint8_t>(count));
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
    std::printf("record of the paths (host)         %.1f MiB\n", count * (11 * 8.0 + 3) / 1048576.0);
    std::printf("peak memory after the paths        %.1f MiB\n", peak_mib());
    return 0;
}
