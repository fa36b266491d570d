#include "solver/solve_entry.h"

const std::vector<const char*> kSolveOptionNames = {"InitialGuess"};

Refusal SolveRefusal(SolveOutcome outcome, const std::string& failure, int iteration)
{
    switch (outcome) {
    case SolveOutcome::Solved: break;
    case SolveOutcome::ReadFailed: return ParametersUnreadable();
    case SolveOutcome::GuessRefused: return RefusalOf("InitialGuess", failure);
    case SolveOutcome::SolveFailed: return RefusalOf("SolveModel", failure.empty() ? "Error in SolveModel." : failure);
    case SolveOutcome::Interrupted:
        return {"Interrupted", "Interrupted by the user at iteration " + std::to_string(iteration) +
                                   "; every array of the solve is released and no result is returned."};
    }
    return {};
}

std::string SolveWarning(const Solution& solution)
{
    return solution.info.stop == StopReason::MaxIters ? NotConvergedWarning(solution.info, solution.parms) : "";
}

Refusal UnknownSolveOption(const UnknownField& option)
{
    // "A", "A and B", "A, B and C".
    std::string names;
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
