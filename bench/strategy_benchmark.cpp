// The solve strategies side by side on the baseline grid.
//
// Usage: strategy_benchmark neighbourhood [--seed S] [--count K] [--index I]
//        strategy_benchmark beta
//        strategy_benchmark hard
//        strategy_benchmark coarse [--seed S] [--count K]
//        strategy_benchmark trajectories|diagnose --seed S --index I [--schedule K] [--set key=v1,v2 ...]
//        strategy_benchmark shrinking --seed S --index I [--source K ...] [--K K] [--budget B]
//        strategy_benchmark path --seed S --index I [--steps N]
//        strategy_benchmark edges --seed S --index I [--first K] [--leg1 robust] [--leg2 robust]
//        strategy_benchmark average --seed S --index I [--source K ...] [--window W ...]
//        strategy_benchmark average --seed S --index I --every K ... [--source K ...] [--budget B]
//   neighbourhood  a seeded neighbourhood of the baseline (neighbourhood.h):
//                  per calibration the plain solve and the robust strategy,
//                  passes, seconds, and an independent fixed-point check of
//                  every robust result (a plain solve from it converges
//                  within two passes); with --index, calibration I alone
//                  (for parallel processes);
//   beta           beta 0.954 ... 0.975 in steps of 0.001, each point solved
//                  on its own by the robust strategy, with its exact moments;
//                  then every third point again, in reverse order, which must
//                  give the same bits (with --index I: point I alone);
//   hard           the README's hard calibrations by the robust strategy
//                  (with --index I: calibration I alone);
//   trajectories   calibration --index I of the neighbourhood (-1: the
//                  baseline) under the plain schedule and every schedule of
//                  the damping portfolio, each to maxiters without a stall
//                  rule: per solve its verdict, whether it is a fixed point
//                  of p, passes, seconds, how far its exact moments lie
//                  from the plain solve's, and the score of every pass;
//   diagnose       calibration --index I (-1: the baseline) under p's own
//                  schedule, portfolio schedule --schedule K (0-based) or
//                  the weights and switch given by --set, from zero to
//                  maxiters with no stall rule: where its errors sit and
//                  whether its debt policy cycles (see the function);
//   shrinking      a candidate for the calibrations nothing solves, on
//                  calibration I: from the best iterate of p under the
//                  schedules --source (default -1, p's own, and 5, the
//                  heaviest), the price and default-probability step
//                  shrinking as 1 / (1 + k / K) (default K 200) for at most
//                  B passes (default 8002), judged by p's fixed-point check
//                  (see the function);
//   path           another: continuation from the baseline to calibration
//                  I in N equal steps (default 2), each solved by the robust
//                  strategy from the last fixed point reached;
//   edges          another: from p's anchor to p along the edges of the
//                  rectangle p's two keys span, for each order of the keys
//                  (--first K: key K, 0 or 1, alone): the corner, the
//                  anchor with only the first key moved, from the anchor's
//                  solution, then p from the corner's fixed point; each leg
//                  by the continuation alone or (--leg1, --leg2 robust) by
//                  the whole robust route (see the function);
//   average        another: from the solves of p under the schedules
//                  --source (default -1, p's own, and 5, the heaviest), the
//                  mean iterate over the last W passes (default 300, 600,
//                  1200) and over the W passes up to the best score, each a
//                  warm start of p under its own schedule with the stall
//                  rule, judged by p's fixed-point check; with --every K,
//                  instead each schedule from zero with its iterate replaced
//                  by the mean of the last K every K passes, for at most B
//                  passes (default 8002) (see the functions);
//   coarse         a candidate for the fast strategy, on the baseline and a
//                  neighbourhood: the plain solve against a start from the
//                  solution on a debt grid of half as many points,
//                  interpolated linearly in debt; passes, seconds, whether
//                  it ends at a fixed point, and the largest difference of
//                  the exact moments where both converge.
// Every solve runs on the thread count of OMP_NUM_THREADS; each robust
// route is printed solve by solve.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <omp.h>

#include "analysis/analysis_output.h"
#include "model/solution_view.h"
#include "modules/mex/mex_parameters.h"
#include "neighbourhood.h"
#include "parameter_structs.h"
#include "solver/strategies/parameter_set.h"
#include "solver/strategies/anchor.h"
#include "solver/strategies/continuation.h"
#include "solver/strategies/portfolio.h"
#include "solver/kernels/state_index.h"
#include "solver/kernels/vfi_iterate_policy.h"
#include "solver/model_constants.h"
#include "solver/iterate_once.h"
#include "solver/pass_hook.h"
#include "solver/strategies/stall.h"
#include "solver/strategies/strategy.h"
#include "solver/strategies/timed_solve.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A quiet solve of p with `hook`, from zero or from `guess`, into `s`;
// returns its seconds and exits when the solve fails.
double hooked_solve(const ParameterSet& p, const PassHook& hook, Solution& s, const Solution* guess = nullptr)
{
    const ParmView g = guess ? GuessOf(*guess) : ParmView();
    SolveOptions options;
    options.hook = &hook;
    options.quiet = true;
    if (guess) options.initial_guess = &g;
    RouteStep step;
    std::string failure;
    if (TimedSolve(p, 0, 0, options, s, step, failure) != SolveOutcome::Solved) {
        std::fprintf(stderr, "solve failed: %s\n", failure.c_str());
        std::exit(1);
    }
    return step.seconds;
}

struct Run {
    std::unique_ptr<Solution> s = std::make_unique<Solution>();
    double seconds = 0;
    int passes = 0;  // over the whole route
    bool converged = false;
};

