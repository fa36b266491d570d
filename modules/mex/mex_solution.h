// The MEX side of the modules that analyse a solution: the parameter
// structure and a runLiquidityVfi result read into the host-neutral record
// and view (model/solution_view.h).
#pragma once

#include "mex.h"
#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/solution_view.h"
#include "modules/mex/mex_failure.h"

// Reads the parameters `p` and the result `out` of `module`. On failure it
// sets "<module>:InputNotStruc", "<module>:ReadParms" or
// "<module>:BadSolution" and returns 1 (the reason is on the console). A
// result that did not converge gives the warning "<module>:NotConverged".
// `solution` points into `out`.
int ReadParmsAndSolution(const char* module, const mxArray* p, const mxArray* out, Parms& parms,
                         SolutionView& solution, Failure& failure);
