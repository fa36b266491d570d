// The extension liquidity_vfi._core: the Python package's way into the one
// read and the one solve every entry runs, and into the host-neutral
// analyses of a solved model (policy, stationary distribution, paths,
// moments) that the analysis modules run. It knows no economics and raises
// nothing: each call returns the module's identifier and message when it
// refuses (the core's texts, as the MEX modules raise them) and the package
// raises them. Each parameter field arrives as its name, either a contiguous
// float64 array or None for a value the reader cannot take (the package
// converts numbers, lists and arrays, as the MEX view takes double arrays),
// and for None what the value holds, in the MEX hosts' words ("char").
#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>
#include <nanobind/stl/vector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_output.h"
#include "analysis/detrend.h"
#include "analysis/path_start.h"
#include "analysis/event_study_output.h"
#include "analysis/spread_decomposition_output.h"
#include "model/grids_output.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/parameter_table.h"
#include "model/refusal.h"
#include "model/solution_view.h"
#include "platform/device_runtime.h"
#include "platform/interrupt.h"
#include "python/extension/console_python.h"
#include "python/extension/estimation_binding.h"
#include "python/extension/fields.h"
#include "python/extension/interrupt_python.h"
#include "python/extension/output_dict.h"
#include "solver/path_options.h"
#include "solver/simulate_output.h"
#include "solver/solve.h"
#include "solver/solve_entry.h"
#include "solver/solve_output.h"
#include "solver/strategies/strategy.h"

namespace nb = nanobind;

