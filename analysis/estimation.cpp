// The checks of a request and the arithmetic of an estimate around its
// searches: objective, starts, difference points, Jacobian and sandwich.
#include "analysis/estimation.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/parameter_table.h"

namespace {

// Marks a value not yet known: a weight left to its default, or a moment, derivative or standard
// error that could not be computed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The single map between names and optimizers, read in both directions by check_options and
// OptimizerName. The refusal text in check_options spells the names out again, so a new entry has
// to be added there too.
const std::vector<std::pair<Optimizer, const char*>> kOptimizers = {
    {Optimizer::Bobyqa, "bobyqa"}, {Optimizer::Sbplx, "sbplx"}, {Optimizer::NelderMead, "neldermead"},
    {Optimizer::Cobyla, "cobyla"}};

// Returns 1 so that a check can fill `why` and fail in one statement; the checks return 0 on
// success.
int refuse(Refusal& why, const char* mnemonic, const std::string& message)
{
    why.mnemonic = mnemonic;
    why.message = message;
    return 1;
}

std::string number(double x)
{
    // Ten significant digits with sign, point and a three-digit exponent take at most 17
    // characters, so 32 leaves room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", x);
    return text;
}

// The nearest of `known` to `name`, as the parameter reader names it.
std::string nearest(const std::string& name, const std::vector<const char*>& known)
{
    // Borrows the parameter reader's search for unknown fields by giving it a view whose one field
    // is `name`. The result is empty when the name is in fact known.
    ParmView view;
    view.has_element = true;
    view.fields.push_back({name});
    const std::vector<UnknownField> unknown = UnknownFields(view, known);
    return unknown.empty() ? std::string() : unknown.front().nearest;
}

int index_of(const std::string& name, const std::vector<std::string>& names)
{
    // Callers must test for -1 before converting the result to an unsigned index.
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

int check_keys(const EstimationRequest& r, EstimationProblem& p, Refusal& why)
{
    if (r.keys.empty()) return refuse(why, "NoKeys", "At least one parameter key must be estimated.");
    const auto& table = ParameterTable<Parms>();
    const std::vector<const char*> names = KeyNames(table);
    for (size_t k = 0; k < r.keys.size(); ++k) {
        const std::string& key = r.keys[k];
        const auto spec = std::find_if(table.begin(), table.end(), [&](const auto& s) { return key == s.key; });
        if (spec == table.end())
            return refuse(why, "UnknownKey",
                          "Unknown parameter key " + key + "; did you mean " + nearest(key, names) + "?");
        if (spec->type != KeyType::Double)
            return refuse(why, "NotEstimable",
                          "Parameter " + key + " is not a real scalar (a grid size, count or per-regime array) and " +
                              "cannot be estimated.");
        // Looks only at the keys before `k`, so the second occurrence is refused: for a, b, a the
        // check passes at 0 and 1 and fails at 2.
        if (std::find(r.keys.begin(), r.keys.begin() + static_cast<long>(k), key) != r.keys.begin() + static_cast<long>(k))
            return refuse(why, "DuplicateKey", "Parameter " + key + " is given twice.");
    }
    p.keys = r.keys;
    const size_t n = r.keys.size();
    // Must come before the loop below, which indexes both bounds by key.
    if (r.lower.size() != n || r.upper.size() != n)
        return refuse(why, "BadBounds",
                      "The bounds must be " + std::to_string(n) + " x 2: a lower and an upper bound for each key.");
    // Equal bounds are refused as well: the Jacobian step is a fraction of upper - lower, and a
    // width of 0 would make the difference quotient divide by 0.
    for (size_t k = 0; k < n; ++k)
        if (!std::isfinite(r.lower[k]) || !std::isfinite(r.upper[k]) || !(r.lower[k] < r.upper[k]))
            return refuse(why, "BadBounds",
                          "The bounds of " + r.keys[k] + " must be finite with lower < upper, got [" +
                              number(r.lower[k]) + ", " + number(r.upper[k]) + "].");
    p.lower = r.lower;
    p.upper = r.upper;
    return 0;
}

int check_start(const EstimationRequest& r, const ParmView& base, EstimationProblem& p, Refusal& why)
{
    const size_t n = p.keys.size();
    p.start.assign(n, kNaN);
    if (!r.start.empty() && r.start.size() != n)
        return refuse(why, "BadStart", "The start must have one value per key (" + std::to_string(n) + ").");
    for (size_t k = 0; k < n; ++k) {
        if (!r.start.empty()) {
            p.start[k] = r.start[k];
        } else {
            // Without a given start the key's current value in the parameters is used, which must
            // be a single number.
            const ParmField* f = base.find(p.keys[k].c_str());
            if (!f || !f->numeric || f->count != 1)
                return refuse(why, "BadStart",
                              "The parameters hold no real scalar " + p.keys[k] + " to start from; give a start.");
            p.start[k] = f->data[0];
        }
        // Written as a negation so that a NaN, which fails both comparisons, is refused. A start
        // exactly on a bound is accepted.
        if (!(p.start[k] >= p.lower[k] && p.start[k] <= p.upper[k]))
            return refuse(why, "BadStart",
                          "The start " + p.keys[k] + " = " + number(p.start[k]) + " lies outside its bounds [" +
                              number(p.lower[k]) + ", " + number(p.upper[k]) + "].");
    }
    return 0;
}

int check_targets(const EstimationRequest& r, EstimationProblem& p, Refusal& why)
{
    if (r.target_names.empty()) return refuse(why, "NoTargets", "At least one moment must be targeted.");
    // `p.moments` keeps positions in kMomentNames, not names, so that Objective and FinishEstimate
    // can index a moments array directly. Targets, weights and the data covariance stay in the
    // order of the request.
    const std::vector<std::string> moments(kMomentNames.begin(), kMomentNames.end());
    const std::vector<const char*> names(kMomentNames.begin(), kMomentNames.end());
    for (size_t i = 0; i < r.target_names.size(); ++i) {
        const std::string& name = r.target_names[i];
        const int m = index_of(name, moments);
        if (m < 0)
            return refuse(why, "UnknownMoment",
                          "Unknown moment " + name + " (a field of liquidityMoments); did you mean " +
                              nearest(name, names) + "?");
        // The search covers the targets accepted so far, which is why `p.moments` has to be empty
        // on entry.
        if (std::find(p.moments.begin(), p.moments.end(), m) != p.moments.end())
            return refuse(why, "DuplicateMoment", "Moment " + name + " is targeted twice.");
        p.moments.push_back(m);
        if (!std::isfinite(r.targets[i]))
            return refuse(why, "BadTarget",
                          "The target of " + name + " must be a finite number, got " + number(r.targets[i]) + ".");
    }
    p.targets = r.targets;
    // With fewer targets than keys the Jacobian could not have full column rank: 2 targets give 3
    // keys a rank of at most 2.
    if (p.moments.size() < p.keys.size())
        return refuse(why, "TooFewTargets",
                      std::to_string(p.keys.size()) + " keys cannot be estimated from " +
                          std::to_string(p.moments.size()) + " targets: give at least as many targets as keys.");
    return 0;
}

int check_weights(const EstimationRequest& r, EstimationProblem& p, Refusal& why)
{
    const size_t m = p.moments.size();
    // NaN stands for a weight not given. It cannot be confused with a given one, since the loop
    // below refuses weights that are not finite.
    p.weights.assign(m, kNaN);
    for (size_t j = 0; j < r.weight_names.size(); ++j) {
        const int i = index_of(r.weight_names[j], r.target_names);
        if (i < 0)
            return refuse(why, "UnknownWeight", "Weight " + r.weight_names[j] + " belongs to no targeted moment.");
        // A weight of 0 is allowed: it takes the target out of the fit while its moment is still
        // reported in the Jacobian.
        if (!(std::isfinite(r.weights[j]) && r.weights[j] >= 0))
            return refuse(why, "BadWeight",
                          "The weight of " + r.weight_names[j] + " must be a finite number of at least 0, got " +
                              number(r.weights[j]) + ".");
        p.weights[static_cast<size_t>(i)] = r.weights[j];
    }
    for (size_t i = 0; i < m; ++i) {
        if (!std::isnan(p.weights[i])) continue;
        if (p.targets[i] == 0)
            return refuse(why, "ZeroTarget",
                          "The target of " + r.target_names[i] +
                              " is 0, so its deviation cannot be taken relative to it: give it a weight.");
        // The default makes the squared deviation relative to the target. A target of 0.5 gets
        // weight 4, so a moment of 0.6 adds 4 * 0.1^2 = 0.04, the square of its 20% deviation.
        p.weights[i] = 1.0 / (p.targets[i] * p.targets[i]);
    }
    // With all weights 0 the objective would be 0 at every point and the search would have nothing
    // to minimise.
    if (std::all_of(p.weights.begin(), p.weights.end(), [](double w) { return w == 0; }))
        return refuse(why, "BadWeight", "At least one weight must be positive.");
    return 0;
}

int check_data(const EstimationRequest& r, EstimationProblem& p, Refusal& why)
{
    // Both or neither must be given, and the mnemonic names the one that is absent: a covariance
    // without observations gives BadObservations.
    if (r.has_data_cov != r.has_observations)
        return refuse(why, r.has_data_cov ? "BadObservations" : "BadDataCov",
                      "Standard errors need both the data moments' covariance and the number of observations.");
    // `p.data_cov` stays empty, which FinishEstimate takes to mean that no standard errors are
    // wanted.
    if (!r.has_data_cov) return 0;
    const size_t m = p.moments.size();
    if (r.data_cov.size() != m * m)
        return refuse(why, "BadDataCov",
                      "The data moments' covariance must be " + std::to_string(m) + " x " + std::to_string(m) +
                          ", in the order of the targets.");
    for (size_t i = 0; i < m; ++i)
        for (size_t j = 0; j < m; ++j) {
            // Compares each entry with its mirror image exactly, without a tolerance, so a
            // covariance symmetric only up to rounding is refused.
            const double a = r.data_cov[i + j * m], b = r.data_cov[j + i * m];
            if (!std::isfinite(a) || a != b || (i == j && a < 0))
                return refuse(why, "BadDataCov",
                              "The data moments' covariance must be finite and symmetric with a non-negative "
                              "diagonal.");
        }
    if (!(std::isfinite(r.observations) && r.observations > 0))
        return refuse(why, "BadObservations",
                      "The number of observations must be a positive number, got " + number(r.observations) + ".");
    p.data_cov = r.data_cov;
    p.observations = r.observations;
    return 0;
}

int check_options(const EstimationRequest& r, EstimationProblem& p, Refusal& why)
{
    int32_t evaluations = 0;
    if (!TruncateToInt32(r.max_evaluations, evaluations) || evaluations < 1)
        return refuse(why, "BadOption",
                      "MaxEvaluations must be a positive whole number, got " + number(r.max_evaluations) + ".");
    p.max_evaluations = evaluations;
    const auto o = std::find_if(kOptimizers.begin(), kOptimizers.end(),
                                [&](const auto& e) { return r.optimizer == e.second; });
    if (o == kOptimizers.end())
        return refuse(why, "BadOption",
                      "Unknown optimizer " + r.optimizer + "; one of bobyqa, sbplx, neldermead, cobyla.");
    p.optimizer = o->first;
    if (!StrategyOfName(r.strategy, p.strategy))
        return refuse(why, "BadOption", "Unknown strategy " + r.strategy + "; one of plain, robust, fast.");
    int32_t device = 0;
    if (!TruncateToInt32(r.device, device) || device < 0)
        return refuse(why, "BadOption", "The device must be a device number, got " + number(r.device) + ".");
    p.device = device;
    int32_t starts = 0;
    if (!TruncateToInt32(r.starts, starts) || starts < 1)
        return refuse(why, "BadOption", "Starts must be a positive whole number, got " + number(r.starts) + ".");
    p.starts = starts;
    // The upper limit of 2^64 keeps the conversion to uint64_t defined, and a NaN fails the first
    // comparison. The floor test refuses fractions instead of dropping them.
    if (!(r.seed >= 0 && r.seed < 0x1.0p64 && r.seed == std::floor(r.seed)))
        return refuse(why, "BadOption", "Seed must be a whole number of at least 0, got " + number(r.seed) + ".");
    p.seed = static_cast<uint64_t>(r.seed);
    // Profiled keys are stored as positions in `p.keys`, the form ProfilePoints takes, so the keys
    // must have been checked already.
    for (const std::string& key : r.profile) {
        const int k = index_of(key, p.keys);
        if (k < 0) return refuse(why, "BadOption", "Profile names " + key + ", which is not an estimated key.");
        p.profile.push_back(static_cast<size_t>(k));
    }
    int32_t points = 0;
    if (!TruncateToInt32(r.profile_points, points) || points < 2)
        return refuse(why, "BadOption",
                      "ProfilePoints must be a whole number of at least 2, got " + number(r.profile_points) + ".");
    p.profile_points = points;
    return 0;
}

}  // namespace

const char* OptimizerName(Optimizer o)
{
    for (const auto& [optimizer, name] : kOptimizers)
        if (optimizer == o) return name;
    return "";
}

int PrepareEstimation(const EstimationRequest& r, const ParmView& base, EstimationProblem& p, Refusal& why)
{
    // Clears what an earlier request left behind. The checks append to `moments` and `profile`, so
    // old entries would otherwise count as duplicates or be profiled again.
    p = EstimationProblem();
    // The order matters: the start is tested against the bounds, the weights and the data
    // covariance need the targets, and the profile needs the keys. Evaluation stops at the first
    // refusal, so `why` describes that one.
    if (check_keys(r, p, why) || check_start(r, base, p, why) || check_targets(r, p, why) ||
        check_weights(r, p, why) || check_data(r, p, why) || check_options(r, p, why))
        return 1;
    Parms parms;
    // A trial read whose result is dropped: a start can lie within its bounds and still be refused
    // by the parameter reader, and this finds it before any search begins.
    if (ReadParms(parms, ViewWithValues(base, p, p.start), GridLimits::Solver))
        return refuse(why, "ReadParms", "Error reading parameters.");
    return 0;
}

ParmView ViewWithValues(const ParmView& base, const EstimationProblem& problem, const std::vector<double>& values)
{
    ParmView view = base;
    for (size_t k = 0; k < problem.keys.size(); ++k) {
        ParmField f;
        f.name = problem.keys[k];
        f.numeric = true;
        f.count = 1;
        // The field points into `values` and copies nothing, so `values` must outlive the returned
        // view and must not be resized while the view is in use.
        f.data = &values[k];
        // A key the base already holds is replaced in place. One it lacks, possible when the
        // request gave its own start, is appended.
        auto it = std::find_if(view.fields.begin(), view.fields.end(), [&](const ParmField& g) { return g.name == f.name; });
        if (it == view.fields.end())
            view.fields.push_back(f);
        else
            *it = f;
    }
    return view;
}

double Objective(const EstimationProblem& problem, const std::array<double, kMoments>& moments)
{
    double sum = 0;
    for (size_t i = 0; i < problem.moments.size(); ++i) {
        // Moments are looked up by their position in kMomentNames, targets and weights by their
        // position in the request. A NaN in a targeted moment makes the whole sum NaN, even under
        // a weight of 0, because 0 times NaN is NaN.
        const double d = moments[static_cast<size_t>(problem.moments[i])] - problem.targets[i];
        sum += problem.weights[i] * d * d;
    }
    return sum;
}

std::vector<std::vector<double>> StartDesign(const EstimationProblem& problem, int count, uint64_t seed)
{
    // The problem's own start comes first, so a count of 1 gives just that. The other count - 1
    // points form a Latin hypercube over the bounds.
    std::vector<std::vector<double>> starts{problem.start};
    const int design = count - 1;
    if (design < 1) return starts;
    // mt19937_64's numbers are fixed by the C++ standard; the shuffle and
    // the uniform draws are written out because the library's are not.
    std::mt19937_64 draw(seed);
    // The top 53 bits, scaled by 2^-53, give a double in [0, 1) without rounding.
    auto uniform = [&] { return static_cast<double>(draw() >> 11) * 0x1.0p-53; };
    const size_t n = problem.keys.size();
    std::vector<std::vector<double>> unit(static_cast<size_t>(design), std::vector<double>(n));
    for (size_t k = 0; k < n; ++k) {
        // Each key gets its own random permutation of the strata, so that over the design every
        // one of its equal slices is used exactly once.
        std::vector<int> strata(static_cast<size_t>(design));
        for (int s = 0; s < design; ++s) strata[static_cast<size_t>(s)] = s;
        // A Fisher-Yates shuffle from the end. The order of the draws, shuffle first and then one
        // uniform per point for each key, fixes which design a seed yields.
        for (int s = design - 1; s > 0; --s)
            std::swap(strata[static_cast<size_t>(s)], strata[draw() % static_cast<uint64_t>(s + 1)]);
        // Places the point at random within its slice: with 4 design points, stratum 2 and a draw
        // of 0.5 give (2 + 0.5) / 4 = 0.625, which bounds of 0 and 10 turn into 6.25.
        for (int s = 0; s < design; ++s)
            unit[static_cast<size_t>(s)][k] = (strata[static_cast<size_t>(s)] + uniform()) / design;
    }
    for (const std::vector<double>& u : unit) {
        std::vector<double> x(n);
        for (size_t k = 0; k < n; ++k) x[k] = problem.lower[k] + u[k] * (problem.upper[k] - problem.lower[k]);
        starts.push_back(x);
    }
    return starts;
}

std::vector<std::vector<double>> JacobianPoints(const EstimationProblem& problem, const std::vector<double>& at,
                                                std::vector<double>& steps)
{
    const size_t n = problem.keys.size();
    std::vector<std::vector<double>> points;
    steps.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        // The step scales with the width of the bounds, not with the value, so a key whose
        // estimate is 0 still gets a usable step.
        const double h = kJacobianStep * (problem.upper[k] - problem.lower[k]);
        steps[k] = h;
        double up = at[k] + h, down = at[k] - h;
        // Near a bound the central difference becomes one-sided, so that no point leaves the
        // bounds on that side. With bounds 0 and 1 and a step of 0.01, a value of 0.005 is
        // evaluated at 0.015 and 0.005.
        if (down < problem.lower[k]) {
            up = at[k] + h;
            down = at[k];
        } else if (up > problem.upper[k]) {
            up = at[k];
            down = at[k] - h;
        }
        // Key `k` gives points 2k (up) and 2k + 1 (down); FinishEstimate relies on this order.
        for (double v : {up, down}) {
            std::vector<double> x = at;
            x[k] = v;
            points.push_back(x);
        }
    }
    return points;
}

