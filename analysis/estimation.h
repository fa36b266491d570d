// Moment matching on the exact moments: the rules of an estimate that every
// host follows, so that Octave, MATLAB and Python give the same estimate from
// the same start. A host turns its call into an EstimationRequest (names and
// numbers), the core checks it into an EstimationProblem, evaluates
// parameter vectors (one solve and the exact moments each), runs the
// optimiser over them, and turns the best search and the evaluations around
// its result into the estimate: Jacobian, standard errors and tables.
//
// The objective is J(theta) = sum_i w_i (m_i(theta) - t_i)^2 over the
// targeted moments i, with weights w_i = 1 / t_i^2 unless given (each squared
// deviation relative to its target). An evaluation that gives no moments
// (its solve does not converge, or its chain has no unique stationary
// distribution) is kept in the trail with NaN moments and, within a search,
// the penalty objective: twice the largest objective of an evaluation with
// moments before it in that search, and at least kFailedObjectiveFloor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/moments.h"
#include "model/refusal.h"
#include "model/parameter_view.h"
#include "solver/strategies/route.h"

constexpr double kFailedObjectiveFloor = 1.0;
// Central differences of the exact moments with this step, as a share of
// each parameter's bound interval; one-sided where a bound is nearer.
constexpr double kJacobianStep = 1e-3;
// The search stops when a step moves each parameter by less than this share
// of its bound interval, or the objective by less than kObjectiveTolerance.
constexpr double kParameterTolerance = 1e-6;
constexpr double kObjectiveTolerance = 1e-14;
// The optimiser's first steps, as a share of each bound interval.
constexpr double kInitialStep = 0.1;

// The optimisers of NLopt the search may use (bound-constrained,
// derivative-free); BOBYQA is the default.
enum class Optimizer { Bobyqa, Sbplx, NelderMead, Cobyla };
// Names as the hosts' options spell them: "bobyqa", "sbplx", "neldermead",
// "cobyla".
const char* OptimizerName(Optimizer o);

// The estimation as a host hands it over, before any check.
struct EstimationRequest {
    std::vector<std::string> keys;
    std::vector<double> lower, upper;  // one per key
    std::vector<double> start;         // one per key; empty: the values of the base parameters
    std::vector<std::string> target_names;
    std::vector<double> targets;
    std::vector<std::string> weight_names;  // a subset of target_names; the others keep the default
    std::vector<double> weights;
    // The data moments' covariance Omega, targets x targets in the order of
    // target_names (column-major; symmetric), and the sample length N: the
    // covariance of the data moments is Omega / N. Both or neither.
    std::vector<double> data_cov;
    double observations = 0;
    bool has_data_cov = false, has_observations = false;
    double max_evaluations = 200;
    std::string optimizer = "bobyqa";
    // How each evaluation solves: a strategy's name (solver/strategies/).
    std::string strategy = "robust";
    double device = 0;
    // Searches from the start and from starts - 1 points of a design drawn
    // from `seed`; the best wins.
    double starts = 1, seed = 0;
    // Keys whose one-parameter profile of the objective is wanted, on
    // `profile_points` points of their bounds.
    std::vector<std::string> profile;
    double profile_points = 11;
};

// A checked request: keys of real scalar parameters, their bounds and start,
// the targeted moments (indices into kMomentNames) with their values and
// weights.
struct EstimationProblem {
    std::vector<std::string> keys;
    std::vector<double> lower, upper, start;
    std::vector<int> moments;
    std::vector<double> targets, weights;
    std::vector<double> data_cov;  // empty: no standard errors
    double observations = 0;
    int max_evaluations = 200;
    Optimizer optimizer = Optimizer::Bobyqa;
    Strategy strategy = Strategy::Robust;
    int device = 0;
    int starts = 1;
    uint64_t seed = 0;
    std::vector<size_t> profile;  // indices into keys
    int profile_points = 11;
};

