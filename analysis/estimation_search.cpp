/*
 * Runs an estimation: searches from several starts, then difference points and profiles around the
 * best result, then the final estimate. RunEstimation drives the stages in that order, since the
 * later ones need the best search's values. Search hands NLopt a callback, while EvaluatePoints
 * walks a fixed list; both go through evaluate_once, which asks the trail cache before it solves.
 * Each stage reads the trail folder anew, so points written by an earlier stage can be reused by a
 * later one. An interruption travels up as an outcome, with the evaluations done so far left in
 * the result.
 */
#include "analysis/estimation_search.h"

#include <nlopt.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "analysis/analysis_output.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "solver/simulate.h"
#include "solver/solve.h"
#include "solver/strategies/strategy.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void print_line(const EstimationProblem& problem, const Evaluation& e, int number, bool cached)
{
    if (e.start > 0)
        console::print("search %d, evaluation %d:", e.start, number);
    else
        console::print("%s point %d:", e.purpose.c_str(), number);
    for (size_t k = 0; k < problem.keys.size(); ++k)
        console::print("%s %s = %.8g", k ? "," : "", problem.keys[k].c_str(), e.values[k]);
    if (e.converged)
        console::print("; objective %.6g", e.objective);
    else
        console::print("; no moments (%s)%s", e.failure.c_str(), e.start > 0 ? "" : "");
    if (!e.converged && e.start > 0) console::print(", penalty %.6g", e.objective);
    if (cached)
        console::print(" [from the trail]\n");
    else
        console::print(" [%.2f s]\n", e.seconds);
    console::flush();
}

// One evaluation as EvaluatePoints and Search take it: from the trail when
// it holds these values, else solved and written to the file.
EstimationOutcome evaluate_once(const EstimationProblem& problem, const ParmView& base, const TrailCache& cache,
                                TrailFile& file, const std::vector<double>& values, Evaluation& e, bool& cached)
{
    // A copy from the trail also overwrites purpose and start with those of the run that stored
    // it, so the caller's labels are saved here and put back below. The append is left to the
    // callers, since a search must first set the penalty.
    const std::string purpose = e.purpose;
    const int start = e.start;
    const Evaluation* earlier = cache.find(values);
    cached = earlier != nullptr;
    if (cached) {
        e = *earlier;
    } else if (Evaluate(problem, base, values, e) == EstimationOutcome::Interrupted) {
        return EstimationOutcome::Interrupted;
    }
    e.purpose = purpose;
    e.start = start;
    return EstimationOutcome::Done;
}

// What the callback needs across calls, passed through NLopt as a void pointer. It lives on
// Search's stack and points to Search's arguments, so it serves one nlopt_optimize run. The two
// flags carry out of the C library what cannot be thrown through it.
struct SearchState {
    const EstimationProblem* problem;
    const ParmView* base;
    const EvaluationSettings* settings;
    TrailCache cache;
    TrailFile file;
    SearchResult* result;
    nlopt_opt opt = nullptr;
    double largest = 0;  // the largest objective of an evaluation with moments
    bool interrupted = false, out_of_memory = false;
};

// NLopt calls this for each point it tries. Exceptions must not unwind through the C library, so
// lack of memory becomes a flag and a forced stop, and Search throws again once NLopt has
// returned. The gradient argument stays unused because the algorithms are derivative-free.
double search_objective(unsigned n, const double* x, double*, void* data) noexcept
{
    SearchState& s = *static_cast<SearchState*>(data);
    try {
        Evaluation e;
        e.purpose = "search";
        e.start = s.result->start;
        bool cached = false;
        if (evaluate_once(*s.problem, *s.base, s.cache, s.file, std::vector<double>(x, x + n), e, cached) ==
            EstimationOutcome::Interrupted) {
            // Leaving before the append keeps an unfinished evaluation out of both the file and
            // the trail. The NaN is no result: Search sees the flag and returns without a verdict.
            s.interrupted = true;
            nlopt_force_stop(s.opt);
            return kNaN;
        }
        // The penalty follows from the search's own history, so a resumed
        // search repeats its steps exactly.
        if (e.converged) {
            // Computed again even for a cached point, because the stored objective may belong to
            // other targets or weights: the trail's header names keys and moments but not those.
            e.objective = Objective(*s.problem, e.moments);
            s.largest = std::max(s.largest, e.objective);
        } else {
            // With 3 as the largest objective so far the penalty is 6; with 0.2 it is the floor,
            // max(1, 0.4) = 1, as it is before any evaluation has given moments.
            e.objective = std::max(kFailedObjectiveFloor, 2 * s.largest);
        }
        // Written after the objective is set, so the file holds the number the optimiser was
        // given. A cached point is already in the folder and is not written twice.
        if (!cached) s.file.append(e);
        s.result->trail.push_back(e);
        if (s.settings->display) print_line(*s.problem, e, static_cast<int>(s.result->trail.size()), cached);
        return e.objective;
    } catch (const std::bad_alloc&) {
        s.out_of_memory = true;
        nlopt_force_stop(s.opt);
        return kNaN;
    }
}

