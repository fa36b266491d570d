// MEX entry: est = estimateLiquidityModel(p, keys, bounds, targets[, opts]),
// the parameters whose exact moments match data targets, with standard
// errors, the Jacobian of the moments and the trail of every evaluation.
// The rules are the core's (analysis/estimation*.h); this entry reads the
// call, runs the estimation on this thread and packs the result.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/estimation.h"
#include "analysis/estimation_report.h"
#include "analysis/estimation_search.h"
#include "mex.h"
#include "model/parameter_table.h"
#include "modules/mex/mex_failure.h"
#include "modules/mex/mex_parameters.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace {

const char* const kModule = "estimateLiquidityModel";
const char* const kUsage = "Correct format: est = estimateLiquidityModel(p, keys, bounds, targets[, opts])\n";

// read_options looks names up here and then branches on this exact spelling. A new option needs an
// entry here and a branch there: an entry alone would be accepted and ignored, and a branch alone
// would never be reached.
const std::vector<const char*> kOptions = {"Weights", "DataCov",  "Observations", "Start",         "Display",
                                           "MaxEvaluations", "Folder", "Profile", "ProfilePoints", "Starts",
                                           "Seed",    "Optimizer", "Strategy", "Device"};

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold for non-ASCII text.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A char array with several rows holds more than one text and is refused; an empty one passes and
// reads as an empty string.
bool is_text(const mxArray* a) { return mxIsChar(a) && mxGetM(a) <= 1; }

std::string text_of(const mxArray* a)
{
    // mxArrayToString allocates a copy, which is released here once the std::string holds the
    // characters. A null return becomes an empty text.
    char* s = mxArrayToString(a);
    std::string t = s ? s : "";
    mxFree(s);
    return t;
}

// Guards the reads through mxGetPr: for another class, a complex or a sparse array, the data would
// not be one plain double per element.
bool is_real(const mxArray* a) { return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a); }

// Names given as one text or a cell array of texts.
int read_names(const mxArray* a, std::vector<std::string>& names)
{
    if (is_text(a)) {
        names.push_back(text_of(a));
        return 0;
    }
    // Names are appended as they are read, so a failure part way leaves the earlier ones in the
    // vector. An empty cell array succeeds with no names.
    if (!mxIsCell(a)) return 1;
    for (size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
        const mxArray* c = mxGetCell(a, i);
        // mxGetCell gives null for a cell that was never assigned, hence the test before is_text
        // looks at it.
        if (!c || !is_text(c)) return 1;
        names.push_back(text_of(c));
    }
    return 0;
}

// A structure of names to real scalars, as targets and weights are given.
int read_named_scalars(const mxArray* s, const char* what, std::vector<std::string>& names,
                       std::vector<double>& values, const char* mnemonic, Failure& failure)
{
    // Only element 0 is read, so the caller must first make sure that the structure has exactly
    // one element; both callers do. Names and values grow together, keeping entry k of one matched
    // to entry k of the other.
    for (int k = 0; k < mxGetNumberOfFields(s); ++k) {
        const char* name = mxGetFieldNameByNumber(s, k);
        const mxArray* v = mxGetFieldByNumber(s, 0, k);
        if (!v || !is_real(v) || mxGetNumberOfElements(v) != 1)
            return failure.set(kModule, mnemonic,
                               std::string("The ") + what + " of " + name + " must be a real double scalar.\n");
        names.emplace_back(name);
        values.push_back(*mxGetPr(v));
    }
    return 0;
}

