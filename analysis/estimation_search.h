// The evaluations of an estimation and its searches: each parameter vector
// is one solve of the base calibration with the estimated keys set, from
// zero, and its exact moments, so that an evaluation is a function of its
// parameters alone (never of what was solved before it), the same in every
// host and on any number of threads. The search runs one of NLopt's
// derivative-free, bound-constrained optimisers over them.
#pragma once

#include <string>
#include <vector>

#include "analysis/estimation.h"
#include "analysis/estimation_trail.h"

enum class EstimationOutcome { Done, Refused, Interrupted };

// Where the evaluations go besides their result: a trail folder ("" for
// none; an earlier trail there is resumed: a point it holds is not solved
// again) and a progress line per evaluation when `display` is on.
struct EvaluationSettings {
    std::string folder;
    bool display = false;
};

// Solves at `values` and fills `e` (its purpose and start are the caller's).
// Interrupted: the user asked to stop; the request is still open for the
// entry to report and clear.
EstimationOutcome Evaluate(const EstimationProblem& problem, const ParmView& base, const std::vector<double>& values,
                           Evaluation& e);

// Evaluates `points` in order with the given purpose, recording them in the
// trail file trail_<tag>.csv of the settings' folder. Refused: the trail
// could not be read or written (`why`). Interrupted: as for Evaluate; the
// points done so far are in `out` and in the trail.
EstimationOutcome EvaluatePoints(const EstimationProblem& problem, const ParmView& base,
                                 const std::vector<std::vector<double>>& points, const std::string& purpose,
                                 const std::string& tag, const EvaluationSettings& settings,
                                 std::vector<Evaluation>& out, Refusal& why);

// One search from `start` (search number `start_index`, 1-based), recorded
// in trail_search_<start_index>.csv. Outcomes as for EvaluatePoints; the
// evaluations done are in `result.trail` either way.
EstimationOutcome Search(const EstimationProblem& problem, const ParmView& base, const std::vector<double>& start,
                         int start_index, const EvaluationSettings& settings, SearchResult& result,
                         Refusal& why);

// Everything an estimation computed: its searches, the points of the
// Jacobian around the best, the profiles, and the estimate.
struct EstimationResult {
    std::vector<SearchResult> searches;
    std::vector<Evaluation> jacobian;
    std::vector<std::vector<Evaluation>> profiles;  // one per problem.profile key
    Estimate estimate;
};

// Every evaluation of `result` in the order they ran: the searches', the
// Jacobian's, the profiles'.
std::vector<Evaluation> AllEvaluations(const EstimationResult& result);

// The whole estimation on this thread: the searches from StartDesign, the
// Jacobian points around the best (trail_jacobian.csv), the profiles
// (trail_profile_<key>.csv), and FinishEstimate. Outcomes as for Search;
// what was done is in `result` either way.
EstimationOutcome RunEstimation(const EstimationProblem& problem, const ParmView& base,
                                const EvaluationSettings& settings, EstimationResult& result, Refusal& why);

// Writes `evaluations` to a new trail folder of the system's temporary
// folder (an interrupted estimation without a folder of its own keeps its
// trail there); returns the folder, or "" when it cannot be written.
std::string KeepTrail(const EstimationProblem& problem, const std::vector<Evaluation>& evaluations);

// Interrupted: the refusal of an estimation the user stopped after the
// evaluations `done`, which are in `folder`'s trail, or, without one, in
// the folder KeepTrail makes; `resume` names the option that resumes it
// ("opts.Folder", "folder=").
Refusal InterruptedEstimation(const EstimationProblem& problem, const std::vector<Evaluation>& done,
                              const std::string& folder, const char* resume);