// With `guess`, a warm start; with `start` and `start_solution`, the robust
// strategy's explicit start.
Run solve(const ParameterSet& p, Strategy strategy, const Solution* guess = nullptr,
          const ParameterSet* start = nullptr, const Solution* start_solution = nullptr)
{
    StrategyOptions o;
    o.strategy = strategy;
    const ParmView g = guess ? GuessOf(*guess) : ParmView();
    if (guess) o.initial_guess = &g;
    const ParmView sp = start ? ViewOf(*start) : ParmView();
    const ParmView ss = start ? GuessOf(*start_solution) : ParmView();
    if (start) {
        o.start_parameters = &sp;
        o.start_solution = &ss;
    }
    Run r;
    std::string failure;
    const auto t0 = std::chrono::steady_clock::now();
    if (SolveWithStrategy(ViewOf(p), 0, 0, o, *r.s, failure) != SolveOutcome::Solved) {
        std::fprintf(stderr, "solve failed: %s\n", failure.c_str());
        std::exit(1);
    }
    r.seconds = seconds_since(t0);
    for (const RouteStep& step : r.s->report.route) r.passes += step.iterations;
    r.converged = ResultConverged(*r.s);
    return r;
}

// An independent check: a plain solve from the result converges within two
// passes (`passes`, if given: how many it took).
bool fixed_point(const ParameterSet& p, const Solution& s, int* passes = nullptr)
{
    ParameterSet check = p;
    SetScalar(check, "maxiters", 1);
    const Run r = solve(check, Strategy::Plain, &s);
    if (passes) *passes = r.passes;
    return r.converged;
}

// The exact moments of a solution; false when its chain cannot be analysed.
bool moments(const Solution& s, Moments& m)
{
    return !ComputeMoments(s.parms, ViewOfSolution(s), m);
}

// The moment of that name.
double moment(const Moments& m, const char* name)
{
    for (int k = 0; k < kMoments; ++k)
        if (std::strcmp(kMomentNames[static_cast<size_t>(k)], name) == 0) return m.value[static_cast<size_t>(k)];
    return NAN;
}

