/*
 * Turns the endings of a solve and the misuse of its options into the identifiers and texts an
 * entry reports. A refusal stands in place of a result, while the warning accompanies one; an
 * empty Refusal or an empty string means there is nothing to report. Option names come from the
 * host through StrategyOptionNames, so the same sentences serve each host's spelling.
 */
#include "solver/solve_entry.h"

#include "solver/strategies/fixed_point.h"

const std::vector<const char*> kSolveOptionNames = {"InitialGuess", "Strategy", "StartFrom"};

Refusal SolveRefusal(SolveOutcome outcome, const std::string& failure, int iteration)
{
    // Solved leaves the switch and reaches the empty refusal at the end. `iteration` enters only
    // the Interrupted text, and `failure` only those of the guess, the start and the driver.
    switch (outcome) {
    case SolveOutcome::Solved: break;
    case SolveOutcome::ReadFailed: return ParametersUnreadable();
    case SolveOutcome::GuessRefused: return RefusalOf("InitialGuess", failure);
    case SolveOutcome::StartRefused: return RefusalOf("StartFrom", failure);
    case SolveOutcome::SolveFailed: return RefusalOf("SolveModel", failure.empty() ? "Error in SolveModel." : failure);
    case SolveOutcome::Interrupted:
        return {"Interrupted", "Interrupted by the user at iteration " + std::to_string(iteration) +
                                   "; every array of the solve is released and no result is returned."};
    }
    return {};
}

std::string SolveWarning(const Solution& solution)
{
    const ConvergenceInfo& info = solution.info;
    // Only the iteration limit earns a warning here. An interrupted solve gets none, as
    // SolveRefusal already covers that outcome.
    if (solution.report.strategy != Strategy::Robust)
        return info.stop == StopReason::MaxIters ? NotConvergedWarning(info, solution.parms) : "";
    // The robust strategy is judged by its fixed-point test, so a result can have info.converged
    // set and still be warned about.
    if (solution.report.fixed_point || info.stop == StopReason::Interrupted) return "";
    // A result that met the tolerances in its last pass but is no fixed point.
    const std::string verdict =
        info.converged ? "Converged after " + std::to_string(info.iterations) +
                             " iterations, but a solve started from the result did not converge again within " +
                             std::to_string(kFixedPointPasses) + " iterations: it is no fixed point."
                       : NotConvergedWarning(info, solution.parms);
    return verdict + RouteSummary(solution.report);
}

Refusal UnknownSolveOption(const UnknownField& option)
{
    // "A", "A and B", "A, B and C".
    std::string names;
    // The last name is joined by " and ", earlier ones by a comma: the three names give
    // "InitialGuess, Strategy and StartFrom".
    for (size_t k = 0; k < kSolveOptionNames.size(); ++k) {
        if (k > 0) names += k + 1 == kSolveOptionNames.size() ? " and " : ", ";
        names += kSolveOptionNames[k];
    }
    return {"UnknownOption",
            "Unknown option " + option.name + "; did you mean " + option.nearest + "? The options are " + names + "."};
}

Refusal GuessNotStructure(const std::string& name, const char* structure)
{
    return {"InitialGuess", name + " must be " + structure + " holding " + kInitialGuessFields +
                                " (a previous result will do)."};
}

Refusal ReadStrategy(const std::string& name, const StrategyOptionNames& names, Strategy& strategy)
{
    // The name is matched by StrategyOfName, which also fills `strategy`; a caller should use that
    // value only when the refusal is empty.
    if (StrategyOfName(name, strategy)) return {};
    return {"Strategy", names.strategy + " must be 'plain', 'robust' or 'fast'."};
}

Refusal StrategyOptionsRefusal(const StrategyOptions& options, const StrategyOptionNames& names)
{
    // The two tests need opposite strategies, so at most one can apply and their order does not
    // matter. With both options given, the strategy decides which one is refused.
    if (options.initial_guess && options.strategy == Strategy::Robust)
        return {"InitialGuess", names.guess + " starts the plain and fast strategies; give the robust strategy a "
                                              "start as " +
                                    names.start_form + "."};
    if (options.start_parameters && options.strategy != Strategy::Robust)
        return {"StartFrom", names.start + " is the start of the robust strategy (" + names.strategy +
                                 "); the plain and fast strategies start from " + names.guess + "."};
    return {};
}

Refusal StartNotPair(const StrategyOptionNames& names)
{
    return {"StartFrom", names.start + " must hold a calibration of the same grid and its solution: " +
                             names.start_form + "."};
}
