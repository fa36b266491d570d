// The two outputs of a solve: the result structure of runLiquidityVfi (the
// iteration count and last errors, the nine state arrays, the transition
// matrices and grids, each one column) and its record `info`: how the last
// solve's loop went and the route of the strategy that reached it.
#pragma once

#include "model/output_table.h"
#include "solver/convergence.h"
#include "solver/solve.h"

const OutputTable& SolutionTable();
const OutputTable& ConvergenceTable();

Output SolutionOutput(const Solution& solution);
Output ConvergenceOutput(const Solution& solution);
