// The solve strategies side by side on the baseline grid.
//
// Usage: strategy_benchmark neighbourhood [--seed S] [--count K]
//        strategy_benchmark beta
//        strategy_benchmark hard
//        strategy_benchmark fast [--seed S] [--count K]
//   neighbourhood  a seeded neighbourhood of the baseline (neighbourhood.h):
//                  per calibration the plain solve and the robust strategy,
//                  passes, seconds, and an independent fixed-point check of
//                  every robust result (a plain solve from it converges
//                  within two passes);
//   beta           beta 0.954 ... 0.975 in steps of 0.001, each point solved
//                  on its own by the robust strategy, with its exact moments;
//                  then every third point again, in reverse order, which must
//                  give the same bits;
//   hard           the README's hard calibrations by the robust strategy;
//   fast           the baseline and a neighbourhood: plain against fast,
//                  passes, seconds and the largest difference of the exact
//                  moments where both converge.
// Every solve runs on the thread count of OMP_NUM_THREADS.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <omp.h>

#include "analysis/moments.h"
#include "analysis/stationary_distribution.h"
#include "model/solution_view.h"
#include "neighbourhood.h"
#include "parameter_structs.h"
#include "modules/mex/mex_parameters.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/strategy.h"

namespace {

struct Run {
    std::unique_ptr<Solution> s = std::make_unique<Solution>();
    double seconds = 0;
    int passes = 0;  // over the whole route
    bool converged = false;
};

Run solve(const ParameterSet& p, Strategy strategy)
{
    StrategyOptions o;
    o.strategy = strategy;
    Run r;
    std::string failure;
    const auto t0 = std::chrono::steady_clock::now();
    if (SolveWithStrategy(ViewOf(p), 0, 0, o, *r.s, failure) != SolveOutcome::Solved) {
        std::fprintf(stderr, "solve failed: %s\n", failure.c_str());
        std::exit(1);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const RouteStep& step : r.s->report.route) r.passes += step.iterations;
    r.converged = ResultConverged(*r.s);
    return r;
}

// An independent check: a plain solve from the result converges within two passes.
bool fixed_point(const ParameterSet& p, const Solution& s)
{
    ParameterSet check = p;
    SetScalar(check, "maxiters", 1);
    const ParmView guess = GuessOf(s);
    SolveOptions o;
    o.initial_guess = &guess;
    Solution v;
    std::string failure;
    return SolveFromView(ViewOf(check), 0, 0, v, failure, o) == SolveOutcome::Solved && v.info.converged;
}

// The exact moments of a solution; false when its chain cannot be analysed.
bool moments(const Solution& s, Moments& m)
{
    SolutionView view;
    view.CVD = s.CVD.data();
    view.CVND = s.CVND.data();
    view.qH_ND = s.qH_ND.data();
    view.qL_ND = s.qL_ND.data();
    view.qH_D = s.qH_D.data();
    view.qL_D = s.qL_D.data();
    view.defprob = s.defprob.data();
    view.defthresh = s.defthresh.data();
    std::vector<double> idx(s.idx_bchoice.begin(), s.idx_bchoice.end());
    view.idx_bchoice = idx.data();
    Partition part;
    StationaryDistribution dist;
    if (ComputeChain(s.parms, view, part, dist)) return false;
    ExactMoments(s.parms, view, part, dist, m);
    return true;
}

bool same_bits(const Solution& a, const Solution& b)
{
    return a.CVD == b.CVD && a.CVND == b.CVND && a.qH_ND == b.qH_ND && a.qL_ND == b.qL_ND && a.qH_D == b.qH_D &&
           a.qL_D == b.qL_D && a.defprob == b.defprob && a.idx_bchoice == b.idx_bchoice;
}

ParameterSet baseline()
{
    static testmex::Array s = fixtures::baseline_struct();
    return CopyParameters(ViewOfStruct(s.get()));
}

ParameterSet with(const Calibration& c)
{
    ParameterSet p = baseline();
    for (const auto& [key, value] : c.moves) SetScalar(p, key, value);
    return p;
}

std::string route_text(const StrategyReport& r)
{
    std::string t;
    for (const RouteStep& s : r.route)
        if (s.purpose != "check") t += (t.empty() ? "" : " ") + s.purpose.substr(0, 4) + (s.converged ? "+" : "-");
    return t;
}

void neighbourhood(unsigned seed, int count)
{
    std::printf("neighbourhood seed %u, %d calibrations, %d threads\n", seed, count, omp_get_max_threads());
    std::printf("%-44s %6s %8s %6s %8s %-5s %s\n", "calibration", "plain", "plain s", "robust", "robust s", "check",
                "route (+ converged)");
    int plain_ok = 0, robust_ok = 0, checked = 0;
    double plain_total = 0, robust_total = 0;
    for (const Calibration& c : Neighbourhood(seed, count)) {
        const ParameterSet p = with(c);
        const Run r = solve(p, Strategy::Robust);
        const RouteStep& plain = r.s->report.route[0];
        const bool fp = r.converged && fixed_point(p, *r.s);
        plain_ok += r.s->report.plain_converged;
        robust_ok += r.converged;
        checked += fp;
        plain_total += plain.seconds;
        robust_total += r.seconds;
        std::printf("%-44s %6s %8.1f %6s %8.1f %-5s %s\n", Describe(c).c_str(), r.s->report.plain_converged ? "yes" : "no",
                    plain.seconds, r.converged ? "yes" : "no", r.seconds, fp ? "fixed" : "-", route_text(r.s->report).c_str());
        std::fflush(stdout);
    }
    std::printf("converged: plain %d, robust %d of %d; robust results that are fixed points %d; seconds plain %.1f, "
                "robust %.1f (ratio %.2f)\n",
                plain_ok, robust_ok, count, checked, plain_total, robust_total, robust_total / plain_total);
}

void beta_sweep()
{
    std::printf("beta sweep 0.954 ... 0.975, robust, each point on its own, %d threads\n", omp_get_max_threads());
    std::printf("%-7s %-9s %7s %8s %10s %10s %s\n", "beta", "converged", "passes", "seconds", "def/yr %", "spread bp",
                "route");
    std::vector<std::unique_ptr<Solution>> kept(22);
    int ok = 0;
    double total = 0;
    for (int k = 0; k < 22; ++k) {
        ParameterSet p = baseline();
        SetScalar(p, "beta", 0.954 + 0.001 * k);
        Run r = solve(p, Strategy::Robust);
        ok += r.converged;
        total += r.seconds;
        Moments m;
        const bool have = r.converged && moments(*r.s, m);
        std::printf("%-7.3f %-9s %7d %8.1f %10.4f %10.2f %s\n", 0.954 + 0.001 * k, r.converged ? "yes" : "no", r.passes,
                    r.seconds, have ? m.value[0] : NAN, have ? m.value[3] : NAN, route_text(r.s->report).c_str());
        std::fflush(stdout);
        kept[static_cast<size_t>(k)] = std::move(r.s);
    }
    std::printf("converged %d of 22 in %.1f s\n", ok, total);
    int same = 0, again = 0;
    for (int k = 21; k >= 0; k -= 3) {
        ParameterSet p = baseline();
        SetScalar(p, "beta", 0.954 + 0.001 * k);
        const Run r = solve(p, Strategy::Robust);
        ++again;
        same += same_bits(*r.s, *kept[static_cast<size_t>(k)]);
    }
    std::printf("solved again in reverse order: %d of %d points give the same bits\n", same, again);
}

void hard()
{
    std::printf("hard calibrations, robust, %d threads\n", omp_get_max_threads());
    const Calibration cals[] = {{{{"prob_liqshock", 0.10}}}, {{{"beta", 0.96}}}, {{{"debt_m", 0.03}}}};
    for (const Calibration& c : cals) {
        const ParameterSet p = with(c);
        const Run r = solve(p, Strategy::Robust);
        const bool fp = r.converged && fixed_point(p, *r.s);
        std::printf("%-22s plain %-3s robust %-3s %6d passes %7.1f s (plain %5.1f s) %-5s %s\n", Describe(c).c_str(),
                    r.s->report.plain_converged ? "yes" : "no", r.converged ? "yes" : "no", r.passes, r.seconds,
                    r.s->report.route[0].seconds, fp ? "fixed" : "-", route_text(r.s->report).c_str());
        std::fflush(stdout);
    }
}

void fast(unsigned seed, int count)
{
    std::printf("fast against plain, %d threads; moments: largest difference where both converge\n",
                omp_get_max_threads());
    std::printf("%-44s %6s %8s %6s %8s %7s %-9s %10s\n", "calibration", "plain", "plain s", "fast", "fast s", "ratio",
                "fast ok", "moments");
    std::vector<Calibration> cals = Neighbourhood(seed, count);
    cals.insert(cals.begin(), Calibration{});
    for (const Calibration& c : cals) {
        const ParameterSet p = with(c);
        // Alternating, best of two.
        Run plain = solve(p, Strategy::Plain), accel = solve(p, Strategy::Fast);
        const Run plain2 = solve(p, Strategy::Plain), accel2 = solve(p, Strategy::Fast);
        const double ps = std::fmin(plain.seconds, plain2.seconds), fs = std::fmin(accel.seconds, accel2.seconds);
        double diff = NAN;
        Moments a, b;
        if (plain.converged && accel.converged && moments(*plain.s, a) && moments(*accel.s, b)) {
            diff = 0;
            for (int k = 0; k < kMoments; ++k) diff = std::fmax(diff, std::fabs(a.value[k] - b.value[k]));
        }
        std::printf("%-44s %6d %8.2f %6d %8.2f %7.2f %-9s %10.2g\n", Describe(c).c_str(), plain.passes, ps,
                    accel.passes, fs, ps / fs, accel.converged ? "yes" : "no", diff);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s neighbourhood|beta|hard|fast [--seed S] [--count K]\n", argv[0]);
        return 2;
    }
    unsigned seed = 2;
    int count = 16;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
    }
    const std::string mode = argv[1];
    if (mode == "neighbourhood") neighbourhood(seed, count);
    else if (mode == "beta") beta_sweep();
    else if (mode == "hard") hard();
    else if (mode == "fast") fast(seed, count);
    else return 2;
    return 0;
}
