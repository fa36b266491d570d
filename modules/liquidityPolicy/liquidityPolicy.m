%LIQUIDITYPOLICY Exact policy of a solved model as a function of the m shock.
%   POL = LIQUIDITYPOLICY(P, OUT) runs the Bellman step's own top-down
%   sweep over the m shock once more, on the arrays of the result OUT of
%   runLiquidityVfi solved with the parameter structure P, and returns for
%   every state in good standing the partition of [msd_mlb, msd_mub] that
%   it finds: the borrower defaults below the threshold defthresh, and on
%   each interval above it holds one debt choice.
%
%   The CPU build runs the sweep on OpenMP threads, the GPU build on device
%   0; both give the same policy.
%
%   Inputs:
%     P    the parameter structure of the solve (see BASELINE_PARAMETERS)
%     OUT  the result of runLiquidityVfi(P, ...): every one of its 23
%          fields, of the sizes the grids of P give
%
%   Output POL, a structure. Here nb = gridsize_b, nmpr = gridsize_mpr,
%   ny = gridsize_tfp, and K is the largest number of intervals of any
%   state; element (k, ib, impr, iy) belongs to interval k (from the top of
%   the shock range down) of the state with debt point ib, mpr point impr
%   and TFP point iy (1-based, as liquiditySolutionArrays indexes).
%     field           size            content
%     defthresh       nb x nmpr x ny  default threshold: the borrower
%                                     defaults when m lies below it
%     defprob_now     nb x nmpr x ny  probability of defaulting this period
%     nintervals      nb x nmpr x ny  number of intervals of the state
%     m_lo, m_hi      K x nb x nmpr x ny
%                                     ends of each interval (NaN beyond a
%                                     state's own intervals)
%     prob            K x nb x nmpr x ny
%                                     probability of the interval under the
%                                     truncated normal of m (0 beyond)
%     cash            K x nb x nmpr x ny
%                                     cash of the choice held there:
%                                     consumption is m + cash (NaN beyond)
%     choice          K x nb x nmpr x ny
%                                     1-based debt index chosen on the
%                                     interval (0 beyond)
%     choice_at_mean  nb x nmpr x ny  1-based debt index held at
%                                     m = msd_mmean, 0 where the borrower
%                                     defaults there
%   The intervals tile [defthresh, msd_mub]; their probabilities and
%   defprob_now add up to 1. The sweep runs on the arrays as returned, so
%   defthresh can differ from OUT.defthresh, which came from the arrays of
%   the last iteration before its damping, by that iteration's change.
%   choice_at_mean - 1 equals OUT.idx_bchoice except where the mean lies in
%   the default region (idx_bchoice ignores default) or within the
%   bisection tolerance errtol_bisect of a switch point.
%
%   Errors (identifier, message, when):
%     liquidityPolicy:nrhs           "Correct format: pol =
%         liquidityPolicy(parm_struc, out)": not exactly two inputs.
%     liquidityPolicy:nlhs           the same message: more than one output.
%     liquidityPolicy:InputNotStruc  "Input[0] must be a structure." or
%         "Input[1] must be a structure."
%     liquidityPolicy:ReadParms      "Error reading parameters.": as for
%         runLiquidityVfi, the reader has printed which key it refused.
%     liquidityPolicy:CheckParms     "Error with parameter(s).": P fails
%         the solver's parameter checks (their warnings are printed), as
%         runLiquidityVfi would refuse it.
%     liquidityPolicy:BadSolution    "Input[1] is not a runLiquidityVfi
%         result of these parameters.": a field is missing or not numeric,
%         has a size other than the grids of P give, carries grids or
%         transition matrices other than those P builds, or one of the
%         seven iterated arrays (CVD, CVND, qH_ND, qL_ND, qH_D, qL_D,
%         defprob) holds a NaN or an infinity; the console line before says
%         which.
%     liquidityPolicy:NotSolution    OUT is not a solution of P: one pass
%         of the solver from its arrays changes a quantity by more than 10
%         times the larger of its tolerance (errtolQ, errtolV) and the
%         change OUT reports for its own last pass (err_qH_ND ...). The
%         message names the quantity, the change and the state. A
%         converged solve of P passes (its next pass changes about as much
%         as its last, within the tolerance); an unconverged OUT passes
%         when it is as close to a solution of P as its errors say.
%     liquidityPolicy:Policy         "Error computing the policy.": a
%         device allocation, copy or launch failed (printed with the
%         reason).
%     liquidityPolicy:Interrupted    Ctrl-C: the call stops within a
%         fraction of a second (between blocks of states, and between
%         chunks of the check's pass on grids of 32,768 states or more),
%         having released everything.
%
%   Warnings:
%     liquidityPolicy:NotConverged    OUT did not meet errtolQ and errtolV;
%         the policy is that of its last iterate.
%     liquidityPolicy:UnknownParameter  a field of P that is no key.
%
%   Example:
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 0);
%       pol = liquidityPolicy(p, out);
%       squeeze(pol.choice(:, 50, 2, 11))'   % choices of one state, top down
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also RUNLIQUIDITYVFI, LIQUIDITYDISTRIBUTION, SIMULATELIQUIDITYMODEL.
