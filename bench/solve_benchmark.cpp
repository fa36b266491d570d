// Solves a calibration on the CPU backend through the solver's MEX entry and
// prints the states, iterations, seconds per iteration, the share of time in
// each kernel and in the error reductions, the threads used and the peak
// memory of the process.
//
// Usage: solve_benchmark baseline|large [maxiters]
//        solve_benchmark grid NY NMPR NB maxiters
//   baseline  the baseline calibration (21 x 3 x 100 states), solved to
//             convergence unless maxiters is given;
//   large     51 TFP x 5 mpr x 200 debt points, 300 iterations by default;
//   grid      the baseline parameters on an NY x NMPR x NB grid.
// OMP_NUM_THREADS sets the number of threads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <omp.h>
#include <sys/resource.h>

#include "parameter_structs.h"
#include "platform/kernel_profile.h"
#include "testmex_support.h"

int main(int argc, char** argv)
{
    const bool grid = argc == 6 && std::strcmp(argv[1], "grid") == 0;
    if (!grid && (argc < 2 || (std::strcmp(argv[1], "baseline") != 0 && std::strcmp(argv[1], "large") != 0))) {
        std::fprintf(stderr, "usage: %s baseline|large [maxiters] | grid NY NMPR NB maxiters\n", argv[0]);
        return 2;
    }
    const bool large = std::strcmp(argv[1], "large") == 0;
    testmex::Array s = fixtures::baseline_struct();
    if (large) {
        fixtures::set_scalar(s, "gridsize_tfp", 51);
        fixtures::set_scalar(s, "gridsize_mpr", 5);
        fixtures::set_scalar(s, "gridsize_b", 200);
        fixtures::set_scalar(s, "maxiters", 299);
    }
    if (grid) {
        fixtures::set_scalar(s, "gridsize_tfp", std::atof(argv[2]));
        fixtures::set_scalar(s, "gridsize_mpr", std::atof(argv[3]));
        fixtures::set_scalar(s, "gridsize_b", std::atof(argv[4]));
        fixtures::set_scalar(s, "maxiters", std::atof(argv[5]) - 1);
    } else if (argc > 2) {
        fixtures::set_scalar(s, "maxiters", std::atof(argv[2]) - 1);
    }

    testmex::Array device = testmex::make_double(0);
    testmex::Array display = testmex::make_double(0);
    device::profile::enable(true);
    const auto start = std::chrono::steady_clock::now();
    testmex::Call r = testmex::call(mexFunction, 1, {s.get(), device.get(), display.get()});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.raised) {
        std::fprintf(stderr, "%s%s: %s", r.console.c_str(), r.error_id.c_str(), r.error_text.c_str());
        return 1;
    }
    const mxArray* out = r.outputs.at(0).get();
    const double iterations = mxGetScalar(mxGetField(out, 0, "iter"));
    const size_t states = mxGetNumberOfElements(mxGetField(out, 0, "CVD"));

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("calibration      %s\n", argv[1]);
    std::printf("states           %zu\n", states);
    std::printf("threads          %d\n", omp_get_max_threads());
    std::printf("iterations       %.0f\n", iterations);
    std::printf("wall seconds     %.3f\n", wall);
    std::printf("seconds/iter     %.6f\n", wall / iterations);
    std::printf("peak memory      %.1f MiB\n", usage.ru_maxrss / 1024.0);
    double profiled = 0;
    double passes = 0;  // the stages of the passes, without set-up and policy
    for (const auto& e : device::profile::entries()) {
        profiled += e.seconds;
        if (e.name != "initValueFuns" && e.name != "vfi_iterate_policy") passes += e.seconds;
    }
    std::printf("seconds/pass     %.6f  (the passes alone)\n", passes / iterations);
    for (const auto& e : device::profile::entries())
        std::printf("  %-22s %6.2f%%  (%ld calls, %.3f s)\n", e.name.c_str(), 100.0 * e.seconds / wall, e.calls,
                    e.seconds);
    std::printf("  %-22s %6.2f%%\n", "rest (host)", 100.0 * (wall - profiled) / wall);
    return 0;
}
