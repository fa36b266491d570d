// The estimate as a paper prints it, the same text in every host.
#pragma once

#include <string>

#include "analysis/estimation.h"

// The optimiser's verdict, then parameter, estimate, standard error and
// bounds, then moment, target, model and model - target.
std::string EstimateTable(const EstimationProblem& problem, const Estimate& estimate);

// The elasticity of each targeted moment to each parameter at the estimate,
// d log m / d log theta, with the steps of the differences.
std::string JacobianTable(const EstimationProblem& problem, const Estimate& estimate);