// The options into the request; names match whatever their case.
int read_options(const mxArray* opts, EstimationRequest& r, EvaluationSettings& settings, double& display,
                 Failure& failure)
{
    std::vector<const char*> known = kOptions;
    for (int k = 0; k < mxGetNumberOfFields(opts); ++k) {
        const std::string given = mxGetFieldNameByNumber(opts, k);
        const mxArray* v = mxGetFieldByNumber(opts, 0, k);
        // Both sides are lowered, so "maxevaluations" finds "MaxEvaluations"; from there on the
        // name has the table's spelling, which the branches below compare exactly.
        const auto it = std::find_if(known.begin(), known.end(), [&](const char* o) { return lower(o) == lower(given); });
        if (it == known.end()) {
            // UnknownFields takes a ParmView, so the unknown name is wrapped in a view of one
            // field to obtain the nearest option for the message.
            ParmView view;
            view.has_element = true;
            view.fields.push_back({given});
            const std::vector<UnknownField> u = UnknownFields(view, kOptions);
            return failure.set(kModule, "UnknownOption",
                               "Unknown option " + given + "; did you mean " + (u.empty() ? "" : u[0].nearest) +
                                   "?\n");
        }
        const std::string name = *it;
        // Records the failure and passes on its return code, so a branch can refuse with a single
        // return statement.
        auto bad = [&](const char* what) {
            return failure.set(kModule, "BadOption", "Option " + name + " must be " + what + ".\n");
        };
        // Hides the file's scalar() inside this function. The destination is written only after
        // the checks, so a refused value leaves the default in place.
        auto scalar = [&](double& out) {
            if (!v || !is_real(v) || mxGetNumberOfElements(v) != 1) return bad("a real double scalar");
            out = *mxGetPr(v);
            return 0;
        };
        if (name == "Weights") {
            if (!mxIsStruct(v) || mxGetNumberOfElements(v) != 1) return bad("a structure of moment names to weights");
            if (read_named_scalars(v, "weight", r.weight_names, r.weights, "BadWeight", failure)) return 1;
        } else if (name == "DataCov") {
            if (!is_real(v)) return bad("a real double matrix");
            // The values are copied in the host's column-major order, which for a symmetric matrix
            // is the same as row-major order.
            const size_t rows = mxGetM(v), cols = mxGetN(v);
            r.has_data_cov = true;
            // A matrix of another size reaches the core's check as such.
            if (rows == cols) r.data_cov.assign(mxGetPr(v), mxGetPr(v) + rows * cols);
            else r.data_cov.assign(1, 0.0);
        } else if (name == "Observations") {
            // The flag is raised only after the value has been read, so it tells a given number of
            // observations from the default.
            if (scalar(r.observations)) return 1;
            r.has_observations = true;
        } else if (name == "Start") {
            // The shape is not checked, so a row and a column give the same start vector; its
            // length is not compared with the keys here.
            if (!is_real(v) || mxGetNumberOfElements(v) == 0) return bad("a real double vector, a value per key");
            r.start.assign(mxGetPr(v), mxGetPr(v) + mxGetNumberOfElements(v));
        } else if (name == "Display") {
            if (scalar(display)) return 1;
        } else if (name == "MaxEvaluations") {
            if (scalar(r.max_evaluations)) return 1;
        } else if (name == "Folder") {
            if (!is_text(v)) return bad("a folder name");
            settings.folder = text_of(v);
        } else if (name == "Profile") {
            if (read_names(v, r.profile)) return bad("a key or a cell array of keys");
        } else if (name == "ProfilePoints") {
            if (scalar(r.profile_points)) return 1;
        } else if (name == "Starts") {
            if (scalar(r.starts)) return 1;
        } else if (name == "Seed") {
            if (scalar(r.seed)) return 1;
        } else if (name == "Optimizer") {
            if (!is_text(v)) return bad("the name of an optimizer");
            // Lowered here, as the strategy is below, so that the request carries one spelling
            // whatever the caller typed.
            r.optimizer = lower(text_of(v));
        } else if (name == "Strategy") {
            if (!is_text(v)) return bad("the name of a solve strategy");
            r.strategy = lower(text_of(v));
        } else if (name == "Device") {
            if (scalar(r.device)) return 1;
        }
    }
    return 0;
}

mxArray* scalar(double x) { return mxCreateDoubleScalar(x); }

mxArray* column(const std::vector<double>& x)
{
    mxArray* a = mxCreateDoubleMatrix(x.size(), 1, mxREAL);
    std::copy(x.begin(), x.end(), mxGetPr(a));
    return a;
}