nlopt_algorithm algorithm_of(Optimizer o)
{
    switch (o) {
    case Optimizer::Sbplx: return NLOPT_LN_SBPLX;
    case Optimizer::NelderMead: return NLOPT_LN_NELDERMEAD;
    case Optimizer::Cobyla: return NLOPT_LN_COBYLA;
    case Optimizer::Bobyqa: break;
    }
    return NLOPT_LN_BOBYQA;
}

// The optimiser's verdict in words.
std::string verdict(nlopt_result r, int max_evaluations, bool& converged)
{
    // NLopt also returns a positive code for the evaluation and time limits, so the sign of r
    // would not do: the accepted codes are named one by one.
    converged = r == NLOPT_SUCCESS || r == NLOPT_STOPVAL_REACHED || r == NLOPT_FTOL_REACHED || r == NLOPT_XTOL_REACHED;
    switch (r) {
    case NLOPT_SUCCESS: return "converged";
    case NLOPT_STOPVAL_REACHED: return "converged: the objective reached its stopping value";
    case NLOPT_FTOL_REACHED: return "converged: the objective changed by less than its tolerance";
    case NLOPT_XTOL_REACHED: return "converged: the parameters moved by less than their tolerance";
    case NLOPT_MAXEVAL_REACHED:
        return "not converged: stopped at MaxEvaluations = " + std::to_string(max_evaluations);
    case NLOPT_MAXTIME_REACHED: return "not converged: out of time";
    case NLOPT_ROUNDOFF_LIMITED: return "not converged: the steps were limited by rounding";
    case NLOPT_OUT_OF_MEMORY: return "not converged: out of memory";
    case NLOPT_INVALID_ARGS: return "not converged: the optimiser refused its arguments";
    case NLOPT_FORCED_STOP: return "not converged: stopped";
    default: return "not converged: the optimiser failed";
    }
}

using Optimiser = std::unique_ptr<nlopt_opt_s, decltype(&nlopt_destroy)>;

}  // namespace

// The result fields are reset first, so an early return leaves NaN moments and converged false. A
// failure to solve or to find moments comes back as Done with a reason in e.failure, a result to
// record, while after Interrupted the callers drop e.
EstimationOutcome Evaluate(const EstimationProblem& problem, const ParmView& base, const std::vector<double>& values,
                           Evaluation& e)
{
    e.values = values;
    e.moments.fill(kNaN);
    e.edge_mass.fill(kNaN);
    e.objective = kNaN;
    e.converged = false;
    e.route.clear();
    e.failure.clear();
    e.seconds = 0;
    if (interrupt::pending()) return EstimationOutcome::Interrupted;
    const auto begin = std::chrono::steady_clock::now();
    const ParmView view = ViewWithValues(base, problem, values);
    auto solution = std::make_unique<Solution>();
    std::string failure;
    StrategyOptions options;
    options.strategy = problem.strategy;
    const SolveOutcome outcome = SolveWithStrategy(view, problem.device, 0, options, *solution, failure);
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    e.seconds = elapsed();
    switch (outcome) {
    case SolveOutcome::Interrupted: return EstimationOutcome::Interrupted;
    case SolveOutcome::ReadFailed: e.failure = "the parameters could not be read"; return EstimationOutcome::Done;
    case SolveOutcome::GuessRefused:
    case SolveOutcome::SolveFailed:
        e.failure = failure.empty() ? "the solve failed" : failure;
        return EstimationOutcome::Done;
    case SolveOutcome::Solved: break;
    }
    e.route = RouteSteps(solution->report);
    // A Solved outcome may still lack convergence, so this is checked apart. The route is stored
    // before it, so the trail shows the steps tried; the count in the message is that of the first
    // step alone.
    if (!ResultConverged(*solution)) {
        const int plain = solution->report.route.front().iterations;
        e.failure = "not converged after " + std::to_string(plain) + " iterations";
        return EstimationOutcome::Done;
    }
    Moments mom;
    const Refusal why = ComputeMoments(solution->parms, ViewOfSolution(*solution), mom);
    e.seconds = elapsed();
    // Tested before the general refusal: recorded as a failure, an interrupted evaluation would go
    // to the trail, and a resumed run would take it from there instead of solving it.
    if (why.mnemonic == "Interrupted") return EstimationOutcome::Interrupted;
    if (why) {
        e.failure = why.message;
        return EstimationOutcome::Done;
    }
    e.moments = mom.value;
    e.edge_mass = mom.edge_mass;
    e.objective = Objective(problem, e.moments);
    if (std::isnan(e.objective)) {
        e.failure = "a targeted moment is not a number";
        return EstimationOutcome::Done;
    }
    e.converged = true;
    return EstimationOutcome::Done;
}