namespace {

using binding::Fields;
using binding::ThreadCount;
using binding::view_of;

// (identifier, message, result, warning): an empty identifier with the
// result, or the module's identifier and message with an empty result;
// `warning` is the NotConverged warning's text, or empty.
using Answer = std::tuple<std::string, std::string, nb::dict, std::string>;

// Refusing Interrupted closes the user's request, so that the next call runs
// normally.
Answer refused(const char* module, const Refusal& r, std::string warning = "")
{
    if (r.mnemonic == "Interrupted") interrupt::clear();
    return {std::string(module) + ":" + r.mnemonic, r.message, {}, std::move(warning)};
}

// A heap record the returned arrays share: the capsule deletes it with the
// last of them.
template <class T>
nb::capsule owner_of(std::unique_ptr<T>& record)
{
    const nb::capsule owner(record.get(), [](void* p) noexcept { delete static_cast<T*>(p); });
    record.release();
    return owner;
}

const StrategyOptionNames kNames{"strategy", "initial_guess", "start", "start=(params0, solution0)"};

// runLiquidityVfi: the result's fields and its `info`. The console lines go
// to `stream` (None: sys.stdout); `guess` is the initial guess's fields, if
// any; `signals`: whether this thread's solve stops at a Ctrl-C (Python's
// main thread); `strategy` a strategy's name, and `start` the robust and fast
// strategies' start (parameters, solution).
Answer solve(const Fields& fields, double device, double display, int threads, nb::handle stream,
             const std::optional<Fields>& guess, bool signals, const std::string& strategy,
             const std::optional<std::pair<Fields, Fields>>& start)
{
    const char* const module = "runLiquidityVfi";
    auto solution = std::make_unique<Solution>();
    std::string failure;
    SolveOutcome outcome;
    {
        const ParmView view = view_of(fields);
        ParmView guess_view, start_p, start_out;
        StrategyOptions options;
        if (const Refusal r = ReadStrategy(strategy, kNames, options.strategy)) return refused(module, r);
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
        if (const Refusal r = StrategyOptionsRefusal(options, kNames)) return refused(module, r);
        const console::PythonStream lines(stream.ptr());
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(signals);
        const ThreadCount count(threads);
        outcome = SolveWithStrategy(view, DeviceOrdinal(device), DisplayIntervalOf(display), options, *solution,
                                    failure);
    }
    if (outcome == SolveOutcome::Interrupted) interrupt::clear();
    if (const Refusal r = SolveRefusal(outcome, failure, solution->iter)) return refused(module, r);
    const std::string warning = SolveWarning(*solution);
    const Solution& s = *solution;
    const nb::capsule owner = owner_of(solution);
    nb::dict out = PackOutput(SolutionOutput(s), owner);
    out["info"] = PackOutput(ConvergenceOutput(s), owner);
    return {"", "", out, warning};
}

// inspectLiquidityGrids, after printing the report.
Answer inspect_grids(const Fields& fields)
{
    auto parms = std::make_unique<Parms>();
    if (ReadParms(*parms, view_of(fields), GridLimits::Inspection))
        return refused("inspectLiquidityGrids", ParametersUnreadable());
    PrintParms(*parms);
    const Parms& p = *parms;
    const nb::capsule owner = owner_of(parms);
    return {"", "", PackOutput(GridsOutput(p), owner), ""};
}

// A parameter mapping and a runLiquidityVfi result read as the analysis
// modules read them. The result's view points into its arrays.
struct Analysed {
    Parms parms;
    SolutionView solution;
    std::string warning;  // NotConverged
};

Refusal read_analysed(const Fields& params, const Fields& result, Analysed& a)
{
    return ReadAnalysisInput(view_of(params), view_of(result), a.parms, a.solution, a.warning);
}

// An analysis module's call: the reading, then `compute` (Refusal of the
// Analysed and a Record) without the GIL, stopping at a Ctrl-C when
// `signals` (Python's main thread), then the `output` (of the parameters and
// the Record) over the heap Record the arrays share.
template <class Record, class Compute, class Pack>
Answer analyse(const char* module, const Fields& params, const Fields& result, bool signals, Compute compute,
               Pack output)
{
    Analysed a;
    if (const Refusal r = read_analysed(params, result, a)) return refused(module, r);
    auto record = std::make_unique<Record>();
    Refusal r;
    {
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(signals);
        r = compute(a, *record);
    }
    if (r) return refused(module, r, a.warning);
    const Record& computed = *record;
    const nb::capsule owner = owner_of(record);
    return {"", "", PackOutput(output(a.parms, computed), owner), a.warning};
}

// The parameters of an analysis module, read and checked as it reads them:
// the package asks this before it compares them with those a Solution was
// solved with.
Answer check_parameters(const char* module, const Fields& params)
{
    Parms parms;
    if (const Refusal r = ReadCheckedParms(view_of(params), parms)) return refused(module, r);
    return {"", "", {}, ""};
}

Answer policy(const Fields& params, const Fields& result, bool signals)
{
    return analyse<PolicyTables>(
        "liquidityPolicy", params, result, signals,
        [](const Analysed& a, PolicyTables& tables) { return ComputePolicy(a.parms, a.solution, tables); },
        PolicyOutput);
}

Answer distribution(const Fields& params, const Fields& result, bool signals)
{
    return analyse<StationaryDistribution>(
        "liquidityDistribution", params, result, signals,
        [](const Analysed& a, StationaryDistribution& dist) {
            Partition part;
            return ComputeChain(a.parms, a.solution, part, dist);
        },
        DistributionOutput);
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

std::array<PathsField, kPathsFields> paths_fields(const PathsArrays& paths)
{
    std::array<PathsField, kPathsFields> fields;
    for (const auto& [name, reals, flags] : paths)
        for (size_t k = 0; k < fields.size(); ++k) {
            if (name != kPathsFieldNames[k]) continue;
            if (reals)
                fields[k] = paths_field(*reals, PathsField::Kind::Reals);
            else if (flags)
                fields[k] = paths_field(*flags, PathsField::Kind::Flags);
            else
                fields[k].kind = PathsField::Kind::Other;
        }
    return fields;
}

// Options as (name, values, refusal, text): text is None for a numeric
// option.
using Options =
    std::vector<std::tuple<std::string, std::vector<double>, std::string, std::optional<std::string>>>;

std::vector<PathOption> given_options(const Options& options)
{
    std::vector<PathOption> given;
    for (const auto& [name, values, refusal, text] : options) {
        PathOption o{name, values, refusal};
        o.is_text = text.has_value();
        if (text) o.text = *text;
        given.push_back(std::move(o));
    }
    return given;
}

// liquidityMoments: the exact moments when `paths` is None, else those of the
// paths and their samples (`options`). The console lines go to `stream`
// (None: sys.stdout); `threads` as for solve.
Answer moments(const Fields& params, const Fields& result, const std::optional<PathsArrays>& paths, nb::handle stream,
               int threads, const Options& options, bool signals)
{
    const console::PythonStream lines(stream.ptr());
    const ThreadCount count(threads);
    if (paths) {
        const std::array<PathsField, kPathsFields> fields = paths_fields(*paths);
        const std::vector<PathOption> given = given_options(options);
        return analyse<PathMomentsRecord>(
            "liquidityMoments", params, result, signals,
            [&](const Analysed& a, PathMomentsRecord& r) {
                return ComputePathMoments(a.parms, a.solution, fields, given, r);
            },
            [](const Parms&, const PathMomentsRecord& r) { return PathMomentsOutput(r); });
    }
    std::string edges;  // the EdgeMass warning's text, which the Python layer raises
    Answer answer = analyse<Moments>(
        "liquidityMoments", params, result, signals,
        [&](const Analysed& a, Moments& mom) {
            const Refusal r = ComputeMoments(a.parms, a.solution, mom);
            if (!r) edges = EdgeMassWarning(a.parms, mom);
            return r;
        },
        [](const Parms&, const Moments& mom) { return MomentsOutput(mom); });
    if (std::get<0>(answer).empty()) std::get<2>(answer)["edge_warning"] = edges;
    return answer;
}

// liquidityEventStudy.
Answer event_study(const Fields& params, const Fields& result, const PathsArrays& paths, double window, bool signals)
{
    const std::array<PathsField, kPathsFields> fields = paths_fields(paths);
    return analyse<EventStudy>(
        "liquidityEventStudy", params, result, signals,
        [&](const Analysed& a, EventStudy& ev) { return ComputeEventStudyOf(a.parms, fields, window, ev); },
        [](const Parms&, const EventStudy& ev) { return EventStudyOutput(ev); });
}

// liquiditySpreadDecomposition; `threads` as for solve.
Answer spread_decomposition(const Fields& params, const Fields& result, int threads, bool signals)
{
    return analyse<SpreadDecomposition>(
        "liquiditySpreadDecomposition", params, result, signals,
        [&](const Analysed& a, SpreadDecomposition& d) {
            const ThreadCount count(threads);
            return DecomposeSpreads(a.parms, a.solution, 0, d);
        },
        SpreadDecompositionOutput);
}

// The cycle of `series` by `method` ("hp", "linear", "none"): the core's
// detrending, which the sample moments use.
nb::ndarray<nb::numpy, double> detrend(const binding::Values& series, const std::string& method, double lambda)
{
    Detrend how = Detrend::None;
    for (Detrend m : {Detrend::HodrickPrescott, Detrend::Linear, Detrend::None})
        if (method == DetrendName(m)) how = m;
    auto cycle = std::make_unique<std::vector<double>>(series.shape(0));
    const Detrender d(cycle->size(), how, lambda);
    if (!cycle->empty()) d.cycle(series.data(), cycle->data());
    const size_t shape[] = {cycle->size()};
    double* data = cycle->data();
    return nb::ndarray<nb::numpy, double>(data, 1, shape, owner_of(cycle));
}

// The paths of one simulation, host memory the numpy arrays share: one array
// per field of kPathsOutput, of doubles or of flags, left uninitialised: the
// simulation writes every entry, block by block, so that a Ctrl-C finds it in
// a block rather than in a fill of the whole record.
struct Paths {
    std::array<std::unique_ptr<double[]>, kPathsOutputFields> reals;
    std::array<std::unique_ptr<uint8_t[]>, kPathsOutputFields> flags;
};

// simulateLiquidityModel; each option given as (name, values, refusal, text);
// `signals` as for analyse.
Answer simulate(const Fields& params, const Fields& result, const Options& options, bool signals)
{
    const char* const module = "simulateLiquidityModel";
    Analysed a;
    if (const Refusal r = read_analysed(params, result, a)) return refused(module, r);
    const std::vector<PathOption> given = given_options(options);
    PathOptions o;
    int device = 0;
    if (const Refusal r = ReadSimulateOptions(given, a.parms, o, device)) return refused(module, r, a.warning);
    Refusal r;
    {
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(signals);
        r = PrepareSimulation(a.parms, a.solution, o, device);
    }
    if (r) return refused(module, r, a.warning);

    const size_t T = static_cast<size_t>(o.periods);
    const size_t P = static_cast<size_t>(o.paths);
    auto paths = std::make_unique<Paths>();
    PathRecord record{};
    try {
        for (size_t k = 0; k < kPathsOutput.size(); ++k) {
            const PathsOutputField& f = kPathsOutput[k];
            if (f.flags) {
                paths->flags[k].reset(new uint8_t[T * P]);
                record.*f.flags = paths->flags[k].get();
            } else {
                paths->reals[k].reset(new double[T * P]);
                record.*f.reals = paths->reals[k].get();
            }
        }
    } catch (const std::bad_alloc&) {
        return refused(module, {"OutOfMemory", "Unable to allocate the host memory of the paths."}, a.warning);
    }
    {
        nb::gil_scoped_release released;
        const interrupt::PythonSignals checks(signals);
        r = SimulateModel(a.parms, a.solution, o, device, record);
    }
    if (r) return refused(module, r, a.warning);

    const Paths& p = *paths;
    const nb::capsule owner = owner_of(paths);
    // periods x paths, a path per column as in MATLAB.
    const size_t shape[] = {T, P};
    const int64_t strides[] = {1, static_cast<int64_t>(T)};
    nb::dict out;
    for (size_t k = 0; k < kPathsOutput.size(); ++k) {
        const PathsOutputField& f = kPathsOutput[k];
        if (f.flags)
            out[f.name] = nb::ndarray<nb::numpy, bool>(reinterpret_cast<bool*>(p.flags[k].get()),
                                                       2, shape, owner, strides);
        else
            out[f.name] = nb::ndarray<nb::numpy, double>(p.reals[k].get(), 2, shape, owner,
                                                         strides);
    }
    return {"", "", out, a.warning};
}

// (name, kind, extents) of each field of an output: "solution", "info",
// "grids", "policy", "distribution", "moments" or "paths".
nb::list output_fields(const std::string& output)
{
    if (output == "paths") {
        nb::list fields;
        for (const PathsOutputField& f : kPathsOutput) {
            nb::list extents;
            for (const Extent e : kPathsShape.extents) extents.append(ExtentName(e));
            fields.append(nb::make_tuple(f.name, f.flags ? "flags" : "reals", extents));
        }
        return fields;
    }
    const std::pair<const char*, const OutputTable& (*)()> tables[] = {
        {"solution", SolutionTable},   {"info", ConvergenceTable},          {"grids", GridsTable},
        {"policy", PolicyTable},       {"distribution", DistributionTable}, {"moments", MomentsTable},
        {"samples", SampleMomentsTable}, {"event_study", EventStudyTable},   {"event_series", EventSeriesTable},
        {"spread_decomposition", SpreadDecompositionTable}};
    for (const auto& [name, table] : tables)
        if (output == name) return DescribeTable(table());
    throw nb::value_error(("no output " + output).c_str());
}

std::pair<std::string, std::string> pair_of(const Refusal& r) { return {r.mnemonic, r.message}; }

// The argument checks' refusals; position None: the entry's only input.
int position_of(const std::optional<int>& position) { return position ? *position : kOnlyInput; }

std::vector<std::string> path_option_names() { return {kPathOptionNames.begin(), kPathOptionNames.end()}; }

std::vector<std::string> moment_names() { return {kMomentNames.begin(), kMomentNames.end()}; }
std::vector<std::string> edge_mass_names() { return {kEdgeMassNames.begin(), kEdgeMassNames.end()}; }

std::vector<std::string> paths_field_names() { return {kPathsFieldNames.begin(), kPathsFieldNames.end()}; }

std::vector<std::string> parameter_keys()
{
    std::vector<std::string> keys;
    for (const char* key : KeyNames(ParameterTable<Parms>())) keys.emplace_back(key);
    return keys;
}

// (name, the nearest key, the warning text) of each name that is no key.
std::vector<std::tuple<std::string, std::string, std::string>> unknown_parameters(const std::vector<std::string>& names)
{
    ParmView view;
    view.has_element = true;
    for (const std::string& name : names) view.fields.push_back({name});
    std::vector<std::tuple<std::string, std::string, std::string>> unknown;
    for (const UnknownField& f : UnknownFields(view, KeyNames(ParameterTable<Parms>())))
        unknown.emplace_back(f.name, f.nearest, UnknownFieldWarning(f));
    return unknown;
}

}  // namespace

NB_MODULE(_core, m)
{
    m.doc() = "Binding of the liquidity solver; use the functions of the liquidity_vfi package.";
    m.def("solve", &solve, nb::arg("fields"), nb::arg("device"), nb::arg("display"), nb::arg("threads"),
          nb::arg("stream").none(), nb::arg("guess").none(), nb::arg("signals"), nb::arg("strategy"),
          nb::arg("start").none());
    m.def("inspect_grids", &inspect_grids, nb::arg("fields"));
    m.def("check_parameters", [](const std::string& module, const Fields& params) {
        return check_parameters(module.c_str(), params);
    }, nb::arg("module"), nb::arg("params"));
    m.def("policy", &policy, nb::arg("params"), nb::arg("result"), nb::arg("signals"));
    m.def("distribution", &distribution, nb::arg("params"), nb::arg("result"), nb::arg("signals"));
    m.def("simulate", &simulate, nb::arg("params"), nb::arg("result"), nb::arg("options"), nb::arg("signals"));
    m.def("moments", &moments, nb::arg("params"), nb::arg("result"), nb::arg("paths").none(), nb::arg("stream").none(),
          nb::arg("threads"), nb::arg("options"), nb::arg("signals"));
    m.def("event_study", &event_study, nb::arg("params"), nb::arg("result"), nb::arg("paths"), nb::arg("window"),
          nb::arg("signals"));
    m.def("spread_decomposition", &spread_decomposition, nb::arg("params"), nb::arg("result"), nb::arg("threads"),
          nb::arg("signals"));
    m.def("detrend", &detrend, nb::arg("series"), nb::arg("method"), nb::arg("lambda"));
    m.def("sample_option_names", [] { return std::vector<std::string>(kSampleOptionNames.begin(), kSampleOptionNames.end()); });
    m.def("output_fields", &output_fields, nb::arg("output"));
    // (mnemonic, message) of the modules' own checks of their arguments.
    m.def("input_not_structure", [](std::optional<int> k) { return pair_of(InputNotStructure(position_of(k))); },
          nb::arg("position").none());
    m.def("input_not_single_structure",
          [](std::optional<int> k) { return pair_of(InputNotSingleStructure(position_of(k))); },
          nb::arg("position").none());
    m.def("input_not_number", [](std::optional<int> k) { return pair_of(InputNotNumber(position_of(k))); },
          nb::arg("position").none());
    m.def("input_not_real_scalar", [](std::optional<int> k) { return pair_of(InputNotRealScalar(position_of(k))); },
          nb::arg("position").none());
    m.def("guess_not_structure",
          [](const std::string& name, const std::string& structure) {
              return pair_of(GuessNotStructure(name, structure.c_str()));
          },
          nb::arg("name"), nb::arg("structure"));
    m.def("start_not_pair", [] { return pair_of(StartNotPair(kNames)); });
    m.def("option_not_real", &OptionNotReal, nb::arg("name"));
    m.def("unknown_path_option", &UnknownPathOption, nb::arg("name"));
    m.def("max_threads", [] { return device::kMaxThreads; });
    m.def("path_option_names", &path_option_names);
    m.def("moment_names", &moment_names);
    m.def("edge_mass_names", &edge_mass_names);
    m.def("paths_field_names", &paths_field_names);
    m.def("parameter_keys", &parameter_keys);
    m.def("unknown_parameters", &unknown_parameters, nb::arg("names"));
    binding::BindEstimation(m);
}