double moments_apart(const Solution& a, const Solution& b)
{
    Moments x, y;
    if (!moments(a, x) || !moments(b, y)) return NAN;
    double d = 0;
    for (int k = 0; k < kMoments; ++k) d = std::fmax(d, std::fabs(x.value[k] - y.value[k]));
    return d;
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

// The route, one solve per line, checks folded into the solve they check.
void print_route(const StrategyReport& r)
{
    for (size_t i = 0; i < r.route.size(); ++i) {
        const RouteStep& s = r.route[i];
        if (s.purpose == "check") continue;
        const bool checked = i + 1 < r.route.size() && r.route[i + 1].purpose == "check";
        const std::string verdict = !s.converged ? "not converged"
                                    : !checked   ? "converged"
                                    : (r.route[i + 1].converged ? "fixed point" : "converged, no fixed point") +
                                          std::string(" (check ") + std::to_string(r.route[i + 1].iterations) +
                                          " passes)";
        std::printf("    %2zu %-12s %-52s from %-12s %5d passes %7.1f s  %s\n", i + 1, s.purpose.c_str(),
                    s.moved.empty() ? "-" : s.moved.c_str(), s.start.c_str(), s.iterations, s.seconds,
                    verdict.c_str());
    }
}

void neighbourhood(unsigned seed, int count, int index)
{
    std::printf("neighbourhood seed %u, %d calibrations, %d threads\n", seed, count, omp_get_max_threads());
    int plain_ok = 0, robust_ok = 0, checked = 0;
    double plain_total = 0, robust_total = 0;
    const std::vector<Calibration> cals = Neighbourhood(seed, count);
    for (int k = 0; k < count; ++k) {
        if (index >= 0 && k != index) continue;
        const Calibration& c = cals[static_cast<size_t>(k)];
        const ParameterSet p = with(c);
        const Run r = solve(p, Strategy::Robust);
        const RouteStep& plain = r.s->report.route[0];
        const bool fp = r.converged && fixed_point(p, *r.s);
        plain_ok += r.s->report.plain_converged;
        robust_ok += r.converged;
        checked += fp;
        // The plain solve's seconds include its check, as the robust one's do.
        plain_total += plain.seconds + (r.s->report.route.size() > 1 && r.s->report.route[1].purpose == "check"
                                            ? r.s->report.route[1].seconds
                                            : 0);
        robust_total += r.seconds;
        std::printf("%2d %-44s plain %-3s %6.1f s %5d passes  robust %-3s %6.1f s %6d passes  %s\n", k,
                    Describe(c).c_str(), r.s->report.plain_converged ? "yes" : "no", plain.seconds, plain.iterations,
                    r.converged ? "yes" : "no", r.seconds, r.passes, fp ? "fixed point (checked again)" : "");
        print_route(r.s->report);
        std::fflush(stdout);
    }
    std::printf("converged: plain %d, robust %d of %d; robust results that are fixed points %d; seconds plain %.1f, "
                "robust %.1f (ratio %.2f)\n",
                plain_ok, robust_ok, count, checked, plain_total, robust_total, robust_total / plain_total);
}

void beta_sweep(int index)
{
    std::printf("beta sweep 0.954 ... 0.975, robust, each point on its own, %d threads\n", omp_get_max_threads());
    std::vector<std::unique_ptr<Solution>> kept(22);
    int plain_ok = 0, ok = 0, checked = 0;
    double plain_total = 0, total = 0;
    for (int k = 0; k < 22; ++k) {
        if (index >= 0 && k != index) continue;
        ParameterSet p = baseline();
        SetScalar(p, "beta", 0.954 + 0.001 * k);
        Run r = solve(p, Strategy::Robust);
        const bool fp = r.converged && fixed_point(p, *r.s);
        plain_ok += r.s->report.plain_converged;
        ok += r.converged;
        checked += fp;
        plain_total += r.s->report.route[0].seconds;
        total += r.seconds;
        Moments m;
        const bool have = r.converged && moments(*r.s, m);
        std::printf("beta %.3f plain %-3s %6.1f s %5d passes  robust %-3s %6.1f s %6d passes  defaults/yr %7.4f %%  spread %7.2f "
                    "bp  %s\n",
                    0.954 + 0.001 * k, r.s->report.plain_converged ? "yes" : "no", r.s->report.route[0].seconds,
                    r.s->report.route[0].iterations, r.converged ? "yes" : "no", r.seconds, r.passes, have ? 100 * moment(m, "defaults_per_year") : NAN,
                    have ? moment(m, "spread_mean_bp") : NAN,
                    fp ? "fixed point (checked again)" : "");
        print_route(r.s->report);
        std::fflush(stdout);
        kept[static_cast<size_t>(k)] = std::move(r.s);
    }
    std::printf("converged: plain %d, robust %d of 22; fixed points %d; seconds plain %.1f, robust %.1f\n", plain_ok,
                ok, checked, plain_total, total);
    if (index >= 0) return;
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

void hard(int index)
{
    std::printf("hard calibrations, robust, %d threads\n", omp_get_max_threads());
    const Calibration cals[] = {{{{"prob_liqshock", 0.10}}}, {{{"beta", 0.96}}}, {{{"debt_m", 0.03}}}};
    for (int k = 0; k < 3; ++k) {
        if (index >= 0 && k != index) continue;
        const Calibration& c = cals[k];
        const ParameterSet p = with(c);
        const Run r = solve(p, Strategy::Robust);
        const bool fp = r.converged && fixed_point(p, *r.s);
        std::printf("%-22s plain %-3s %6.1f s  robust %-3s %6.1f s %6d passes  %s\n", Describe(c).c_str(),
                    r.s->report.plain_converged ? "yes" : "no", r.s->report.route[0].seconds,
                    r.converged ? "yes" : "no", r.seconds, r.passes, fp ? "fixed point (checked again)" : "");
        print_route(r.s->report);
        std::fflush(stdout);
    }
}

// The seven iterated arrays of a solution, in the order of the quantities.
std::vector<double> Solution::*const kIterated[kQuantities] = {&Solution::qH_ND, &Solution::qL_ND, &Solution::qH_D,
                                                               &Solution::qL_D,  &Solution::defprob, &Solution::CVD,
                                                               &Solution::CVND};

// The seven iterated arrays of `coarse` interpolated linearly in debt onto
// the debt grid of `fine` (the same bmax): an initial guess.
void refine(const Solution& coarse, Solution& fine)
{
    const int nc = coarse.parms.gridsize_b, nf = fine.parms.gridsize_b;
    const size_t columns = static_cast<size_t>(coarse.parms.gridsize_mpr) * coarse.parms.gridsize_tfp;
    for (auto a : kIterated) {
        const std::vector<double>& from = coarse.*a;
        std::vector<double>& to = fine.*a;
        to.assign(columns * static_cast<size_t>(nf), 0.0);
        for (size_t j = 0; j < columns; ++j)
            for (int ib = 0; ib < nf; ++ib) {
                const double x = static_cast<double>(ib) * (nc - 1) / (nf - 1);
                const int lo = std::min(static_cast<int>(x), nc - 2);
                const double w = x - lo;
                to[j * nf + ib] = (1 - w) * from[j * nc + lo] + w * from[j * nc + lo + 1];
            }
    }
}

void coarse(unsigned seed, int count)
{
    std::printf("a start from half the debt points against the plain solve, %d threads\n", omp_get_max_threads());
    std::vector<Calibration> cals = Neighbourhood(seed, count);
    cals.insert(cals.begin(), Calibration{});
    for (const Calibration& c : cals) {
        const ParameterSet p = with(c);
        const Run plain = solve(p, Strategy::Plain);
        ParameterSet half = p;
        SetScalar(half, "gridsize_b", plain.s->parms.gridsize_b / 2);
        const Run small = solve(half, Strategy::Plain);
        Solution guess;
        guess.parms = plain.s->parms;
        refine(*small.s, guess);
        const Run fine = solve(p, Strategy::Plain, &guess);
        const bool fp = fine.converged && fixed_point(p, *fine.s);
        std::printf("%-44s plain %5d passes %-3s %6.1f s  coarse %5d %-3s + fine %5d %-3s %6.1f s  %s  moments apart "
                    "%.2g\n",
                    Describe(c).c_str(), plain.passes, plain.converged ? "yes" : "no", plain.seconds, small.passes,
                    small.converged ? "yes" : "no", fine.passes, fine.converged ? "yes" : "no",
                    small.seconds + fine.seconds, fp ? "fixed point" : "-",
                    plain.converged && fine.converged ? moments_apart(*plain.s, *fine.s) : NAN);
        std::fflush(stdout);
    }
}

// The score of every pass: the largest error relative to its tolerance.
std::vector<double> scores(const Solution& s)
{
    std::vector<double> out;
    for (const PassErrorRow& e : s.info.error_history) {
        double score = 0;
        for (int q = 0; q < kQuantities; ++q) {
            const double tol = (q == kCVD || q == kCVND) ? s.parms.errtolV : s.parms.errtolQ;
            score = std::fmax(score, e[static_cast<size_t>(q)] / tol);
        }
        out.push_back(score);
    }
    return out;
}

// One calibration (index -1: the baseline) under the plain schedule and every
// schedule of the portfolio, each from zero to maxiters with no stall rule:
// a line per solve (converged, fixed point of p, passes, seconds, moments
// apart from the plain solve's) and its scores, for measuring stall rules and
// orders offline.
void trajectories(unsigned seed, int index)
{
    const Calibration c = index < 0 ? Calibration{} : Neighbourhood(seed, index + 1).back();
    const ParameterSet p = with(c);
    std::printf("# seed %u index %d: %s, %d threads\n", seed, index, Describe(c).c_str(), omp_get_max_threads());
    const Run plain = solve(p, Strategy::Plain);
    const int count = static_cast<int>(sizeof kPortfolio / sizeof kPortfolio[0]);
    for (int k = -1; k < count; ++k) {
        const Run r = k < 0 ? Run{} : solve(WithSchedule(p, kPortfolio[k]), Strategy::Plain);
        const Run& run = k < 0 ? plain : r;
        const bool fp = run.converged && fixed_point(p, *run.s);
        std::printf("T %d %d %d %d %d %.2f %.3g\n", index, k, run.converged, fp, run.passes, run.seconds,
                    fp && plain.converged ? moments_apart(*plain.s, *run.s) : NAN);
        std::printf("S %d %d", index, k);
        for (double v : scores(*run.s)) std::printf(" %.4g", v);
        std::printf("\n");
        std::fflush(stdout);
    }
}


// Where a solve that does not converge stands in its last passes: one
// calibration (index -1: the baseline) under the plain schedule (schedule
// -1) or one of the portfolio, from zero to maxiters with no stall rule.
// Prints the best and last score, each quantity's last error and the state
// where it sits, and over the last kTail passes of the debt policy: the
// states whose choice changes, how often, among how many choices, the
// smallest period P with which the whole policy repeats, and the same for
// the default thresholds.
void diagnose(unsigned seed, int index, int schedule, const std::vector<std::string>& sets)
{
    constexpr int kTail = 400;
    const Calibration c = index < 0 ? Calibration{} : Neighbourhood(seed, index + 1).back();
    const ParameterSet p0 = with(c);
    if (schedule >= static_cast<int>(sizeof kPortfolio / sizeof kPortfolio[0])) {
        std::fprintf(stderr, "--schedule: the portfolio has %zu schedules\n", sizeof kPortfolio / sizeof kPortfolio[0]);
        std::exit(2);
    }
    ParameterSet p = schedule < 0 ? p0 : WithSchedule(p0, kPortfolio[schedule]);
    // --set key=v1,v2,...: a schedule of one's own.
    for (const std::string& kv : sets) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "--set %s: expected key=v1,v2,...\n", kv.c_str());
            std::exit(2);
        }
        std::vector<double> v;
        for (size_t i = eq + 1; i <= kv.size();) {
            const size_t comma = std::min(kv.find(',', i), kv.size());
            v.push_back(std::atof(kv.substr(i, comma - i).c_str()));
            i = comma + 1;
        }
        SetValues(p, kv.substr(0, eq), v);
    }
    const int maxiters = static_cast<int>(ScalarOf(p, "maxiters"));
    std::vector<std::vector<int32_t>> policy;
    std::vector<std::vector<double>> thresh;
    std::vector<PassErrors> errs;
    // The debt policy of a pass, as the solve forms it at its end.
    Solution first;
    {
        ParameterSet one = p;
        SetScalar(one, "maxiters", 0);
        hooked_solve(one, PassHook(), first);
    }
    SolveConstants constants;
    if (UploadConstants(first.parms, 0, constants)) std::exit(1);
    const ModelConstantsRef mc = constants.ref();
    PassHook hook;
    hook.after = [&](int iter, const PassErrors& e, StateArrays& a, bool&) {
        if (iter <= maxiters + 1 - kTail) return 0;
        std::vector<int32_t> choice(a.qH_ND.size());
        for (size_t t = 0; t < choice.size(); ++t)
            vfi_iterate_policy(mc, static_cast<int>(t), choice.data(), a.qH_ND.get(), a.defprob.get(), a.CVND.get());
        policy.push_back(std::move(choice));
        thresh.emplace_back(a.defthresh.get(), a.defthresh.get() + a.defthresh.size());
        errs.push_back(e);
        return 0;
    };
    Solution s;
    const double seconds = hooked_solve(p, hook, s);
    const std::vector<double> sc = scores(s);
    const double best = sc.empty() ? NAN : *std::min_element(sc.begin(), sc.end());
    const size_t at = sc.empty() ? 0 : static_cast<size_t>(std::min_element(sc.begin(), sc.end()) - sc.begin());
    std::printf("D seed %u index %d schedule %d %s: %s; %d passes %s %.1f s; best score %.4g at pass %zu, last %.4g\n",
                seed, index, schedule, DescribeMove(p0, p).c_str(), Describe(c).c_str(), s.info.iterations, s.info.converged ? "converged" : "not converged",
                seconds, best, at + 1, sc.empty() ? NAN : sc.back());
    std::printf("  score every 100 passes:");
    for (size_t k = 99; k < sc.size(); k += 100) std::printf(" %.3g", sc[k]);
    std::printf("\n");
    const int nb = s.parms.gridsize_b, nm = s.parms.gridsize_mpr;
    if (!errs.empty()) {
        const PassErrors& e = errs.back();
        for (int q = 0; q < kQuantities; ++q) {
            const StateIndex st = decompose_state(e.state[static_cast<size_t>(q)], nb, nm);
            std::printf("  %-8s last error %.3g at ib %d impr %d iy %d\n", kQuantityNames[q],
                        e.error[static_cast<size_t>(q)], st.ib, st.impr, st.iy);
        }
    }
    const size_t T = policy.size();
    if (T < 2) return;
    const size_t n = policy[0].size();
    int changing = 0, flips = 0, widest = 0;
    std::vector<int> per_iy(static_cast<size_t>(s.parms.gridsize_tfp), 0);
    int ib_lo = nb, ib_hi = -1;
    for (size_t i = 0; i < n; ++i) {
        int f = 0, lo = policy[0][i], hi = lo;
        for (size_t t = 1; t < T; ++t) {
            f += policy[t][i] != policy[t - 1][i];
            lo = std::min(lo, policy[t][i]);
            hi = std::max(hi, policy[t][i]);
        }
        if (!f) continue;
        ++changing;
        flips += f;
        widest = std::max(widest, hi - lo);
        const StateIndex st = decompose_state(static_cast<int>(i), nb, nm);
        ++per_iy[static_cast<size_t>(st.iy)];
        ib_lo = std::min(ib_lo, st.ib);
        ib_hi = std::max(ib_hi, st.ib);
    }
    auto period = [&](auto same) {
        for (size_t k = 1; k <= 50 && 4 * k <= T; ++k) {
            bool ok = true;
            for (size_t t = k; t < T && ok; ++t) ok = same(t, t - k);
            if (ok) return static_cast<int>(k);
        }
        return 0;
    };
    const int pp = period([&](size_t a, size_t b) { return policy[a] == policy[b]; });
    double tmax = 0;
    for (size_t i = 0; i < n; ++i) tmax = std::fmax(tmax, std::fabs(thresh[T - 1][i] - thresh[T - 2][i]));
    const int tp = period([&](size_t a, size_t b) {
        for (size_t i = 0; i < n; ++i)
            if (std::fabs(thresh[a][i] - thresh[b][i]) > 1e-9 * (1 + std::fabs(thresh[b][i]))) return false;
        return true;
    });
    std::printf("  last %zu passes: debt choice changes in %d states (%d changes, widest range %d points, ib %d..%d); "
                "policy period %d; default threshold last change %.3g, period %d\n",
                T, changing, flips, widest, ib_lo, ib_hi, pp, tmax, tp);
    std::printf("  changing states per TFP point:");
    for (int v : per_iy) std::printf(" %d", v);
    std::printf("\n  error cycle (last regime): %s period %d\n", s.info.cycle.found ? "found" : "none",
                s.info.cycle.period);
    std::fflush(stdout);
}


