// Two solves of the baseline calibration started together from two threads
// of one process, against the same two solves one after the other: the wall
// seconds of each way, best of several with the two ways alternating, and
// their ratio (0.5 when the two overlap perfectly, 1 when they take turns).
//
// Usage: concurrent_solves_benchmark [passes] [repeats]
//   passes   passes of each solve (default 200; the tolerances are off)
//   repeats  runs of each way (default 3)
// OMP_NUM_THREADS sets the threads of each solve.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <omp.h>

#include "parameter_structs.h"
#include "solver/solve.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::atoi(argv[1]) : 200;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    if (passes < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: %s [passes >= 1] [repeats >= 1]\n", argv[0]);
        return 2;
    }
    testmex::Array s = fixtures::baseline_struct();
    fixtures::set_scalar(s, "maxiters", passes - 1);
    fixtures::set_scalar(s, "errtolV", -1);
    fixtures::set_scalar(s, "errtolQ", -1);
    const ParmView view = ViewOfStruct(s.get());

    std::atomic<bool> failed{false};
    auto solve = [&] {
        Solution sol;
        std::string failure;
        if (SolveFromView(view, 0, 0, sol, failure) != SolveOutcome::Solved || sol.iter != passes) failed = true;
    };

    double in_a_row = 1e300;
    double together = 1e300;
    for (int r = 0; r < repeats && !failed; ++r) {
        auto start = std::chrono::steady_clock::now();
        solve();
        solve();
        const double a = seconds_since(start);
        start = std::chrono::steady_clock::now();
        std::thread first(solve);
        std::thread second(solve);
        first.join();
        second.join();
        const double b = seconds_since(start);
        in_a_row = a < in_a_row ? a : in_a_row;
        together = b < together ? b : together;
    }
    if (failed) {
        std::fprintf(stderr, "a solve failed or stopped early\n");
        return 1;
    }
    std::printf("threads per solve   %d\n", omp_get_max_threads());
    std::printf("passes per solve    %d\n", passes);
    std::printf("two in a row        %.3f s\n", in_a_row);
    std::printf("two together        %.3f s\n", together);
    std::printf("ratio               %.2f\n", together / in_a_row);
    return 0;
}