// Copies x as it stands, so x must already be column-major and hold no more than rows * cols
// numbers, or the copy runs past the array. In a 2 x 3 matrix, row 1 and column 2 (from 0) come
// from x[1 + 2 * 2] = x[5].
mxArray* matrix(const std::vector<double>& x, size_t rows, size_t cols)
{
    mxArray* a = mxCreateDoubleMatrix(rows, cols, mxREAL);
    std::copy(x.begin(), x.end(), mxGetPr(a));
    return a;
}

mxArray* texts(const std::vector<std::string>& t)
{
    mxArray* a = mxCreateCellMatrix(t.size(), 1);
    for (size_t i = 0; i < t.size(); ++i) mxSetCell(a, i, mxCreateString(t[i].c_str()));
    return a;
}

// A 0 x 0 structure without fields; pack uses it to show that no profile was asked for, where a
// requested one is 1 x 1.
mxArray* empty_struct() { return mxCreateStructMatrix(0, 0, 0, nullptr); }

// A structure of the names to the values.
mxArray* named(const std::vector<std::string>& names, const std::vector<double>& values)
{
    mxArray* s = mxCreateStructMatrix(1, 1, 0, nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        // The field has to exist before mxSetField can fill it, so each name is added first.
        mxAddField(s, names[i].c_str());
        mxSetField(s, 0, names[i].c_str(), scalar(values[i]));
    }
    return s;
}

// The structure takes ownership of the value: the caller must neither destroy it nor place the
// same array in a second field.
void set(mxArray* s, const char* field, mxArray* value)
{
    mxAddField(s, field);
    mxSetField(s, 0, field, value);
}

// The evaluations as columns: purpose, start, each key, each moment,
// each edge mass, objective, converged, seconds, route, failure (the trail
// file's columns).
mxArray* trail_of(const EstimationProblem& problem, const std::vector<Evaluation>& trail)
{
    mxArray* t = mxCreateStructMatrix(1, 1, 0, nullptr);
    const size_t n = trail.size();
    // Builds one column by applying the getter to each evaluation in trail order, so row i of
    // every column describes the same evaluation.
    auto numbers = [&](auto get) {
        std::vector<double> x(n);
        for (size_t i = 0; i < n; ++i) x[i] = get(trail[i]);
        return column(x);
    };
    auto strings = [&](auto get) {
        std::vector<std::string> x(n);
        for (size_t i = 0; i < n; ++i) x[i] = get(trail[i]);
        return texts(x);
    };
    set(t, "purpose", strings([](const Evaluation& e) { return e.purpose; }));
    set(t, "start", numbers([](const Evaluation& e) { return static_cast<double>(e.start); }));
    // The order of these calls is the order of the fields in the structure, so moving one changes
    // the column order the caller sees.
    for (size_t k = 0; k < problem.keys.size(); ++k)
        set(t, problem.keys[k].c_str(), numbers([k](const Evaluation& e) { return e.values[k]; }));
    for (size_t m = 0; m < kMoments; ++m)
        set(t, kMomentNames[m], numbers([m](const Evaluation& e) { return e.moments[m]; }));
    for (size_t m = 0; m < kEdgeMasses; ++m)
        set(t, kEdgeMassNames[m], numbers([m](const Evaluation& e) { return e.edge_mass[m]; }));
    set(t, "objective", numbers([](const Evaluation& e) { return e.objective; }));
    // Filled by hand because numbers() would yield doubles, and this column is a logical array.
    mxArray* converged = mxCreateLogicalMatrix(n, 1);
    for (size_t i = 0; i < n; ++i) mxGetLogicals(converged)[i] = trail[i].converged;
    set(t, "converged", converged);
    set(t, "seconds", numbers([](const Evaluation& e) { return e.seconds; }));
    set(t, "route", strings([](const Evaluation& e) { return e.route; }));
    set(t, "failure", strings([](const Evaluation& e) { return e.failure; }));
    return t;
}