// The iterated arrays of the solve in `a`, copied to `to`'s fields.
void read_iterate(const StateArrays& a, Solution& to)
{
    for (int q = 0; q < kQuantities; ++q) {
        std::vector<double>& x = to.*kIterated[q];
        x.resize(a.qH_ND.size());
        if (device::copy_to_host(x.data(), IteratedArray(a, q), x.size() * sizeof(double), kQuantityNames[q]))
            std::exit(1);
    }
}

// A candidate for the calibrations nothing solves: a shrinking step. First
// p under each of `sources` (portfolio schedules, -1 for p's own) from zero
// to maxiters, keeping the iterate of the best-scoring pass over them all;
// from there p's last regime throughout, each pass's new prices and default
// probability moved only a share 1 / (1 + k / K) of the way from the old
// ones (k counting the passes since the start: the step 1 - w of p's
// weight w shrinks as (1 - w) / (1 + k / K)), the values as p's pass leaves
// them. The loop's own test is then p's pass from the old iterate, so a
// pass that meets the tolerances is one of p's; whether its result is a
// fixed point the check decides, and when it is not the shrinking goes on
// from there with k counting on. Prints the score every 100 passes, the
// best score, and the verdict.
void shrinking(unsigned seed, int index, const std::vector<int>& sources, double K, int budget)
{
    const Calibration c = index < 0 ? Calibration{} : Neighbourhood(seed, index + 1).back();
    const ParameterSet p = with(c);
    const double errtolV = ScalarOf(p, "errtolV"), errtolQ = ScalarOf(p, "errtolQ");
    std::printf("# shrinking seed %u index %d: %s, K %g, budget %d, %d threads\n", seed, index, Describe(c).c_str(),
                K, budget, omp_get_max_threads());
    const auto t0 = std::chrono::steady_clock::now();
    Solution best;
    double best_score = INFINITY;
    int source_passes = 0;
    for (int k : sources) {
        const ParameterSet q = k < 0 ? p : WithSchedule(p, kPortfolio[k]);
        PassHook hook;
        int at = 0;
        hook.after = [&](int iter, const PassErrors& e, StateArrays& a, bool&) {
            const double score = PassScore(e.error, errtolV, errtolQ);
            if (score < best_score) {
                best_score = score;
                at = iter;
                read_iterate(a, best);
            }
            return 0;
        };
        Solution s;
        hooked_solve(q, hook, s);
        if (best.parms.gridsize_b == 0) best.parms = s.parms;
        source_passes += s.info.iterations;
        std::printf("  source schedule %d: %d passes %s, best so far %.4g (pass %d of this solve)\n", k,
                    s.info.iterations, s.info.converged ? "converged" : "not converged", best_score, at);
        std::fflush(stdout);
    }
    const ParameterSet q = WithLastRegimeThroughout(p);
    const size_t n = best.qH_ND.size();
    const int moved[] = {kQH_ND, kQL_ND, kQH_D, kQL_D, kDefprob};
    std::vector<double> old[kQuantities];
    std::vector<double> fresh(n);
    std::vector<double> sc;
    int k0 = 0, left = budget, checks = 0;
    bool fixed = false;
    Solution from = best;
    while (left > 1 && !fixed) {
        for (int m : moved) old[m] = from.*kIterated[m];
        PassHook hook;
        hook.after = [&](int iter, const PassErrors& e, StateArrays& a, bool&) {
            sc.push_back(PassScore(e.error, errtolV, errtolQ));
            const double share = 1.0 / (1.0 + (k0 + iter) / K);
            for (int m : moved) {
                double* x = IteratedArray(a, m);
                if (device::copy_to_host(fresh.data(), x, n * sizeof(double), "shrinking")) return 1;
                std::vector<double>& o = old[m];
                for (size_t t = 0; t < n; ++t) o[t] = o[t] + share * (fresh[t] - o[t]);
                if (device::copy_to_device(x, o.data(), n * sizeof(double), "shrinking")) return 1;
            }
            return 0;
        };
        ParameterSet r = q;
        SetScalar(r, "maxiters", left - 1);
        Solution s;
        hooked_solve(r, hook, s, &from);
        left -= s.info.iterations;
        k0 += s.info.iterations;
        if (!s.info.converged) break;
        ++checks;
        fixed = fixed_point(p, s);
        std::printf("  pass %d met the tolerances: %s\n", k0, fixed ? "a fixed point of p" : "no fixed point, on");
        std::fflush(stdout);
        from = std::move(s);
    }
    std::printf("  shrinking score every 100 passes:");
    for (size_t k = 99; k < sc.size(); k += 100) std::printf(" %.3g", sc[k]);
    const double shrink_best = sc.empty() ? NAN : *std::min_element(sc.begin(), sc.end());
    std::printf("\nR seed %u index %d K %g: start score %.4g, shrinking %d passes, best %.4g, last %.4g, %d checks, "
                "%s; %d passes in all, %.1f s\n",
                seed, index, K, best_score, k0, shrink_best, sc.empty() ? NAN : sc.back(), checks,
                fixed ? "FIXED POINT" : "not converged", source_passes + k0, seconds_since(t0));
    std::fflush(stdout);
}

