// Warm starts over a short sweep of one key near the baseline: each
// calibration is solved from zero and from the solution of the previous one
// (opts.InitialGuess, as a chain of calibrations would), side by side, and the
// iterations and seconds of the two are compared where both converge. Last,
// the last converged calibration is solved again from its own solution.
//
// Usage: warm_start_benchmark [KEY V1 V2 ...] [--repeat R]
//   default: prob_liqshock 0.050 0.051 ... 0.054 on the baseline grid.
//   --repeat R  solves each pair R times, alternating cold and warm, and
//               reports the best seconds of each (iterations do not vary).
// OMP_NUM_THREADS sets the number of threads.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <omp.h>

#include "parameter_structs.h"
#include "testmex_support.h"

namespace {

struct Run {
    double seconds = 0;
    double iterations = 0;
    bool converged = false;
    testmex::Array out;
};

Run solve(const testmex::Array& s, const mxArray* guess)
{
    testmex::Array device = testmex::make_double(0);
    testmex::Array display = testmex::make_double(0);
    testmex::Array opts = testmex::make_struct();
    if (guess) testmex::set_field(opts.get(), "InitialGuess", testmex::copy(guess));
    const auto start = std::chrono::steady_clock::now();
    testmex::Call r = testmex::call(mexFunction, 2, {s.get(), device.get(), display.get(), opts.get()});
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.raised) {
        std::fprintf(stderr, "%s%s: %s", r.console.c_str(), r.error_id.c_str(), r.error_text.c_str());
        std::exit(1);
    }
    const mxArray* info = r.outputs.at(1).get();
    run.iterations = mxGetScalar(mxGetField(info, 0, "iterations"));
    run.converged = mxGetScalar(mxGetField(info, 0, "converged")) != 0;
    run.out = std::move(r.outputs.at(0));
    return run;
}

// The largest absolute difference between two results over the iterated arrays.
double largest_difference(const mxArray* a, const mxArray* b)
{
    double d = 0;
    for (const char* name : {"CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob"}) {
        const std::vector<double> x = testmex::values(mxGetField(a, 0, name));
        const std::vector<double> y = testmex::values(mxGetField(b, 0, name));
        for (size_t i = 0; i < x.size(); ++i) d = std::max(d, std::fabs(x[i] - y[i]));
    }
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string key = "prob_liqshock";
    std::vector<double> values;
    int repeat = 1;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--repeat") != 0) key = argv[i++];
    while (i < argc && std::strcmp(argv[i], "--repeat") != 0) values.push_back(std::atof(argv[i++]));
    if (i + 1 < argc) repeat = std::max(1, std::atoi(argv[i + 1]));
    if (values.empty()) values = {0.050, 0.051, 0.052, 0.053, 0.054};

    std::printf("warm starts over %s =", key.c_str());
    for (double v : values) std::printf(" %g", v);
    std::printf("; baseline grid, %d threads, best of %d\n", omp_get_max_threads(), repeat);
    // max |diff|: the largest difference of the two solutions over the seven
    // iterated arrays; large when the starts ended at different solutions.
    std::printf("%-10s %11s %9s %11s %9s %10s %12s\n", "value", "cold iters", "cold s", "warm iters", "warm s",
                "converged", "max |diff|");

    // Totals over the calibrations after the first where both starts converged.
    double cold_iters = 0, warm_iters = 0, cold_seconds = 0, warm_seconds = 0;
    int both = 0, cold_converged = 0, warm_converged = 0;
    testmex::Array previous;
    testmex::Array last_converged;  // the last converged solution and its parameters
    testmex::Array last_parameters;
    for (double v : values) {
        testmex::Array s = fixtures::baseline_struct();
        fixtures::set_scalar(s, key.c_str(), v);
        Run cold, warm;
        for (int r = 0; r < repeat; ++r) {
            Run c = solve(s, nullptr);
            Run w = previous ? solve(s, previous.get()) : Run();
            if (r == 0 || c.seconds < cold.seconds) cold = std::move(c);
            if (previous && (r == 0 || w.seconds < warm.seconds)) warm = std::move(w);
        }
        if (!previous) {
            // The first calibration is where the chain starts: solved from zero only.
            std::printf("%-10g %11.0f %9.2f %11s %9s %10s %12s\n", v, cold.iterations, cold.seconds, "-", "-",
                        cold.converged ? "cold" : "neither", "-");
            previous = testmex::copy(cold.out.get());
        } else {
            const char* verdict =
                cold.converged ? (warm.converged ? "both" : "cold") : (warm.converged ? "warm" : "neither");
            std::printf("%-10g %11.0f %9.2f %11.0f %9.2f %10s %12.3g\n", v, cold.iterations, cold.seconds,
                        warm.iterations, warm.seconds, verdict, largest_difference(cold.out.get(), warm.out.get()));
            cold_converged += cold.converged;
            warm_converged += warm.converged;
            if (cold.converged && warm.converged) {
                ++both;
                cold_iters += cold.iterations;
                warm_iters += warm.iterations;
                cold_seconds += cold.seconds;
                warm_seconds += warm.seconds;
            }
            previous = testmex::copy(warm.out.get());
        }
        if (warm.converged || cold.converged) {
            last_converged = testmex::copy((warm.converged ? warm : cold).out.get());
            last_parameters = std::move(s);
        }
    }
    const int after_first = static_cast<int>(values.size()) - 1;
    std::printf("after the first: converged from zero %d of %d, warm %d of %d\n", cold_converged, after_first,
                warm_converged, after_first);
    if (both > 0)
        std::printf("where both converged (%d): cold %.0f iterations in %.2f s, warm %.0f in %.2f s; warm/cold %.3f "
                    "in iterations, %.3f in seconds; %.0f iterations and %.2f s saved\n",
                    both, cold_iters, cold_seconds, warm_iters, warm_seconds, warm_iters / cold_iters,
                    warm_seconds / cold_seconds, cold_iters - warm_iters, cold_seconds - warm_seconds);
    if (last_converged) {
        const Run again = solve(last_parameters, last_converged.get());
        std::printf("the last converged calibration from its own solution: %.0f iteration(s), %.3f s, %s\n",
                    again.iterations, again.seconds, again.converged ? "converged" : "NOT converged");
    }
    return 0;
}