EstimationOutcome EvaluatePoints(const EstimationProblem& problem, const ParmView& base,
                                 const std::vector<std::vector<double>>& points, const std::string& purpose,
                                 const std::string& tag, const EvaluationSettings& settings,
                                 std::vector<Evaluation>& out, Refusal& why)
{
    out.clear();
    TrailCache cache;
    TrailFile file;
    // ReadTrails comes before open, because open appends to an existing file without looking at
    // its header; files with other columns are thus refused before anything is written. Without a
    // folder the cache stays empty and append does nothing.
    if (!settings.folder.empty() &&
        (ReadTrails(settings.folder, problem, cache, why) || file.open(settings.folder, tag, problem, why)))
        return EstimationOutcome::Refused;
    for (const std::vector<double>& x : points) {
        Evaluation e;
        e.purpose = purpose;
        bool cached = false;
        if (evaluate_once(problem, base, cache, file, x, e, cached) == EstimationOutcome::Interrupted)
            return EstimationOutcome::Interrupted;
        if (!cached) file.append(e);
        out.push_back(e);
        if (settings.display) print_line(problem, e, static_cast<int>(out.size()), cached);
    }
    return EstimationOutcome::Done;
}

EstimationOutcome Search(const EstimationProblem& problem, const ParmView& base, const std::vector<double>& start,
                         int start_index, const EvaluationSettings& settings, SearchResult& result,
                         Refusal& why)
{
    result = SearchResult();
    result.start = start_index;
    SearchState state{&problem, &base, &settings, {}, {}, &result};
    if (!settings.folder.empty() &&
        (ReadTrails(settings.folder, problem, state.cache, why) ||
         state.file.open(settings.folder, "search_" + std::to_string(start_index), problem, why)))
        return EstimationOutcome::Refused;

    const unsigned n = static_cast<unsigned>(problem.keys.size());
    const Optimiser opt(nlopt_create(algorithm_of(problem.optimizer), n), &nlopt_destroy);
    if (!opt) throw std::bad_alloc();
    state.opt = opt.get();
    std::vector<double> step(n), xtol(n);
    for (unsigned k = 0; k < n; ++k) {
        // With bounds 0.9 and 1.0 the width is 0.1, so the first step is 0.01 and the tolerance
        // 1e-7. Keys of different scales are thus treated alike.
        const double width = problem.upper[k] - problem.lower[k];
        step[k] = kInitialStep * width;
        xtol[k] = kParameterTolerance * width;
    }
    nlopt_set_lower_bounds(opt.get(), problem.lower.data());
    nlopt_set_upper_bounds(opt.get(), problem.upper.data());
    nlopt_set_min_objective(opt.get(), search_objective, &state);
    nlopt_set_initial_step(opt.get(), step.data());
    nlopt_set_xtol_abs(opt.get(), xtol.data());
    nlopt_set_ftol_abs(opt.get(), kObjectiveTolerance);
    // Cached points count towards this limit too, since NLopt calls the objective for each of
    // them; a resumed search thus stops where an unbroken one would.
    nlopt_set_maxeval(opt.get(), problem.max_evaluations);

    std::vector<double> x = start;
    double value = kNaN;
    const nlopt_result r = nlopt_optimize(opt.get(), x.data(), &value);
    // The flags are read before r, which would show both cases merely as a forced stop.
    if (state.out_of_memory) throw std::bad_alloc();
    result.evaluations = static_cast<int>(result.trail.size());
    if (state.interrupted) return EstimationOutcome::Interrupted;
    // The best evaluation of the trail: the optimiser's answer, found again
    // for its moments.
    const Evaluation* best = nullptr;
    // Failed evaluations are skipped, so a penalty can never be the answer; the strict comparison
    // keeps the first of equal objectives.
    for (const Evaluation& e : result.trail)
        if (e.converged && (!best || e.objective < best->objective)) best = &e;
    // The start stands in as the values, so that the Jacobian points can still be built around it;
    // the NaN objective never wins in BestSearch.
    if (!best) {
        result.values = start;
        result.objective = kNaN;
        result.converged = false;
        result.message = "not converged: no evaluation gave moments";
        return EstimationOutcome::Done;
    }
    result.values = best->values;
    result.objective = best->objective;
    result.message = verdict(r, problem.max_evaluations, result.converged);
    return EstimationOutcome::Done;
}