// Checks `request` against the base parameters `base` (which must read as
// a calibration, with the start put in) and fills `problem`. Returns 0, or 1
// with `why` set. Refusals, in the order checked: NoKeys, UnknownKey,
// NotEstimable (a key that is no real scalar), DuplicateKey, BadBounds,
// BadStart (outside the bounds or not finite), NoTargets, UnknownMoment,
// DuplicateMoment, BadTarget (NaN or infinite), TooFewTargets (fewer
// targets than keys), UnknownWeight, BadWeight, ZeroTarget (a default weight
// of a zero target), BadDataCov, BadObservations, BadOption (evaluations,
// optimiser, strategy, device, starts, seed, profile), ReadParms (the reader has
// printed why).
int PrepareEstimation(const EstimationRequest& request, const ParmView& base, EstimationProblem& problem,
                      Refusal& why);

// The base parameters with the estimated keys set to `values`: a view that
// points into `base` and into `values`, which must outlive it.
ParmView ViewWithValues(const ParmView& base, const EstimationProblem& problem, const std::vector<double>& values);

// What one parameter vector gave.
struct Evaluation {
    std::vector<double> values;
    std::array<double, kMoments> moments{};  // every moment of liquidityMoments; NaN when none were found
    std::array<double, kEdgeMasses> edge_mass{NAN, NAN, NAN};  // the moments' masses at the grids' edges
    double objective = 0;
    bool converged = false;  // the solve converged and the moments were found
    std::string route;       // the solves of the strategy (RouteSteps)
    std::string failure;     // why there are no moments; empty when there are
    double seconds = 0;
    std::string purpose;  // "search", "jacobian" or "profile"
    int start = 0;        // the search (1-based) it belongs to; 0 for the others
};

// The objective of moments (NaN when any targeted moment is NaN).
double Objective(const EstimationProblem& problem, const std::array<double, kMoments>& moments);

// The Latin hypercube of `count` starts: the problem's own start first, then
// count - 1 points of a design drawn from `seed`, one in each of count - 1
// equal strata of every bound interval (the same numbers on every platform).
std::vector<std::vector<double>> StartDesign(const EstimationProblem& problem, int count, uint64_t seed);

// The points of the Jacobian at `at`: for each key a pair of points, at ±h
// (h = kJacobianStep times the bound interval), or at 0 and +h (0 and -h)
// when the lower (upper) bound is less than h away. Point 2k is the upper
// one of key k, point 2k + 1 the lower one; `steps` gets h.
std::vector<std::vector<double>> JacobianPoints(const EstimationProblem& problem, const std::vector<double>& at,
                                                std::vector<double>& steps);

// `count` points along the bound interval of key `key` (evenly spaced, both
// ends included), the other keys at `at`.
std::vector<std::vector<double>> ProfilePoints(const EstimationProblem& problem, const std::vector<double>& at,
                                               size_t key, int count);

// The result of one search from one start.
struct SearchResult {
    std::vector<double> values;
    double objective = 0;
    bool converged = false;  // the optimiser's verdict
    std::string message;     // in words
    int evaluations = 0;
    std::vector<Evaluation> trail;  // in the order the optimiser asked for them
    int start = 0;
};

// The estimate a paper reports.
struct Estimate {
    SearchResult search;  // the best search
    std::array<double, kMoments> moments{};
    // Targeted moments x keys, column-major: d m_i / d theta_j, and the
    // elasticities d log m_i / d log theta_j at the estimate. NaN where a
    // point of the difference gave no moments.
    std::vector<double> jacobian, elasticities, steps;
    // Keys x keys, column-major, and the square roots of its diagonal; empty
    // without the data moments' covariance. NaN when the weighted Jacobian
    // has not full column rank (a key the targets do not identify).
    std::vector<double> covariance, se;
    std::string se_note;  // why there are no standard errors, if there are none
};

// The estimate from the best search and the evaluations at the points of
// JacobianPoints(problem, best.values): the Jacobian by finite differences
// and, with the data moments' covariance Omega and N observations, the
// sandwich covariance of minimum distance with the weights W:
//   (G'WG)^-1 G'W (Omega / N) W G (G'WG)^-1.
Estimate FinishEstimate(const EstimationProblem& problem, const SearchResult& best,
                        const std::vector<Evaluation>& jacobian_points);

// Of several searches, the one with the lowest objective (the first among
// equals; a NaN objective never wins).
size_t BestSearch(const std::vector<SearchResult>& searches);