// A window of passes (end - W, end] of one solve and the sum of the iterates
// of the passes in it so far.
struct Window {
    int W = 0, end = 0, count = 0;
    Solution sum;
};

void add_iterate(Solution& sum, const Solution& x)
{
    for (auto a : kIterated) {
        std::vector<double>& to = sum.*a;
        const std::vector<double>& from = x.*a;
        to.resize(from.size(), 0.0);
        for (size_t t = 0; t < from.size(); ++t) to[t] += from[t];
    }
}

// The window's mean iterate, a start for a solve on the grids of `parms`.
Solution mean_of(const Window& w, const Parms& parms)
{
    Solution m;
    m.parms = parms;
    for (auto a : kIterated) {
        m.*a = w.sum.*a;
        for (double& v : m.*a) v /= w.count;
    }
    return m;
}

// A hook adding each pass's iterate to the windows the pass falls in, and
// ending the solve after the last window's end.
PassHook summing(std::vector<Window>& windows, Solution& scratch)
{
    PassHook hook;
    hook.after = [&windows, &scratch](int iter, const PassErrors&, StateArrays& a, bool& stop) {
        bool read = false;
        int last = 0;
        for (Window& w : windows) {
            last = std::max(last, w.end);
            if (iter <= w.end - w.W || iter > w.end) continue;
            if (!read) read_iterate(a, scratch);
            read = true;
            add_iterate(w.sum, scratch);
            ++w.count;
        }
        stop = iter >= last;
        return 0;
    };
    return hook;
}

