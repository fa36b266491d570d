// Research driver for the solve strategies: solves a seeded neighbourhood of
// the baseline (16 calibrations, each moving two keys within plausible
// ranges) with one candidate remedy and prints, per calibration, passes,
// seconds, the final price error and whether the result is a fixed point (a
// plain solve started from it converges within two passes).
//
// Usage: strategy_research [--seed S] [--count K] [--maxiters N]
//          [--anderson M] [--warmup W] [--restart R] [--weights V Q D]
// OMP_NUM_THREADS sets the number of threads.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <omp.h>

#include "neighbourhood.h"
#include "parameter_fixtures.h"
#include "platform/mex_parameters.h"
#include "solver/strategies/anderson.h"
#include "solver/strategies/parameter_set.h"

namespace {

struct Candidate {
    int anderson = 0, warmup = 0;
    double restart = 10;
    bool weights = false;
    PassWeights w;
    int maxiters = 0;
    double scale_m = 1;
};

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double price_error(const Solution& s)
{
    return std::fmax(std::fmax(std::fmax(s.err_qH_ND, s.err_qL_ND), std::fmax(s.err_qH_D, s.err_qL_D)), s.err_defprob);
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned seed = 1;
    int count = 16;
    Candidate c;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed") seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (a == "--count") count = std::atoi(argv[++i]);
        else if (a == "--maxiters") c.maxiters = std::atoi(argv[++i]);
        else if (a == "--anderson") c.anderson = std::atoi(argv[++i]);
        else if (a == "--warmup") c.warmup = std::atoi(argv[++i]);
        else if (a == "--scale-m") c.scale_m = std::atof(argv[++i]);
        else if (a == "--restart") c.restart = std::atof(argv[++i]);
        else if (a == "--weights") {
            c.weights = true;
            c.w.V = std::atof(argv[++i]);
            c.w.Q = std::atof(argv[++i]);
            c.w.DefProb = std::atof(argv[++i]);
        }
    }
    testmex::Array base = fixtures::baseline_struct();
    const ParameterSet baseline = CopyParameters(ViewOfStruct(base.get()));
    std::vector<Calibration> cals = Neighbourhood(seed, count);
    cals.insert(cals.begin(), Calibration{});
    std::printf("seed %u, %d threads, anderson %d warmup %d restart %g weights %s\n", seed, omp_get_max_threads(),
                c.anderson, c.warmup, c.restart, c.weights ? "fixed" : "schedule");
    int converged = 0, fixed = 0;
    double total = 0;
    for (const Calibration& cal : cals) {
        ParameterSet p = baseline;
        for (const auto& [key, value] : cal.moves) SetScalar(p, key, value);
        if (c.maxiters) SetScalar(p, "maxiters", c.maxiters);
        for (const char* key : {"msd_mstd", "msd_mlb", "msd_mub", "msd_mDval"})
            SetScalar(p, key, c.scale_m * ScalarOf(p, key));
        AndersonRun run;
        run.settings.memory = c.anderson;
        run.settings.warmup = c.warmup;
        run.settings.restart = c.restart;
        PassHook hook;
        if (c.anderson > 0) hook = AndersonHook(run);
        if (c.weights) hook.weigh = [&c](int, PassWeights& w) { w = c.w; };
        SolveOptions options;
        if (c.anderson > 0 || c.weights) options.hook = &hook;
        Solution s;
        std::string failure;
        const auto t0 = std::chrono::steady_clock::now();
        if (SolveFromView(ViewOf(p), 0, 0, s, failure, options) != SolveOutcome::Solved) return 1;
        const double sec = seconds_since(t0);
        total += sec;
        // The fixed-point check: a plain solve from the result.
        const ParmView guess = GuessOf(s);
        SolveOptions check;
        check.initial_guess = &guess;
        Solution v;
        if (SolveFromView(ViewOf(p), 0, 0, v, failure, check) != SolveOutcome::Solved) return 1;
        const bool fp = v.info.converged && v.iter <= 2;
        converged += s.info.converged;
        fixed += s.info.converged && fp;
        std::printf("%-44s %5d %7.2f s %9.2e %-10s check %4d%s\n", Describe(cal).c_str(), s.iter, sec, price_error(s),
                    StopReasonName(s.info.stop), v.iter, fp ? " fixed point" : "");
        std::fflush(stdout);
    }
    std::printf("converged %d, fixed points %d of %zu; %.1f s\n", converged, fixed, cals.size(), total);
    return 0;
}