mxArray* pack(const mxArray* p, const mxArray* targets, const EstimationProblem& problem,
              const EstimationResult& result, const std::string& table)
{
    const Estimate& e = result.estimate;
    const SearchResult& s = e.search;
    // Matrices over moments and keys are m x n, with moments as rows in the order of
    // problem.moments and keys as columns in the order of problem.keys.
    const size_t n = problem.keys.size(), m = problem.moments.size();
    mxArray* est = mxCreateStructMatrix(1, 1, 0, nullptr);
    set(est, "values", named(problem.keys, s.values));
    // The caller's p is read-only, so the estimates go into a deep copy, which keeps its other
    // fields as given.
    mxArray* at = mxDuplicateArray(p);
    for (size_t k = 0; k < n; ++k) {
        // An estimated key may be absent from p; the copy then gains the field, with nothing to
        // release before it is set.
        if (mxGetFieldNumber(at, problem.keys[k].c_str()) < 0) mxAddField(at, problem.keys[k].c_str());
        mxArray* old = mxGetField(at, 0, problem.keys[k].c_str());
        // mxSetField does not free the value it replaces, so the old array is destroyed first.
        if (old) mxDestroyArray(old);
        mxSetField(at, 0, problem.keys[k].c_str(), scalar(s.values[k]));
    }
    set(est, "p", at);
    set(est, "moments", named(std::vector<std::string>(kMomentNames.begin(), kMomentNames.end()),
                              std::vector<double>(e.moments.begin(), e.moments.end())));
    set(est, "targets", mxDuplicateArray(targets));
    set(est, "objective", scalar(s.objective));
    set(est, "converged", mxCreateLogicalScalar(s.converged));
    set(est, "message", mxCreateString(s.message.c_str()));
    set(est, "evaluations", scalar(s.evaluations));
    set(est, "keys", texts(problem.keys));
    // Each entry of problem.moments is a position in kMomentNames; these names label the rows of
    // the Jacobian and the elasticities.
    std::vector<std::string> names;
    for (int i : problem.moments) names.emplace_back(kMomentNames[static_cast<size_t>(i)]);
    set(est, "moment_names", texts(names));
    set(est, "jacobian", matrix(e.jacobian, m, n));
    set(est, "jacobian_step", matrix(e.steps, 1, n));
    set(est, "elasticities", matrix(e.elasticities, m, n));
    set(est, "se", e.se.empty() ? mxCreateDoubleMatrix(0, 0, mxREAL) : named(problem.keys, e.se));
    set(est, "covariance", matrix(e.covariance, e.covariance.empty() ? 0 : n, e.covariance.empty() ? 0 : n));
    set(est, "se_note", mxCreateString(e.se_note.c_str()));
    set(est, "trail", trail_of(problem, AllEvaluations(result)));
    mxArray* profile = problem.profile.empty() ? empty_struct() : mxCreateStructMatrix(1, 1, 0, nullptr);
    for (size_t j = 0; j < problem.profile.size(); ++j) {
        // profiles[j] belongs to profile[j], which is itself a position in problem.keys. With keys
        // {a, b} and profile {1}, the points take values[1] and are stored under b.
        const size_t key = problem.profile[j];
        const std::vector<Evaluation>& points = result.profiles[j];
        std::vector<double> values, objective;
        mxArray* converged = mxCreateLogicalMatrix(points.size(), 1);
        for (size_t i = 0; i < points.size(); ++i) {
            values.push_back(points[i].values[key]);
            objective.push_back(points[i].objective);
            mxGetLogicals(converged)[i] = points[i].converged;
        }
        mxArray* one = mxCreateStructMatrix(1, 1, 0, nullptr);
        set(one, "values", column(values));
        set(one, "objective", column(objective));
        set(one, "converged", converged);
        set(profile, problem.keys[key].c_str(), one);
    }
    set(est, "profile", profile);
    // One objective per search, in the order of result.searches, so the caller can compare where
    // the different starts ended.
    std::vector<double> start_objectives;
    for (const SearchResult& r : result.searches) start_objectives.push_back(r.objective);
    set(est, "start_objectives", column(start_objectives));
    set(est, "table", mxCreateString(table.c_str()));
    return est;
}