// Two exact moments of a fixed point, to tell one solution from another.
void print_moments(const Solution& s)
{
    Moments m;
    if (moments(s, m))
        std::printf("      its moments: defaults/yr %.4f %%, spread %.2f bp\n", 100 * moment(m, "defaults_per_year"),
                    moment(m, "spread_mean_bp"));
}

// What p's check made of a solve's result.
std::string verdict(const Solution& s, bool fixed, int check)
{
    if (!s.info.converged) return "no check";
    return std::string(fixed ? "FIXED POINT" : "no fixed point") + " (check " + std::to_string(check) + " passes)";
}

// p warm-started from `start` under its own schedule, the stall rule on, up
// to maxiters passes; prints the score of p's first pass from the start (how
// far the start is from a fixed point as p measures it), the solve's passes,
// why it stopped, its best and last score, and p's fixed-point check of a
// result that met the tolerances, with two exact moments of a fixed point.
// True for a checked fixed point.
bool warm_start(const ParameterSet& p, const Solution& start, const char* label)
{
    StallHook stalls(p);
    Solution s;
    const double seconds = hooked_solve(p, stalls.hook, s, &start);
    const std::vector<double> sc = scores(s);
    int check = 0;
    const bool fixed = s.info.converged && fixed_point(p, s, &check);
    std::printf("    %-28s first pass %.4g; warm start %5d passes, %s, best %.4g, last %.4g, %.1f s; %s\n", label,
                sc.empty() ? NAN : sc.front(), s.info.iterations, StopReasonName(s.info.stop),
                sc.empty() ? NAN : *std::min_element(sc.begin(), sc.end()), sc.empty() ? NAN : sc.back(), seconds,
                verdict(s, fixed, check).c_str());
    if (fixed) print_moments(s);
    std::fflush(stdout);
    return fixed;
}

// A candidate for the calibrations nothing solves: a restart from the mean
// of the iterates. A slow oscillation circles its centre, which the mean of
// the iterate over a window of passes approximates. For each schedule of
// `sources` (-1: p's own; K: the portfolio's schedule K, 0-based), p under
// it from zero to maxiters, the iterate summed over the last W passes for
// each W of `widths`; then the same solve again to the pass of its best
// score, summed over the W passes ending there. From each mean, a warm
// start of p (warm_start). A mean is no fixed point by construction: only
// p's check decides.
void average(unsigned seed, int index, const std::vector<int>& sources, const std::vector<int>& widths)
{
    const Calibration c = index < 0 ? Calibration{} : Neighbourhood(seed, index + 1).back();
    const ParameterSet p = with(c);
    const int last = static_cast<int>(ScalarOf(p, "maxiters")) + 1;
    std::printf("# average seed %u index %d: %s, %d threads\n", seed, index, Describe(c).c_str(),
                omp_get_max_threads());
    const auto t0 = std::chrono::steady_clock::now();
    int rescued = 0, tried = 0;
    for (int k : sources) {
        const ParameterSet q = k < 0 ? p : WithSchedule(p, kPortfolio[k]);
        std::vector<Window> to_last, to_best;
        for (int W : widths) to_last.push_back({std::min(W, last), last});
        Solution scratch, s;
        hooked_solve(q, summing(to_last, scratch), s);
        const std::vector<double> sc = scores(s);
        const int best = static_cast<int>(std::min_element(sc.begin(), sc.end()) - sc.begin()) + 1;
        std::printf("  schedule %d: %d passes %s, score at the last pass %.4g, best %.4g at pass %d\n", k,
                    s.info.iterations, s.info.converged ? "converged" : "not converged", sc.back(),
                    sc[static_cast<size_t>(best - 1)], best);
        std::fflush(stdout);
        for (int W : widths) to_best.push_back({std::min(W, best), best});
        Solution again;
        hooked_solve(q, summing(to_best, scratch), again);
        for (const std::vector<Window>* ws : {&to_last, &to_best})
            for (const Window& w : *ws) {
                char label[64];
                std::snprintf(label, sizeof label, "mean of passes %d..%d", w.end - w.W + 1, w.end);
                if (w.count != w.W) {
                    std::printf("    %-28s the solve ended at pass %d\n", label, s.info.iterations);
                    continue;
                }
                ++tried;
                rescued += warm_start(p, mean_of(w, s.parms), label);
            }
    }
    std::printf("M seed %u index %d: %d of %d means lead to a fixed point of p; %.1f s\n", seed, index, rescued, tried,
                seconds_since(t0));
}