std::vector<Evaluation> AllEvaluations(const EstimationResult& result)
{
    std::vector<Evaluation> all;
    for (const SearchResult& s : result.searches) all.insert(all.end(), s.trail.begin(), s.trail.end());
    all.insert(all.end(), result.jacobian.begin(), result.jacobian.end());
    for (const std::vector<Evaluation>& p : result.profiles) all.insert(all.end(), p.begin(), p.end());
    return all;
}

EstimationOutcome RunEstimation(const EstimationProblem& problem, const ParmView& base,
                                const EvaluationSettings& settings, EstimationResult& result, Refusal& why)
{
    result = EstimationResult();
    const std::vector<std::vector<double>> starts = StartDesign(problem, problem.starts, problem.seed);
    for (size_t s = 0; s < starts.size(); ++s) {
        // Added before the search runs, so that an interrupted one leaves its partial trail in
        // `result`, where AllEvaluations finds it. Search numbers begin at 1 because 0 marks
        // evaluations outside a search.
        result.searches.emplace_back();
        const EstimationOutcome o =
            Search(problem, base, starts[s], static_cast<int>(s) + 1, settings, result.searches.back(), why);
        if (o != EstimationOutcome::Done) return o;
    }
    const SearchResult& best = result.searches[BestSearch(result.searches)];
    std::vector<double> steps;
    EstimationOutcome o = EvaluatePoints(problem, base, JacobianPoints(problem, best.values, steps), "jacobian",
                                         "jacobian", settings, result.jacobian, why);
    if (o != EstimationOutcome::Done) return o;
    // Profiles are added in the order of problem.profile; after an interruption the last one may
    // be partial.
    for (size_t key : problem.profile) {
        result.profiles.emplace_back();
        o = EvaluatePoints(problem, base, ProfilePoints(problem, best.values, key, problem.profile_points), "profile",
                           "profile_" + problem.keys[key], settings, result.profiles.back(), why);
        if (o != EstimationOutcome::Done) return o;
    }
    result.estimate = FinishEstimate(problem, best, result.jacobian);
    return EstimationOutcome::Done;
}

std::string KeepTrail(const EstimationProblem& problem, const std::vector<Evaluation>& evaluations)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) return "";
    // A new folder: the clock names it, a counter steps past one that exists.
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path folder =
            temp / ("liquidity_estimation_" + std::to_string(stamp) + "_" + std::to_string(attempt));
        // create_directory gives false without an error when the folder exists, and the next
        // number is tried; a real error ends the attempts.
        if (!fs::create_directory(folder, error)) {
            if (error) return "";
            continue;
        }
        TrailFile file;
        Refusal why;
        // The tag makes the file trail_interrupted.csv, whose prefix and extension ReadTrails
        // looks for, so this folder can be resumed like any other.
        if (file.open(folder.string(), "interrupted", problem, why)) return "";
        for (const Evaluation& e : evaluations) file.append(e);
        return folder.string();
    }
    return "";
}

Refusal InterruptedEstimation(const EstimationProblem& problem, const std::vector<Evaluation>& done,
                              const std::string& folder, const char* resume)
{
    // KeepTrail runs only without a folder, since with one the evaluations are already in its
    // files. The counts below include cached points: with 12 done the message says evaluation 13.
    const std::string kept = folder.empty() ? KeepTrail(problem, done) : folder;
    return {"Interrupted", "Interrupted by the user at evaluation " + std::to_string(done.size() + 1) + "; the " +
                               std::to_string(done.size()) + " evaluations done are kept in the trail " +
                               (kept.empty() ? "(which could not be written)" : "folder " + kept) + ", which " +
                               resume + " resumes."};
}