std::vector<std::vector<double>> ProfilePoints(const EstimationProblem& problem, const std::vector<double>& at,
                                               size_t key, int count)
{
    std::vector<std::vector<double>> points;
    const double lo = problem.lower[key], hi = problem.upper[key];
    for (int i = 0; i < count; ++i) {
        std::vector<double> x = at;
        // The last point is set to `hi` itself, since the formula could round to just beyond it.
        // For 0 to 1 and 5 points the values are 0, 0.25, 0.5, 0.75 and 1. A single point stays at
        // the estimate.
        x[key] = count == 1 ? at[key] : i == count - 1 ? hi : lo + (hi - lo) * i / (count - 1);
        points.push_back(x);
    }
    return points;
}

// `jacobian_points` must be the evaluations of JacobianPoints at `best.values`, in the same order.
Estimate FinishEstimate(const EstimationProblem& problem, const SearchResult& best,
                        const std::vector<Evaluation>& jacobian_points)
{
    Estimate e;
    e.search = best;
    e.moments.fill(kNaN);
    // Recovers the moments at the optimum from the trail by exact comparison of the values.
    // Without a converged match they stay NaN, and so do the elasticities.
    for (const Evaluation& v : best.trail)
        if (v.values == best.values && v.converged) e.moments = v.moments;

    const size_t n = problem.keys.size(), m = problem.moments.size();
    // Called for the steps alone; the points themselves have already been evaluated.
    JacobianPoints(problem, best.values, e.steps);
    e.jacobian.assign(m * n, kNaN);
    e.elasticities.assign(m * n, kNaN);
    // Stops where a pair is incomplete, leaving the remaining columns NaN: 5 evaluations fill the
    // columns of keys 0 and 1 only.
    for (size_t k = 0; k < n && 2 * k + 1 < jacobian_points.size(); ++k) {
        const Evaluation& up = jacobian_points[2 * k];
        const Evaluation& down = jacobian_points[2 * k + 1];
        // Taken from the points actually evaluated, so the quotient is right both for a central
        // difference, about two steps wide, and for a one-sided one.
        const double dx = up.values[k] - down.values[k];
        for (size_t i = 0; i < m; ++i) {
            const size_t moment = static_cast<size_t>(problem.moments[i]);
            const double d = (up.moments[moment] - down.moments[moment]) / dx;
            e.jacobian[i + k * m] = d;
            // The relative change of the moment per relative change of the key: a derivative of 2
            // at a value of 0.5 and a moment of 4 gives 0.25.
            e.elasticities[i + k * m] = d * best.values[k] / e.moments[moment];
        }
    }

    if (problem.data_cov.empty()) {
        e.se_note = "no standard errors: they need the data moments' covariance and the number of observations";
        return e;
    }
    // Sized before the tests below, so that a failure leaves NaN arrays of full shape, whereas a
    // request without data leaves them empty.
    e.covariance.assign(n * n, kNaN);
    e.se.assign(n, kNaN);
    if (std::any_of(e.jacobian.begin(), e.jacobian.end(), [](double d) { return !std::isfinite(d); })) {
        e.se_note = "no standard errors: a point of the Jacobian gave no moments";
        return e;
    }
    // With Gw = W^1/2 G the covariance is P (W^1/2 S W^1/2) P' for the
    // pseudo-inverse P = (Gw'Gw)^-1 Gw', found by a pivoting QR of Gw: its
    // rounding grows with the condition of Gw, not of G'WG, whose square
    // the default weights (1 / target^2, of very different sizes) make huge.
    using Matrix = Eigen::MatrixXd;
    const long rows = static_cast<long>(m), cols = static_cast<long>(n);
    Eigen::VectorXd root(rows);
    for (long i = 0; i < rows; ++i) root(i) = std::sqrt(problem.weights[static_cast<size_t>(i)]);
    // Eigen's default storage is by column, which matches the index i + k * m used to fill the
    // Jacobian.
    const Matrix G = Eigen::Map<const Matrix>(e.jacobian.data(), rows, cols);
    const Matrix Gw = root.asDiagonal() * G;
    // Scales the covariance by the number of observations: a variance of 4 over 100 observations
    // becomes 0.04, a standard error of 0.2.
    const Matrix S = Eigen::Map<const Matrix>(problem.data_cov.data(), rows, rows) / problem.observations;
    const Eigen::ColPivHouseholderQR<Matrix> qr(Gw);
    // The rank is numerical, judged by Eigen's threshold. Zero weights lower it too: 3 targets
    // with two weights of 0 leave a single nonzero row, too few for 2 keys.
    if (qr.rank() < cols) {
        e.se_note = "no standard errors: the weighted Jacobian has not full column rank (the targets do not "
                    "identify every key)";
        return e;
    }
    // Solving for the identity in the least-squares sense gives the pseudo-inverse, with one row
    // per key and one column per target.
    const Matrix P = qr.solve(Matrix::Identity(rows, rows));
    const Matrix B = P * (root.asDiagonal() * S * root.asDiagonal()) * P.transpose();
    // Symmetric as it is in exact arithmetic.
    const Matrix V = (B + B.transpose()) / 2;
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) e.covariance[a + b * n] = V(static_cast<long>(a), static_cast<long>(b));
        e.se[a] = std::sqrt(V(static_cast<long>(a), static_cast<long>(a)));
    }
    return e;
}

size_t BestSearch(const std::vector<SearchResult>& searches)
{
    size_t best = 0;
    // A NaN never wins a comparison, so the second test lets any later search replace a NaN best:
    // NaN, 3, NaN, 2 selects index 3. Ties keep the earlier search. An empty list also gives 0, so
    // callers need at least one search before indexing.
    for (size_t s = 1; s < searches.size(); ++s)
        if (searches[s].objective < searches[best].objective || std::isnan(searches[best].objective)) best = s;
    return best;
}
