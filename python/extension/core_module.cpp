// The extension liquidity_vfi._core: the Python package's way into the one
// read and the one solve every entry runs, and into the host-neutral
// analyses of a solved model (policy, stationary distribution, paths,
// moments) that the analysis modules run. It knows no economics and raises
// nothing: the package turns its outcomes into the modules' errors and
// warnings. Each parameter field arrives as its name and either a contiguous
// float64 array or None for a value the reader cannot take (the package
// converts numbers, lists and arrays, as the MEX view takes double arrays).
#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>
#include <nanobind/stl/vector.h>
#include <omp.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/moments.h"
#include "analysis/stationary_distribution.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/parameter_table.h"
#include "model/solution_view.h"
#include "python/extension/console_python.h"
#include "platform/interrupt.h"
#include "python/extension/interrupt_python.h"
#include "solver/path_options.h"
#include "solver/simulate.h"
#include "solver/solve.h"
#include "solver/strategies/strategy.h"

namespace nb = nanobind;

namespace {

using Values = nb::ndarray<const double, nb::ndim<1>, nb::c_contig, nb::device::cpu>;
using Fields = std::vector<std::pair<std::string, std::optional<Values>>>;
using Column = nb::ndarray<nb::numpy, double, nb::ndim<1>>;

// The reader's view of the fields; it points into their arrays.
ParmView view_of(const Fields& fields)
{
    ParmView view;
    view.has_element = true;
    for (const auto& [name, values] : fields) {
        ParmField f;
        f.name = name;
        f.numeric = values.has_value();
        if (f.numeric) {
            f.count = values->shape(0);
            f.data = f.count > 0 ? values->data() : nullptr;
        }
        view.fields.push_back(std::move(f));
    }
    return view;
}

// A numpy column over `values`, which `owner` keeps alive: no copy.
Column column(const std::vector<double>& values, nb::handle owner)
{
    return Column(const_cast<double*>(values.data()), {values.size()}, owner);
}

// The convergence record with the fields and values of the module's info
// structure (1-based states and grid indices).
nb::dict info_dict(const ConvergenceInfo& info, const StrategyReport& report)
{
    nb::dict d;
    d["converged"] = info.converged && report.fixed_point;
    d["strategy"] = StrategyName(report.strategy);
    nb::list route;
    for (const RouteStep& s : report.route) {
        nb::dict step;
        step["purpose"] = s.purpose;
        step["moved"] = s.moved;
        step["start"] = s.start;
        step["iterations"] = s.iterations;
        step["converged"] = s.converged;
        step["seconds"] = s.seconds;
        route.append(step);
    }
    d["route"] = route;
    d["plain_converged"] = report.plain_converged;
    d["stop_reason"] = StopReasonName(info.stop);
    d["iterations"] = info.iterations;
    d["seconds"] = info.seconds;
    // One row per pass, in the order of the result's error fields.
    const size_t passes = info.error_history.size();
    auto* history = new std::vector<double>(passes * kQuantities);
    for (size_t t = 0; t < passes; ++t)
        for (size_t q = 0; q < kQuantities; ++q) (*history)[t * kQuantities + q] = info.error_history[t][q];
    const nb::capsule owner(history, [](void* p) noexcept { delete static_cast<std::vector<double>*>(p); });
    const size_t shape[] = {passes, static_cast<size_t>(kQuantities)};
    d["error_history"] = nb::ndarray<nb::numpy, double>(history->data(), 2, shape, owner);
    d["farthest"] = kQuantityNames[FarthestQuantity(info)];
    nb::dict largest;
    for (int q = 0; q < kQuantities; ++q) {
        const LargestChange& c = info.largest[static_cast<size_t>(q)];
        nb::dict l;
        l["change"] = c.change;
        l["tolerance"] = c.tolerance;
        l["state"] = c.state + 1;
        l["debt_index"] = c.ib + 1;
        l["mpr_index"] = c.impr + 1;
        l["tfp_index"] = c.iy + 1;
        l["debt"] = c.debt;
        l["mpr"] = c.mpr;
        l["tfp"] = c.tfp;
        l["above_tolerance"] = c.above_tolerance;
        largest[kQuantityNames[q]] = l;
    }
    d["largest_change"] = largest;
    nb::dict cycle;
    cycle["found"] = info.cycle.found;
    cycle["period"] = info.cycle.period;
    cycle["window"] = info.cycle.window;
    cycle["low"] = std::vector<double>(info.cycle.low.begin(), info.cycle.low.end());
    cycle["high"] = std::vector<double>(info.cycle.high.begin(), info.cycle.high.end());
    d["cycle"] = cycle;
    return d;
}

// What a solve hands back: the solution and its debt policy as doubles, as
// the MEX module returns it, and its convergence record. One heap record owns
// every array.
struct Packed {
    Solution solution;
    StrategyReport report;
    std::vector<double> idx_bchoice;
};

nb::dict pack(std::unique_ptr<Packed> owned)
{
    const nb::capsule owner(owned.get(), [](void* p) noexcept { delete static_cast<Packed*>(p); });
    const Packed* record = owned.release();
    const Solution& s = record->solution;
    const Parms& parms = s.parms;
    nb::dict out;
    out["iter"] = s.iter;
    out["err_qH_ND"] = s.err_qH_ND;
    out["err_qL_ND"] = s.err_qL_ND;
    out["err_qH_D"] = s.err_qH_D;
    out["err_qL_D"] = s.err_qL_D;
    out["err_defprob"] = s.err_defprob;
    out["err_CVD"] = s.err_CVD;
    out["err_CVND"] = s.err_CVND;
    const std::pair<const char*, const std::vector<double>*> columns[] = {
        {"CVD", &s.CVD},           {"CVND", &s.CVND},
        {"qH_ND", &s.qH_ND},       {"qL_ND", &s.qL_ND},
        {"qH_D", &s.qH_D},         {"qL_D", &s.qL_D},
        {"defprob", &s.defprob},   {"defthresh", &s.defthresh},
        {"idx_bchoice", &record->idx_bchoice},
        {"prob_y", &parms.P_y},    {"prob_mpr", &parms.P_mpr},
        {"prob_RN_y_mpr_ynext", &parms.Q_y_mpr_ynext},
        {"grid_y_nd", &parms.grid_y_nd}, {"grid_y_d", &parms.grid_y_d},
        {"grid_mpr", &parms.grid_mpr}};
    for (const auto& [name, values] : columns) out[name] = column(*values, owner);
    out["info"] = info_dict(s.info, record->report);
    return out;
}

// The OpenMP thread count of the calling thread for one solve; 0 keeps it.
class ThreadCount {
public:
    explicit ThreadCount(int threads) : saved_(omp_get_max_threads())
    {
        if (threads > 0) omp_set_num_threads(threads);
    }
    ~ThreadCount() { omp_set_num_threads(saved_); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int saved_;
};

// (identifier, message, result, warning): an empty identifier with the
// result's fields, or the module's identifier and message with an empty
// result; `warning` is the not-converged warning's text, or empty. The
// console lines go to `stream` (None: sys.stdout); `guess` is the initial
// guess's fields, if any; `signals`: whether this thread's solve stops at a
// Ctrl-C (Python's main thread); `strategy` a checked strategy name, and
// `start` the robust and fast strategies' start (parameters, solution).
std::tuple<std::string, std::string, nb::dict, std::string> solve(const Fields& fields, double device, double display,
                                                                  int threads, nb::handle stream,
                                                                  const std::optional<Fields>& guess, bool signals,
                                                                  const std::string& strategy,
                                                                  const std::optional<std::pair<Fields, Fields>>& start)
{
    auto record = std::make_unique<Packed>();
    std::string failure;
    SolveOutcome outcome;
    {
        const ParmView view = view_of(fields);
        ParmView guess_view, start_p, start_out;
        StrategyOptions options;
        StrategyOfName(strategy, options.strategy);
        options.initial_guess_name = "initial_guess";
        options.start_name = "start";
        if (guess) {
            guess_view = view_of(*guess);
            options.initial_guess = &guess_view;
        }
        if (start) {
            start_p = view_of(start->first);
            start_out = view_of(start->second);
            options.start_parameters = &start_p;
            options.start_solution = &start_out;
        }
        const console::PythonStream lines(stream.ptr());
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(signals);
        const ThreadCount count(threads);
        outcome = SolveWithStrategy(view, DeviceOrdinal(device), DisplayIntervalOf(display), options,
                                    record->solution, record->report, failure);
    }
    switch (outcome) {
    case SolveOutcome::ReadFailed: return {"runLiquidityVfi:ReadParms", "Error reading parameters.", {}, ""};
    case SolveOutcome::GuessRefused: return {"runLiquidityVfi:InitialGuess", failure, {}, ""};
    case SolveOutcome::StartRefused: return {"runLiquidityVfi:StartFrom", failure, {}, ""};
    case SolveOutcome::SolveFailed:
        return {"runLiquidityVfi:SolveModel", failure.empty() ? "Error in SolveModel." : failure, {}, ""};
    case SolveOutcome::Interrupted:
        interrupt::clear();
        return {"runLiquidityVfi:Interrupted",
                "Interrupted by the user at iteration " + std::to_string(record->solution.iter) +
                    "; every array of the solve is released and no result is returned.",
                {}, ""};
    case SolveOutcome::Solved: break;
    }
    const Solution& s = record->solution;
    const std::string warning = NoWarningNeeded(s, record->report) ? "" : StrategyWarning(s, record->report);
    record->idx_bchoice.assign(s.idx_bchoice.begin(), s.idx_bchoice.end());
    return {"", "", pack(std::move(record)), warning};
}

// The grids and transition matrices of inspectLiquidityGrids after printing
// the report, or None when the reader has printed why it failed.
std::optional<nb::dict> inspect_grids(const Fields& fields)
{
    auto parms = std::make_unique<Parms>();
    if (ReadParms(*parms, view_of(fields), GridLimits::Inspection)) return std::nullopt;
    PrintParms(*parms);
    const nb::capsule owner(parms.get(), [](void* p) noexcept { delete static_cast<Parms*>(p); });
    const Parms* owned = parms.release();
    nb::dict out;
    out["grid_mpr"] = column(owned->grid_mpr, owner);
    out["grid_y_nd"] = column(owned->grid_y_nd, owner);
    out["P_y"] = column(owned->P_y, owner);
    out["P_mpr"] = column(owned->P_mpr, owner);
    out["Q_y_mpr_ynext"] = column(owned->Q_y_mpr_ynext, owner);
    return out;
}

// A numpy array of the given shape in MATLAB's (column-major) order over
// `values`, which `owner` keeps alive: the (nb, nmpr, ny) and (k, nb, nmpr,
// ny) arrays of the analysis modules.
nb::ndarray<nb::numpy, double> grid_array(const std::vector<double>& values, std::vector<size_t> shape,
                                          nb::handle owner)
{
    std::vector<int64_t> strides(shape.size());
    int64_t step = 1;
    for (size_t d = 0; d < shape.size(); ++d) {
        strides[d] = step;
        step *= static_cast<int64_t>(shape[d]);
    }
    return nb::ndarray<nb::numpy, double>(const_cast<double*>(values.data()), shape.size(), shape.data(), owner,
                                          strides.data());
}

std::vector<size_t> state_shape(const Parms& p)
{
    return {static_cast<size_t>(p.gridsize_b), static_cast<size_t>(p.gridsize_mpr), static_cast<size_t>(p.gridsize_tfp)};
}

// A parameter mapping and a runLiquidityVfi result read as the analysis
// modules read them. The result's view points into its arrays.
struct Analysed {
    Parms parms;
    SolutionView solution;
};

// (identifier, message) of `module` when reading fails (the reader has
// printed why), else empty; `converged` by the solver's own test.
std::pair<std::string, std::string> read_analysed(const std::string& module, const Fields& params,
                                                  const Fields& result, Analysed& a, bool& converged)
{
    if (ReadParms(a.parms, view_of(params), GridLimits::Solver)) return {module + ":ReadParms", "Error reading parameters."};
    if (ReadSolution(view_of(result), a.parms, a.solution))
        return {module + ":BadSolution", "Input[1] is not a runLiquidityVfi result of these parameters."};
    converged = SolutionConverged(a.solution, a.parms);
    return {};
}

// (identifier, message, result, converged) of liquidityPolicy; converged is
// None when the reading failed.
std::tuple<std::string, std::string, nb::dict, std::optional<bool>> policy(const Fields& params, const Fields& result)
{
    Analysed a;
    bool converged = false;
    const auto [identifier, message] = read_analysed("liquidityPolicy", params, result, a, converged);
    if (!identifier.empty()) return {identifier, message, {}, std::nullopt};
    auto tables = std::make_unique<PolicyTables>();
    int failed = 0;
    {
        nb::gil_scoped_release released;
        Partition part;
        failed = ComputePartition(a.parms, a.solution, 0, part) || TabulatePolicy(a.parms, part, *tables);
    }
    if (failed) return {"liquidityPolicy:Policy", "Error computing the policy.", {}, converged};
    const nb::capsule owner(tables.get(), [](void* p) noexcept { delete static_cast<PolicyTables*>(p); });
    const PolicyTables* t = tables.release();
    const std::vector<size_t> states = state_shape(a.parms);
    std::vector<size_t> intervals = states;
    intervals.insert(intervals.begin(), t->intervals);
    nb::dict out;
    out["defthresh"] = grid_array(t->defthresh, states, owner);
    out["defprob_now"] = grid_array(t->defprob_now, states, owner);
    out["nintervals"] = grid_array(t->nintervals, states, owner);
    out["m_lo"] = grid_array(t->m_lo, intervals, owner);
    out["m_hi"] = grid_array(t->m_hi, intervals, owner);
    out["prob"] = grid_array(t->prob, intervals, owner);
    out["cash"] = grid_array(t->cash, intervals, owner);
    out["choice"] = grid_array(t->choice, intervals, owner);
    out["choice_at_mean"] = grid_array(t->choice_at_mean, states, owner);
    return {"", "", out, converged};
}

// (identifier, message, result, converged) of liquidityDistribution.
std::tuple<std::string, std::string, nb::dict, std::optional<bool>> distribution(const Fields& params, const Fields& result)
{
    Analysed a;
    bool converged = false;
    const auto [identifier, message] = read_analysed("liquidityDistribution", params, result, a, converged);
    if (!identifier.empty()) return {identifier, message, {}, std::nullopt};
    auto dist = std::make_unique<StationaryDistribution>();
    ChainRefusal why;
    int failed = 0;
    {
        nb::gil_scoped_release released;
        Partition part;
        failed = ComputeChain(a.parms, a.solution, part, *dist, why);
    }
    if (failed) return {std::string("liquidityDistribution:") + why.mnemonic, why.message, {}, converged};
    const nb::capsule owner(dist.get(), [](void* p) noexcept { delete static_cast<StationaryDistribution*>(p); });
    const StationaryDistribution* d = dist.release();
    const std::vector<size_t> states = state_shape(a.parms);
    nb::dict out;
    out["good"] = grid_array(d->good, states, owner);
    out["in_default"] = grid_array(d->in_default, states, owner);
    out["method"] = d->direct ? "sparse LU" : "iteration";
    out["iterations"] = d->iterations;
    out["error_estimate"] = d->error_bound;
    out["tolerance"] = kStationaryTolerance;
    out["recurrent_states"] = d->recurrent_states;
    out["period"] = d->period;
    return {"", "", out, converged};
}

// One field of simulated paths: (name, reals, flags), the array in the
// member of its class (real double or logical), None in the other; both None
// for an array of another class.
using PathsArrays = std::vector<std::tuple<std::string, std::optional<nb::ndarray<const double, nb::f_contig>>,
                                           std::optional<nb::ndarray<const bool, nb::f_contig>>>>;

template <class Array>
PathsField paths_field(const Array& a, PathsField::Kind kind)
{
    PathsField f;
    f.kind = kind;
    f.dims = a.ndim();
    f.rows = a.ndim() > 0 ? a.shape(0) : 1;
    f.cols = a.ndim() > 1 ? a.shape(1) : 1;
    f.data = a.data();
    return f;
}

// The structure of liquidityMoments.
nb::dict moments_dict(const Moments& m)
{
    nb::dict out, se;
    for (size_t k = 0; k < kMoments; ++k) {
        out[kMomentNames[k]] = m.value[k];
        se[kMomentNames[k]] = m.se[k];
    }
    out["se"] = se;
    out["source"] = m.from_paths ? "paths" : "stationary distribution";
    out["periods"] = m.periods;
    return out;
}

// (identifier, message, result, converged) of liquidityMoments: the
// exact moments when `paths` is None, else those of the paths. The console
// lines go to `stream` (None: sys.stdout); `threads` as for solve.
std::tuple<std::string, std::string, nb::dict, std::optional<bool>> moments(const Fields& params, const Fields& result,
                                                                            const std::optional<PathsArrays>& paths,
                                                                            nb::handle stream, int threads)
{
    const console::PythonStream lines(stream.ptr());
    Analysed a;
    bool converged = false;
    const auto [identifier, message] = read_analysed("liquidityMoments", params, result, a, converged);
    if (!identifier.empty()) return {identifier, message, {}, std::nullopt};
    Moments mom;
    if (paths) {
        std::array<PathsField, kPathsFields> fields;
        for (const auto& [name, reals, flags] : *paths)
            for (size_t k = 0; k < fields.size(); ++k) {
                if (name != kPathsFieldNames[k]) continue;
                if (reals)
                    fields[k] = paths_field(*reals, PathsField::Kind::Reals);
                else if (flags)
                    fields[k] = paths_field(*flags, PathsField::Kind::Flags);
                else
                    fields[k].kind = PathsField::Kind::Other;
            }
        PathsView view;
        std::string refusal;
        if (ReadPaths(fields, view, refusal))
            return {"liquidityMoments:BadPaths", refusal.substr(0, refusal.find_last_not_of('\n') + 1), {},
                    converged};
        int failed = 0;
        {
            nb::gil_scoped_release released;
            failed = PathMoments(view, mom);
        }
        if (failed) return {"liquidityMoments:Moments", "Error computing the moments.", {}, converged};
        return {"", "", moments_dict(mom), converged};
    }
    ChainRefusal why;
    int failed = 0;
    {
        nb::gil_scoped_release released;
        const ThreadCount count(threads);
        Partition part;
        StationaryDistribution dist;
        failed = ComputeChain(a.parms, a.solution, part, dist, why);
        if (!failed) ExactMoments(a.parms, a.solution, part, dist, mom);
    }
    if (failed) return {std::string("liquidityMoments:") + why.mnemonic, why.message, {}, converged};
    return {"", "", moments_dict(mom), converged};
}

// The paths of one simulation, host memory the numpy arrays share.
struct Paths {
    std::vector<double> iy, impr, ib, output, m, ib_next, debt, consumption, qH, qL, spread_bp;
    std::vector<uint8_t> in_default, default_event, reentry_event;
};

using Options = std::vector<std::tuple<std::string, std::vector<double>, std::string>>;

// (identifier, message, result, converged) of simulateLiquidityModel; each
// option given as (name, values, refusal).
std::tuple<std::string, std::string, nb::dict, std::optional<bool>> simulate(const Fields& params, const Fields& result,
                                                                             const Options& options)
{
    Analysed a;
    bool converged = false;
    const auto [identifier, message] = read_analysed("simulateLiquidityModel", params, result, a, converged);
    if (!identifier.empty()) return {identifier, message, {}, std::nullopt};
    std::vector<PathOption> given;
    for (const auto& [name, values, refusal] : options) given.push_back({name, values, refusal});
    PathOptions o;
    int device = 0;
    std::string refusal;
    if (ReadPathOptions(given, a.parms, o, device, refusal))
        return {"simulateLiquidityModel:BadOption", refusal.substr(0, refusal.find_last_not_of('\n') + 1), {},
                converged};

    const size_t T = static_cast<size_t>(o.periods);
    const size_t P = static_cast<size_t>(o.paths);
    auto paths = std::make_unique<Paths>();
    Paths& p = *paths;
    // The module's field order.
    const std::pair<const char*, std::vector<double>*> reals[] = {
        {"iy", &p.iy},     {"impr", &p.impr},       {"ib", &p.ib},         {"output", &p.output},
        {"m", &p.m},       {"ib_next", &p.ib_next}, {"debt", &p.debt},     {"consumption", &p.consumption},
        {"qH", &p.qH},     {"qL", &p.qL},           {"spread_bp", &p.spread_bp}};
    const std::pair<const char*, std::vector<uint8_t>*> flags[] = {
        {"in_default", &p.in_default}, {"default_event", &p.default_event}, {"reentry_event", &p.reentry_event}};
    for (const auto& [name, v] : reals) v->assign(T * P, 0.0);
    for (const auto& [name, v] : flags) v->assign(T * P, 0);
    const PathRecord record{p.iy.data(),   p.impr.data(),        p.ib.data(), p.ib_next.data(),
                            p.output.data(), p.m.data(),         p.debt.data(), p.consumption.data(),
                            p.qH.data(),   p.qL.data(),          p.spread_bp.data(), p.in_default.data(),
                            p.default_event.data(), p.reentry_event.data()};
    int failed = 0;
    {
        nb::gil_scoped_release released;
        failed = SimulatePaths(a.parms, a.solution, o, device, record);
    }
    if (failed) return {"simulateLiquidityModel:Simulate", "Error simulating the paths.", {}, converged};

    const nb::capsule owner(paths.get(), [](void* q) noexcept { delete static_cast<Paths*>(q); });
    paths.release();
    // periods x paths, a path per column as in MATLAB.
    const size_t shape[] = {T, P};
    const int64_t strides[] = {1, static_cast<int64_t>(T)};
    nb::dict out;
    for (const auto& [name, v] : reals) out[name] = nb::ndarray<nb::numpy, double>(v->data(), 2, shape, owner, strides);
    for (const auto& [name, v] : flags)
        out[name] = nb::ndarray<nb::numpy, bool>(reinterpret_cast<bool*>(v->data()), 2, shape, owner, strides);
    return {"", "", out, converged};
}

std::vector<std::string> path_option_names() { return {kPathOptionNames.begin(), kPathOptionNames.end()}; }

std::vector<std::string> moment_names() { return {kMomentNames.begin(), kMomentNames.end()}; }

std::vector<std::string> paths_field_names() { return {kPathsFieldNames.begin(), kPathsFieldNames.end()}; }

std::vector<std::string> parameter_keys()
{
    std::vector<std::string> keys;
    for (const char* key : KeyNames(ParameterTable<Parms>())) keys.emplace_back(key);
    return keys;
}

// One warning text per name that is no key, naming the nearest key.
std::vector<std::string> unknown_parameters(const std::vector<std::string>& names)
{
    ParmView view;
    view.has_element = true;
    for (const std::string& name : names) view.fields.push_back({name});
    std::vector<std::string> texts;
    for (const UnknownField& f : UnknownFields(view, KeyNames(ParameterTable<Parms>())))
        texts.push_back(UnknownFieldWarning(f));
    return texts;
}

}  // namespace

NB_MODULE(_core, m)
{
    m.doc() = "Binding of the liquidity solver; use the functions of the liquidity_vfi package.";
    m.def("solve", &solve, nb::arg("fields"), nb::arg("device"), nb::arg("display"), nb::arg("threads"),
          nb::arg("stream").none(), nb::arg("guess").none(), nb::arg("signals"), nb::arg("strategy"),
          nb::arg("start").none());
    m.def("inspect_grids", &inspect_grids, nb::arg("fields"));
    m.def("policy", &policy, nb::arg("params"), nb::arg("result"));
    m.def("distribution", &distribution, nb::arg("params"), nb::arg("result"));
    m.def("simulate", &simulate, nb::arg("params"), nb::arg("result"), nb::arg("options"));
    m.def("moments", &moments, nb::arg("params"), nb::arg("result"), nb::arg("paths").none(), nb::arg("stream").none(),
          nb::arg("threads"));
    m.def("path_option_names", &path_option_names);
    m.def("moment_names", &moment_names);
    m.def("paths_field_names", &paths_field_names);
    m.def("parameter_keys", &parameter_keys);
    m.def("unknown_parameters", &unknown_parameters, nb::arg("names"));
}