int run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], Failure& failure)
{
    // The count is checked before any argument is touched, since prhs[3] and prhs[4] exist only
    // for calls with that many inputs.
    if (nrhs != 4 && nrhs != 5) return failure.set(kModule, "nrhs", kUsage);
    if (nlhs > 1) return failure.set(kModule, "nlhs", kUsage);
    const mxArray *p = prhs[0], *keys = prhs[1], *bounds = prhs[2], *targets = prhs[3];
    const mxArray* opts = nrhs == 5 ? prhs[4] : nullptr;
    if (!mxIsStruct(p)) return failure.set(kModule, InputNotStructure(0));
    EstimationRequest request;
    if (read_names(keys, request.keys))
        return failure.set(kModule, "InputNotCell", "Input[1] must be a cell array of parameter keys.\n");
    if (!is_real(bounds))
        return failure.set(kModule, "BadBounds", "Input[2] must be a real double array of bounds, numel(keys) x 2.\n");
    // mxGetN multiplies the trailing dimensions, so a 3 x 1 x 2 array also reports 2 columns; the
    // dimension test excludes it. Any other shape leaves both vectors empty for PrepareEstimation.
    // Data is column-major: for 3 x 2 bounds the first three numbers are the lower bounds and the
    // next three the upper.
    if (mxGetN(bounds) == 2 && mxGetNumberOfDimensions(bounds) == 2) {
        const size_t rows = mxGetM(bounds);
        request.lower.assign(mxGetPr(bounds), mxGetPr(bounds) + rows);
        request.upper.assign(mxGetPr(bounds) + rows, mxGetPr(bounds) + 2 * rows);
    }
    if (!mxIsStruct(targets) || mxGetNumberOfElements(targets) != 1)
        return failure.set(kModule, "InputNotStruc",
                           "Input[3] must be a structure of moment names (fields of liquidityMoments) to targets.\n");
    if (read_named_scalars(targets, "target", request.target_names, request.targets, "BadTarget", failure)) return 1;
    if (opts && !(mxIsStruct(opts) && mxGetNumberOfElements(opts) == 1))
        return failure.set(kModule, InputNotSingleStructure(4));
    EvaluationSettings settings;
    double display = 1;
    if (opts && read_options(opts, request, settings, display, failure)) return 1;
    // Display is a threshold: 1 and above show output, while 0, 0.5 and NaN turn it off.
    settings.display = display >= 1;

    // The view points into p's arrays, which stay alive for the whole call, so the estimation can
    // read the base parameters through it without a copy.
    const ParmView base = ViewOfStruct(p);
    WarnUnknownFields(kModule, base, KeyNames(ParameterTable<Parms>()));
    EstimationProblem problem;
    Refusal why;
    // Has to succeed before RunEstimation, which works on the problem filled here.
    if (PrepareEstimation(request, base, problem, why)) return failure.set(kModule, why);

    EstimationResult result;
    switch (RunEstimation(problem, base, settings, result, why)) {
    case EstimationOutcome::Refused: return failure.set(kModule, why);
    case EstimationOutcome::Interrupted:
        // The computations leave the stop request open, so this entry closes it; otherwise the
        // next call would find it still pending. The evaluations finished so far go into the
        // failure text.
        interrupt::clear();
        return failure.set(kModule, InterruptedEstimation(problem, AllEvaluations(result), settings.folder,
                                                          "opts.Folder"));
    case EstimationOutcome::Done: break;
    }
    // Built even when nothing is displayed, because the result carries the same text in its table
    // field.
    const std::string table = EstimateTable(problem, result.estimate) + "\n" + JacobianTable(problem, result.estimate);
    if (settings.display) {
        // Passed through "%s" so that a percent sign in the table is not taken as a format.
        console::print("\n%s", table.c_str());
        console::flush();
    }
    // The output is set only after every check and the estimation have passed, so a failed call
    // returns through the failure alone.
    plhs[0] = pack(p, targets, problem, result, table);
    return 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    Failure failure;
    // mexErrMsgIdAndTxt does not return here. Keeping the work in run means that its vectors and
    // strings are destroyed before the error is raised.
    if (run(nlhs, plhs, nrhs, prhs, failure)) mexErrMsgIdAndTxt(failure.id, "%s", failure.text);
}
