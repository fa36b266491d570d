/*
 * Exposes a model estimation to Python through nanobind, turning request dicts into C++ problems
 * and C++ results back into dicts and lists. One call, estimate_run, does the whole job on the
 * calling thread. The same work can also be split: estimate_check returns the starts,
 * estimate_search runs one of them, estimate_around picks the best search and lists the points
 * still needed, estimate_points evaluates points, and estimate_finish assembles the result. No
 * problem or result is kept here between calls, so each step rebuilds the problem from the fields
 * and request, and the caller must pass the same ones throughout. Refusals and interrupts come
 * back as identifier and message strings, both empty on success.
 */
#include "python/extension/estimation_binding.h"

#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>
#include <nanobind/stl/vector.h>

#include <string>
#include <tuple>
#include <vector>

#include "analysis/estimation.h"
#include "analysis/estimation_report.h"
#include "analysis/estimation_search.h"
#include "platform/interrupt.h"
#include "python/extension/console_python.h"
#include "python/extension/fields.h"
#include "python/extension/interrupt_python.h"

namespace nb = nanobind;

namespace binding {
namespace {

const std::string kModule = "estimateLiquidityModel";

using Points = std::vector<std::vector<double>>;
// (identifier, message): empty when the call went through.
using Status = std::pair<std::string, std::string>;

// Joins the module name, a colon and the mnemonic, so a mnemonic "badStart" would give
// "estimateLiquidityModel:badStart". The prefix keeps the identifier from ever being empty, which
// is why callers can test for a refusal by looking at the first string alone.
Status status(const Refusal& r) { return {kModule + ":" + r.mnemonic, r.message}; }

// Both failures surface as C++ exceptions that nanobind turns into Python ones: a key that is
// absent from the dict, and a value that does not convert to T. Neither goes through the Status
// strings.
template <class T>
T get(const nb::dict& d, const char* key)
{
    return nb::cast<T>(d[key]);
}

// Copies the request without judging its values; that is left to PrepareEstimation, called by
// prepare. Each key read here has to be in the dict, including the optional ones.
EstimationRequest request_of(const nb::dict& d)
{
    EstimationRequest r;
    r.keys = get<std::vector<std::string>>(d, "keys");
    r.lower = get<std::vector<double>>(d, "lower");
    r.upper = get<std::vector<double>>(d, "upper");
    r.start = get<std::vector<double>>(d, "start");
    r.target_names = get<std::vector<std::string>>(d, "target_names");
    r.targets = get<std::vector<double>>(d, "targets");
    r.weight_names = get<std::vector<std::string>>(d, "weight_names");
    r.weights = get<std::vector<double>>(d, "weights");
    // An optional entry is marked by None, not by leaving the key out, since looking up an absent
    // key raises. The flag records whether a value was given, and the value is converted only
    // then, because None does not cast to a vector or a double.
    r.has_data_cov = !d["data_cov"].is_none();
    if (r.has_data_cov) r.data_cov = get<std::vector<double>>(d, "data_cov");
    r.has_observations = !d["n_obs"].is_none();
    if (r.has_observations) r.observations = get<double>(d, "n_obs");
    // Counts, the device and the seed are read as doubles, like the other numbers, so a Python int
    // and a float are both accepted at this point.
    r.max_evaluations = get<double>(d, "max_evaluations");
    r.optimizer = get<std::string>(d, "optimizer");
    r.strategy = get<std::string>(d, "strategy");
    r.device = get<double>(d, "device");
    r.starts = get<double>(d, "starts");
    r.seed = get<double>(d, "seed");
    r.profile = get<std::vector<std::string>>(d, "profile");
    r.profile_points = get<double>(d, "profile_points");
    return r;
}

// The checked problem of a call, or the refusal.
Status prepare(const Fields& fields, const nb::dict& request, EstimationProblem& problem)
{
    // PrepareEstimation returns true when it refuses, and `why` is read only in that case. The
    // empty Status at the end is the success value that callers test for.
    Refusal why;
    if (PrepareEstimation(request_of(request), view_of(fields), problem, why))
        return status(why);
    return {};
}

// The keys written here are the ones evaluation_of reads, so a change to one needs the same change
// in the other. The moments and edge masses are copied into vectors so that they reach Python as
// plain lists.
nb::dict evaluation_dict(const Evaluation& e)
{
    nb::dict d;
    d["purpose"] = e.purpose;
    d["start"] = e.start;
    d["values"] = e.values;
    d["moments"] = std::vector<double>(e.moments.begin(), e.moments.end());
    d["edge_mass"] = std::vector<double>(e.edge_mass.begin(), e.edge_mass.end());
    d["objective"] = e.objective;
    d["converged"] = e.converged;
    d["route"] = e.route;
    d["failure"] = e.failure;
    d["seconds"] = e.seconds;
    return d;
}

// Inverse of evaluation_dict, used when evaluations made in earlier calls are handed back. All the
// keys must be present, even those whose value is empty.
Evaluation evaluation_of(const nb::handle h)
{
    const nb::dict d = nb::cast<nb::dict>(h);
    Evaluation e;
    e.purpose = get<std::string>(d, "purpose");
    e.start = get<int>(d, "start");
    e.values = get<std::vector<double>>(d, "values");
    const std::vector<double> moments = get<std::vector<double>>(d, "moments");
    // The destination's size is not set by the input, so the copy stops at the shorter of the two.
    // With three numbers in the list and a longer destination, elements 0 to 2 are filled and the
    // others keep the value Evaluation gave them; surplus numbers are ignored.
    for (size_t i = 0; i < e.moments.size() && i < moments.size(); ++i) e.moments[i] = moments[i];
    const std::vector<double> edge_mass = get<std::vector<double>>(d, "edge_mass");
    for (size_t i = 0; i < e.edge_mass.size() && i < edge_mass.size(); ++i) e.edge_mass[i] = edge_mass[i];
    e.objective = get<double>(d, "objective");
    e.converged = get<bool>(d, "converged");
    e.route = get<std::string>(d, "route");
    e.failure = get<std::string>(d, "failure");
    e.seconds = get<double>(d, "seconds");
    return e;
}

nb::list evaluations_list(const std::vector<Evaluation>& v)
{
    nb::list l;
    for (const Evaluation& e : v) l.append(evaluation_dict(e));
    return l;
}

// Keeps the list's order, which matters where evaluations are matched to something else by
// position.
std::vector<Evaluation> evaluations_of(const nb::list& l)
{
    std::vector<Evaluation> v;
    for (nb::handle h : l) v.push_back(evaluation_of(h));
    return v;
}

// Carries the complete trail along with the optimum, because the final result collects the
// evaluations of all searches from it. search_of reads the same keys.
nb::dict search_dict(const SearchResult& s)
{
    nb::dict d;
    d["values"] = s.values;
    d["objective"] = s.objective;
    d["converged"] = s.converged;
    d["message"] = s.message;
    d["evaluations"] = s.evaluations;
    d["start"] = s.start;
    d["trail"] = evaluations_list(s.trail);
    return d;
}

// Rebuilds a search from the dict that search_dict made, trail included, so a search run in one
// call can be used by around and finish in another.
SearchResult search_of(const nb::handle h)
{
    const nb::dict d = nb::cast<nb::dict>(h);
    SearchResult s;
    s.values = get<std::vector<double>>(d, "values");
    s.objective = get<double>(d, "objective");
    s.converged = get<bool>(d, "converged");
    s.message = get<std::string>(d, "message");
    s.evaluations = get<int>(d, "evaluations");
    s.start = get<int>(d, "start");
    s.trail = evaluations_of(nb::cast<nb::list>(d["trail"]));
    return s;
}

// Pairs names and values by position. `values` must be at least as long as `names`, since only the
// length of `names` bounds the loop; a repeated name would keep its last value.
nb::dict named(const std::vector<std::string>& names, const std::vector<double>& values)
{
    nb::dict d;
    for (size_t i = 0; i < names.size(); ++i) d[names[i].c_str()] = values[i];
    return d;
}

// The estimate as the package's Estimate takes it: the fields of
// estimateLiquidityModel's structure, matrices column-major.
nb::dict result_dict(const EstimationProblem& problem, const EstimationResult& result)
{
    const Estimate& e = result.estimate;
    nb::dict d;
    d["values"] = named(problem.keys, e.search.values);
    d["moments"] = named(std::vector<std::string>(kMomentNames.begin(), kMomentNames.end()),
                         std::vector<double>(e.moments.begin(), e.moments.end()));
    d["objective"] = e.search.objective;
    d["converged"] = e.search.converged;
    d["message"] = e.search.message;
    d["evaluations"] = e.search.evaluations;
    d["keys"] = problem.keys;
    // problem.moments holds indices into kMomentNames. "moments" above lists every moment by name,
    // while "moment_names" lists just the ones this problem selects, in the problem's order.
    std::vector<std::string> names;
    for (int i : problem.moments) names.emplace_back(kMomentNames[static_cast<size_t>(i)]);
    d["moment_names"] = names;
    d["jacobian"] = e.jacobian;
    d["jacobian_step"] = e.steps;
    d["elasticities"] = e.elasticities;
    // An empty vector means there is nothing to report and becomes None. Testing first also
    // matters for `named`, which would otherwise index an empty vector. Both branches are wrapped
    // as nb::object so the conditional has a single type.
    d["se"] = e.se.empty() ? nb::object(nb::none()) : nb::object(named(problem.keys, e.se));
    d["covariance"] = e.covariance.empty() ? nb::object(nb::none()) : nb::cast(e.covariance);
    d["se_note"] = e.se_note;
    d["trail"] = evaluations_list(AllEvaluations(result));
    // Two indirections meet here: problem.profile[j] is an index into problem.keys, while
    // result.profiles is indexed by j itself. If problem.profile is {2}, the dict has one entry,
    // named keys[2], holding result.profiles[0]. The profiles must therefore be stored in the
    // order of problem.profile.
    nb::dict profile;
    for (size_t j = 0; j < problem.profile.size(); ++j)
        profile[problem.keys[problem.profile[j]].c_str()] = evaluations_list(result.profiles[j]);
    d["profile"] = profile;
    // One objective per search, in the order of result.searches, so a reader can compare where the
    // different starts ended.
    std::vector<double> objectives;
    for (const SearchResult& s : result.searches) objectives.push_back(s.objective);
    d["start_objectives"] = objectives;
    d["table"] = EstimateTable(problem, e) + "\n" + JacobianTable(problem, e);
    return d;
}

// Shared ending of the interrupted calls: `done` is what had been evaluated so far, and the
// refusal that InterruptedEstimation returns is turned into the usual identifier and message.
Status interrupted(const EstimationProblem& problem, const std::vector<Evaluation>& done, const std::string& folder)
{
    interrupt::clear();
    return status(InterruptedEstimation(problem, done, folder, "folder="));
}

// (identifier, message, result): the whole estimation on this thread. On
// an interrupt the result holds the trail of what was done.
std::tuple<std::string, std::string, nb::dict> run(const Fields& fields, const nb::dict& request,
                                                   const std::string& folder, bool display, nb::handle stream,
                                                   bool signals, int threads)
{
    // The problem is checked before any stream, thread or lock setting is touched, so a refused
    // request returns at once with an empty dict.
    EstimationProblem problem;
    const Status refused = prepare(fields, request, problem);
    if (!refused.first.empty()) return {refused.first, refused.second, {}};
    const ParmView base = view_of(fields);
    EstimationResult result;
    Refusal why;
    EstimationOutcome outcome;
    {
        // The order of these objects matters. The stream wrapper is built while the GIL is still
        // held, and the GIL is then released so other Python threads can run during the long
        // computation. Destruction goes in reverse, so the GIL is taken back before the wrapper is
        // destroyed, and the signal and thread settings end first. Nothing inside the block after
        // the release may touch Python objects directly.
        const console::PythonStream lines(stream.ptr());
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(signals);
        const ThreadCount count(threads);
        outcome = RunEstimation(problem, base, {folder, display}, result, why);
    }
    // The GIL is held again from here on, which building the dicts below requires.
    switch (outcome) {
    case EstimationOutcome::Refused: return {status(why).first, why.message, {}};
    case EstimationOutcome::Interrupted: {
        // Evaluations from all stages reached so far are gathered once, then used both for the
        // interrupt message and for the partial trail given to the caller.
        const std::vector<Evaluation> done = AllEvaluations(result);
        const Status s = interrupted(problem, done, folder);
        nb::dict partial;
        partial["trail"] = evaluations_list(done);
        return {s.first, s.second, partial};
    }
    case EstimationOutcome::Done: break;
    }
    return {"", "", result_dict(problem, result)};
}

// (identifier, message, starts): the checks, and the starts of the searches.
std::tuple<std::string, std::string, Points> check(const Fields& fields, const nb::dict& request)
{
    EstimationProblem problem;
    const Status refused = prepare(fields, request, problem);
    if (!refused.first.empty()) return {refused.first, refused.second, {}};
    // Uses the number of starts and the seed from the checked problem, not the raw request. Each
    // returned point can be passed as `start` to estimate_search.
    return {"", "", StartDesign(problem, problem.starts, problem.seed)};
}

// (identifier, message, search): one search on this thread (a worker's).
std::tuple<std::string, std::string, nb::dict> search(const Fields& fields, const nb::dict& request,
                                                      const std::vector<double>& start, int index,
                                                      const std::string& folder, nb::handle stream, int threads)
{
    EstimationProblem problem;
    const Status refused = prepare(fields, request, problem);
    if (!refused.first.empty()) return {refused.first, refused.second, {}};
    const ParmView base = view_of(fields);
    SearchResult result;
    Refusal why;
    EstimationOutcome outcome;
    {
        // Same scoping as in run: wrapper first, then the GIL release, undone in reverse order.
        const console::PythonStream lines(stream.ptr());
        nb::gil_scoped_release released;
        // Python runs its signal handlers only on the main thread, and this call is meant for a
        // worker, so signal checking is not requested. Display is likewise fixed to false in the
        // Search call.
        const interrupt::PythonSignals checks(false);
        const ThreadCount count(threads);
        outcome = Search(problem, base, start, index, {folder, false}, result, why);
    }
    if (outcome == EstimationOutcome::Refused) return {status(why).first, why.message, {}};
    if (outcome == EstimationOutcome::Interrupted) {
        // The partial trail goes into the interrupt report through `folder`; the returned dict
        // stays empty, unlike in run, which hands the trail back.
        const Status s = interrupted(problem, result.trail, folder);
        return {s.first, s.second, {}};
    }
    return {"", "", search_dict(result)};
}

// (identifier, message, evaluations): points on this thread (a worker's).
std::tuple<std::string, std::string, nb::list> points(const Fields& fields, const nb::dict& request,
                                                      const Points& at, const std::string& purpose,
                                                      const std::string& tag, const std::string& folder,
                                                      nb::handle stream, int threads)
{
    EstimationProblem problem;
    const Status refused = prepare(fields, request, problem);
    if (!refused.first.empty()) return {refused.first, refused.second, {}};
    const ParmView base = view_of(fields);
    // Filled by EvaluatePoints. After an interrupt it holds what was finished, which is passed to
    // the report, while the caller gets an empty list.
    std::vector<Evaluation> out;
    Refusal why;
    EstimationOutcome outcome;
    {
        const console::PythonStream lines(stream.ptr());
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(false);
        const ThreadCount count(threads);
        outcome = EvaluatePoints(problem, base, at, purpose, tag, {folder, false}, out, why);
    }
    if (outcome == EstimationOutcome::Refused) return {status(why).first, why.message, {}};
    if (outcome == EstimationOutcome::Interrupted) {
        const Status s = interrupted(problem, out, folder);
        return {s.first, s.second, {}};
    }
    return {"", "", evaluations_list(out)};
}

// (best search, Jacobian points, profile points per profiled key) around
// the best of `searches`, with the tags of their trail files.
std::tuple<size_t, Points, std::vector<std::pair<std::string, Points>>> around(const Fields& fields,
                                                                             const nb::dict& request,
                                                                             const nb::list& searches)
{
    EstimationProblem problem;
    prepare(fields, request, problem);
    // The searches come back as dicts from estimate_search and are rebuilt in list order, so the
    // returned `best` is also an index into the caller's list. The list must not be empty, as
    // s[best] is read next.
    std::vector<SearchResult> s;
    for (nb::handle h : searches) s.push_back(search_of(h));
    const size_t best = BestSearch(s);
    // JacobianPoints also fills in the steps, but only the points are returned; the steps in the
    // final result come from the estimate made in finish.
    std::vector<double> steps;
    Points jacobian = JacobianPoints(problem, s[best].values, steps);
    std::vector<std::pair<std::string, Points>> profiles;
    // `key` is an index into problem.keys. A profiled key named "beta" gives the tag
    // "profile_beta" with its points. The pairs follow the order of problem.profile, which is the
    // order finish expects the evaluated profiles in.
    for (size_t key : problem.profile)
        profiles.emplace_back("profile_" + problem.keys[key],
                              ProfilePoints(problem, s[best].values, key, problem.profile_points));
    return {best, jacobian, profiles};
}

// Last step of the split route. `profiles` is a list of evaluation lists, one per profiled key in
// the order around returned them, because result_dict matches them to keys by position.
nb::dict finish(const Fields& fields, const nb::dict& request, const nb::list& searches, const nb::list& jacobian,
                const nb::list& profiles)
{
    EstimationProblem problem;
    prepare(fields, request, problem);
    EstimationResult result;
    for (nb::handle h : searches) result.searches.push_back(search_of(h));
    result.jacobian = evaluations_of(jacobian);
    for (nb::handle h : profiles) result.profiles.push_back(evaluations_of(nb::cast<nb::list>(h)));
    // The best search is chosen again here instead of being passed in. The caller must give the
    // same searches as to estimate_around, otherwise the Jacobian evaluations could belong to
    // points around a different optimum.
    result.estimate = FinishEstimate(problem, result.searches[BestSearch(result.searches)], result.jacobian);
    return result_dict(problem, result);
}

}  // namespace

// Registers the six entry points on the module. The nb::arg names are the keywords Python callers
// may use, so renaming one changes the interface, and their order must follow the C++ parameters.
void BindEstimation(nb::module_& m)
{
    // The none() mark on `stream` lets the caller pass None; nanobind would otherwise reject it
    // for this argument before the function ran.
    m.def("estimate_run", &run, nb::arg("fields"), nb::arg("request"), nb::arg("folder"), nb::arg("display"),
          nb::arg("stream").none(), nb::arg("signals"), nb::arg("threads"));
    m.def("estimate_check", &check, nb::arg("fields"), nb::arg("request"));
    m.def("estimate_search", &search, nb::arg("fields"), nb::arg("request"), nb::arg("start"), nb::arg("index"),
          nb::arg("folder"), nb::arg("stream").none(), nb::arg("threads"));
    m.def("estimate_points", &points, nb::arg("fields"), nb::arg("request"), nb::arg("points"), nb::arg("purpose"),
          nb::arg("tag"), nb::arg("folder"), nb::arg("stream").none(), nb::arg("threads"));
    m.def("estimate_around", &around, nb::arg("fields"), nb::arg("request"), nb::arg("searches"));
    m.def("estimate_finish", &finish, nb::arg("fields"), nb::arg("request"), nb::arg("searches"),
          nb::arg("jacobian"), nb::arg("profiles"));
}

}  // namespace binding
