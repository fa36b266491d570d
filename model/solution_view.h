// A runLiquidityVfi result as the analysis routines read it, whatever the
// host: pointers into the caller's arrays, checked against the grids of the
// parameters it is said to belong to. A host builds the result's fields as a
// ParmView (the MEX hosts with ViewOfStruct, a Python binding from its
// arrays); the view lives only while those arrays do.
#pragma once

#include <string>

#include "model/liquidity_risk_averse_mex_defs.h"
#include "model/parameter_view.h"
#include "model/refusal.h"

struct SolutionView {
    // n = nb * nmpr * ny entries each, in the solver's state order.
    const double *CVD = nullptr, *CVND = nullptr, *qH_ND = nullptr, *qL_ND = nullptr, *qH_D = nullptr,
                 *qL_D = nullptr, *defprob = nullptr, *defthresh = nullptr, *idx_bchoice = nullptr;
    double iter = 0;
    double err_qH_ND = 0, err_qL_ND = 0, err_qH_D = 0, err_qL_D = 0, err_defprob = 0, err_CVD = 0, err_CVND = 0;
};

// Fills `solution` from the fields of a result. Every field of a
// runLiquidityVfi result must be there, numeric and of the size the grids of
// `parms` give it, the seven iterated arrays finite, and the grids and
// transition matrices it carries must be those `parms` builds. Returns 0, or
// 1 after printing what is wrong. Whether the arrays solve the model of
// `parms` is for solver/solution_check.h to tell.
int ReadSolution(const ParmView& result, const Parms& parms, SolutionView& solution);

// The solver's own test: every price and default-probability error within
// errtolQ and both value-function errors within errtolV (NaN fails).
bool SolutionConverged(const SolutionView& solution, const Parms& parms);

// The parameters of an analysis: ReadParms with the solver's grid limits,
// then the solver's parameter checks (silent when they pass). Refusal
// ReadParms or CheckParms once the reader or the checks have printed why.
Refusal ReadCheckedParms(const ParmView& params, Parms& parms);

// The parameters and the result an analysis entry takes, read as every such
// entry reads them: ReadCheckedParms, then ReadSolution. Refusal ReadParms, CheckParms or
// BadSolution once the reader or the checks have printed why; `warning` is
// the NotConverged warning of a result that fails SolutionConverged, else
// empty. Whether the result solves the model of the parameters is for
// CheckSolution (solver/solution_check.h) to tell, where the analysis runs.
Refusal ReadAnalysisInput(const ParmView& params, const ParmView& result, Parms& parms, SolutionView& solution,
                          std::string& warning);