// The second variant: p under each schedule of `sources` from zero, its
// iterate replaced by the mean of the last K passes' iterates every K
// passes, for at most `budget` passes. The loop's own test stays the pass
// of the schedule from its old iterate, so a pass that meets the tolerances
// measures the arrays the pass started from; p's check decides.
void restarting(unsigned seed, int index, const std::vector<int>& sources, const std::vector<int>& every, int budget)
{
    const Calibration c = index < 0 ? Calibration{} : Neighbourhood(seed, index + 1).back();
    const ParameterSet p = with(c);
    const double errtolV = ScalarOf(p, "errtolV"), errtolQ = ScalarOf(p, "errtolQ");
    std::printf("# restarting seed %u index %d: %s, budget %d, %d threads\n", seed, index, Describe(c).c_str(),
                budget, omp_get_max_threads());
    for (int k : sources)
        for (int K : every) {
            ParameterSet q = k < 0 ? p : WithSchedule(p, kPortfolio[k]);
            SetScalar(q, "maxiters", budget - 1);
            Window w{K, K};
            Solution scratch, mean;
            std::vector<double> after_restart;  // the score of each pass from a mean
            PassHook hook;
            hook.after = [&](int iter, const PassErrors& e, StateArrays& a, bool&) {
                if (iter > K && iter % K == 1) after_restart.push_back(PassScore(e.error, errtolV, errtolQ));
                read_iterate(a, scratch);
                add_iterate(w.sum, scratch);
                if (++w.count < K) return 0;
                mean = mean_of(w, Parms{});
                for (int m = 0; m < kQuantities; ++m) {
                    const std::vector<double>& x = mean.*kIterated[m];
                    if (device::copy_to_device(IteratedArray(a, m), x.data(), x.size() * sizeof(double),
                                               "restarting"))
                        return 1;
                }
                w = Window{K, K};
                return 0;
            };
            Solution s;
            const double seconds = hooked_solve(q, hook, s);
            const std::vector<double> sc = scores(s);
            int check = 0;
            const bool fixed = s.info.converged && fixed_point(p, s, &check);
            std::printf("  schedule %d, K %d: score every 100 passes:", k, K);
            for (size_t t = 99; t < sc.size(); t += 100) std::printf(" %.3g", sc[t]);
            std::printf("\n    first pass from each mean:");
            for (double v : after_restart) std::printf(" %.3g", v);
            std::printf("\nE seed %u index %d schedule %d K %d: %d passes, %s, best %.4g, last %.4g, %.1f s; %s\n",
                        seed, index, k, K, s.info.iterations, StopReasonName(s.info.stop),
                        *std::min_element(sc.begin(), sc.end()), sc.back(), seconds,
                        verdict(s, fixed, check).c_str());
            if (fixed) print_moments(s);
            std::fflush(stdout);
        }
}

// Another candidate: continuation from the baseline towards p, the keys p
// moves going a share t / N of the way at step t = 1 ... N, each step solved
// by the whole robust route with the last fixed point reached (first the
// baseline's) as its explicit start. Prints each step's route.
void path(unsigned seed, int index, int steps)
{
    const Calibration c = Neighbourhood(seed, index + 1).back();
    const ParameterSet base = baseline();
    std::printf("# path seed %u index %d: %s, %d steps, %d threads\n", seed, index, Describe(c).c_str(), steps,
                omp_get_max_threads());
    const auto t0 = std::chrono::steady_clock::now();
    Run last = solve(base, Strategy::Robust);
    ParameterSet last_p = base;
    int passes = last.passes;
    bool reached = false;
    for (int t = 1; t <= steps; ++t) {
        ParameterSet q = base;
        for (const auto& [key, value] : c.moves) {
            const double b = ScalarOf(base, key);
            SetScalar(q, key, t == steps ? value : b + (value - b) * t / steps);
        }
        Run r = solve(q, Strategy::Robust, nullptr, &last_p, last.s.get());
        passes += r.passes;
        std::printf("  step %d of %d (%s): %s, %d passes, %.1f s\n", t, steps, DescribeMove(base, q).c_str(),
                    r.converged ? "fixed point" : "not converged", r.passes, r.seconds);
        print_route(r.s->report);
        std::fflush(stdout);
        if (t == steps) reached = r.converged && fixed_point(q, *r.s);
        if (r.converged) {
            last = std::move(r);
            last_p = q;
        }
    }
    std::printf("P seed %u index %d steps %d: %s; %d passes in all, %.1f s\n", seed, index, steps,
                reached ? "FIXED POINT (checked again)" : "not converged", passes, seconds_since(t0));
}

// A leg of a walk: `to` from `from`, solved by `from_solution`. Either by the
// whole robust route with `from` as its explicit start, or by the
// continuation alone as the anchor's stage runs it: its steps under the
// stall rule, within one plain solve's passes, more while a step reaches a
// fixed point.
Run leg(const ParameterSet& from, const Solution& from_solution, const ParameterSet& to, bool robust)
{
    if (robust) return solve(to, Strategy::Robust, nullptr, &from, &from_solution);
    StallHook stalls(to);
    ContinuationSettings settings;
    settings.hook = &stalls.hook;
    settings.most_passes = static_cast<long>(ScalarOf(to, "maxiters")) + 1;
    PassBudget budget{settings.most_passes};
    Run r;
    StrategyReport report;
    bool reached = false;
    std::string failure;
    const auto t0 = std::chrono::steady_clock::now();
    if (Continue(from, from_solution, to, 0, settings, budget, *r.s, reached, report, failure) !=
        SolveOutcome::Solved) {
        std::fprintf(stderr, "solve failed: %s\n", failure.c_str());
        std::exit(1);
    }
    r.seconds = seconds_since(t0);
    r.s->report = std::move(report);
    for (const RouteStep& step : r.s->report.route) r.passes += step.iterations;
    r.converged = reached;
    return r;
}

