// The two outputs of a solve: the result structure of runLiquidityVfi (the
// iteration count and last errors, the nine state arrays, the transition
// matrices and grids, each one column) and its convergence record `info`.
#pragma once

#include "model/output_table.h"
#include "solver/convergence.h"
#include "solver/solve.h"

const OutputTable& SolutionTable();
const OutputTable& ConvergenceTable();

Output SolutionOutput(const Solution& solution);
Output ConvergenceOutput(const ConvergenceInfo& info);