// Another candidate: around the straight line from p's anchor to p, along
// the edges of the rectangle p's two keys span, where the straight line may
// cross a region in which the fixed points the iteration reaches end. For
// each order of the keys (or --first K alone): the corner, the anchor with
// only the first key at p's value, solved plainly from zero (whether the
// corner is hard itself); leg 1, the corner from the anchor's solution;
// leg 2, p from the corner's fixed point: leg 1's, and when that fails to
// lead to p the plain solve's if it is another one. Each leg by the
// continuation alone or, with `robust1` / `robust2`, by the whole robust
// route; every result judged by its own calibration's fixed-point check.
void edges(unsigned seed, int index, int first, bool robust1, bool robust2)
{
    const Calibration c = Neighbourhood(seed, index + 1).back();
    const ParameterSet p = with(c);
    const ParameterSet anchor = AnchorOf(p);
    std::printf("# edges seed %u index %d: %s, leg 1 by %s, leg 2 by %s, %d threads\n", seed, index,
                Describe(c).c_str(), robust1 ? "the robust route" : "continuation",
                robust2 ? "the robust route" : "continuation", omp_get_max_threads());
    const Run a = solve(anchor, Strategy::Robust);
    std::printf("  the anchor: %s, %d passes, %.1f s\n", a.converged ? "fixed point" : "not converged", a.passes,
                a.seconds);
    if (!a.converged) return;
    for (int k = 0; k < 2; ++k) {
        if (first >= 0 && k != first) continue;
        const auto t0 = std::chrono::steady_clock::now();
        ParameterSet corner = anchor;
        SetScalar(corner, c.moves[static_cast<size_t>(k)].first, c.moves[static_cast<size_t>(k)].second);
        const std::string moved = DescribeMove(anchor, corner);
        const Run zero = solve(corner, Strategy::Plain);
        const bool zero_fixed = zero.converged && fixed_point(corner, *zero.s);
        std::printf("  corner %s from zero: %s, %d passes, %.1f s\n", moved.c_str(),
                    zero_fixed ? "fixed point" : zero.converged ? "converged, no fixed point" : "not converged",
                    zero.passes, zero.seconds);
        const Run one = leg(anchor, *a.s, corner, robust1);
        const bool one_fixed = one.converged && fixed_point(corner, *one.s);
        std::printf("  leg 1, the anchor to the corner: %s, %d passes, %.1f s\n",
                    one_fixed ? "fixed point (checked again)" : "not reached", one.passes, one.seconds);
        print_route(one.s->report);
        int passes = a.passes + zero.passes + one.passes;
        std::vector<std::pair<const char*, const Solution*>> starts;
        if (one_fixed) starts.emplace_back("leg 1's", one.s.get());
        if (zero_fixed && !(one_fixed && same_bits(*one.s, *zero.s)))
            starts.emplace_back("the plain solve's", zero.s.get());
        bool reached = false;
        std::string how = "no corner";
        for (const auto& [name, from] : starts) {
            const Run two = leg(corner, *from, p, robust2);
            int check = 0;
            reached = two.converged && fixed_point(p, *two.s, &check);
            passes += two.passes;
            how = std::string("from ") + name;
            std::printf("  leg 2, the corner (%s fixed point) to p: %s, %d passes, %.1f s\n", name,
                        reached ? "FIXED POINT of p" : "not reached", two.passes, two.seconds);
            if (reached) {
                std::printf("    checked again in %d passes\n", check);
                print_moments(*two.s);
            }
            print_route(two.s->report);
            std::fflush(stdout);
            if (reached) break;
        }
        std::printf("E seed %u index %d first %s: corner from zero %s, leg 1 %s, p %s (%s); %d passes with the "
                    "anchor's, %.1f s after it\n",
                    seed, index, c.moves[static_cast<size_t>(k)].first.c_str(), zero_fixed ? "yes" : "no",
                    one_fixed ? "yes" : "no", reached ? "FIXED POINT" : "not reached", how.c_str(), passes,
                    seconds_since(t0));
        std::fflush(stdout);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s neighbourhood|beta|hard|coarse|trajectories|diagnose|shrinking|path|edges|average [--seed S] [--count K] [--index I]\n", argv[0]);
        return 2;
    }
    unsigned seed = 2;
    std::vector<std::string> sets;
    int count = 16, index = -1, schedule = -1, budget = 8002, steps = 2, first = -1;
    bool robust1 = false, robust2 = false;
    double K = 200;
    std::vector<int> sources, widths, every;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--index") == 0) index = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--schedule") == 0) schedule = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--set") == 0) sets.push_back(argv[i + 1]);
        if (std::strcmp(argv[i], "--steps") == 0) steps = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--K") == 0) K = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--budget") == 0) budget = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--source") == 0) sources.push_back(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--first") == 0) first = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--leg1") == 0) robust1 = std::strcmp(argv[i + 1], "robust") == 0;
        if (std::strcmp(argv[i], "--leg2") == 0) robust2 = std::strcmp(argv[i + 1], "robust") == 0;
        if (std::strcmp(argv[i], "--window") == 0) widths.push_back(std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--every") == 0) every.push_back(std::atoi(argv[i + 1]));
    }
    const std::string mode = argv[1];
    if (mode == "neighbourhood")
        neighbourhood(seed, count, index);
    else if (mode == "beta")
        beta_sweep(index);
    else if (mode == "hard")
        hard(index);
    else if (mode == "trajectories")
        trajectories(seed, index);
    else if (mode == "diagnose")
        diagnose(seed, index, schedule, sets);
    else if (mode == "shrinking")
        shrinking(seed, index, sources.empty() ? std::vector<int>{-1, 5} : sources, K, budget);
    else if (mode == "average" && every.empty())
        average(seed, index, sources.empty() ? std::vector<int>{-1, 5} : sources,
                widths.empty() ? std::vector<int>{300, 600, 1200} : widths);
    else if (mode == "average")
        restarting(seed, index, sources.empty() ? std::vector<int>{-1, 5} : sources, every, budget);
    else if (mode == "path")
        path(seed, index, steps);
    else if (mode == "edges")
        edges(seed, index, first, robust1, robust2);
    else if (mode == "coarse")
        coarse(seed, count);
    else
        return 2;
    return 0;
}
