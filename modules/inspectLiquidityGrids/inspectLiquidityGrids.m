%INSPECTLIQUIDITYGRIDS Grids and transition matrices the solver would build.
%   S = INSPECTLIQUIDITYGRIDS(P) reads the parameter structure P exactly as
%   RUNLIQUIDITYVFI does, prints the parameter report, and returns the grids
%   and transition matrices it builds, without solving. The parameter checks
%   of the solver do not run, so it also shows grids the solver would
%   refuse (300 TFP points, for example), as long as the grids and
%   transition matrices take at most 256 MiB and the discretisation accepts
%   the parameters. It needs no device: the CPU and the GPU folder hold the
%   same module.
%
%   Input:
%     P  the parameter structure of RUNLIQUIDITYVFI (see
%        BASELINE_PARAMETERS), read by the same rules: scalar keys hold one
%        real, full double value, integer keys are truncated toward zero,
%        array keys need their exact number of elements.
%
%   Output S, a structure of five real double column vectors. Here
%   ny = gridsize_tfp and nmpr = gridsize_mpr:
%     grid_mpr       nmpr        grid of the market price of risk
%     grid_y_nd      ny          TFP (output) levels, exp of a log grid
%                                symmetric around 0
%     P_y            ny*ny       TFP transition matrix
%     P_mpr          nmpr*nmpr   transition matrix of the market price of
%                                risk
%     Q_y_mpr_ynext  ny*nmpr*ny  risk-neutral TFP transition given TFP and
%                                mpr now
%   reshape(S.P_y, ny, ny) puts the next TFP point down the rows, so each
%   column sums to 1; reshape(S.Q_y_mpr_ynext, ny, nmpr, ny) gives
%   Q(j, k, i), the probability of next TFP point j given mpr point k and
%   TFP point i now.
%
%   Read failures: a missing or unusable key prints the reader's reason,
%   one of
%       Unable to read parameter KEY
%       Unable to read parameter KEY: expected a scalar, got N elements.
%       Unable to read parameter KEY: the grid size must be at least 1.
%       Unable to read parameter KEY: the grids and transition matrices would take more than 256 MiB.
%       Unable to read parameter NumUpdateRegimes: the number of update regimes must be at least 1.
%   or the discretisation's message followed by "Error running
%   tauchen2d_correlated.", and then "Error reading parameters.". No error
%   is raised and S is not set, so an assignment S = ... fails with the
%   host's message about an unset output.
%
%   Errors (identifier, message, when):
%     inspectLiquidityGrids:nrhs           "Should have exactly 1 input"
%     inspectLiquidityGrids:nlhs           "Should have exactly 1 output"
%                                          (checked after the inputs)
%     inspectLiquidityGrids:InputNotStruc  "Input must be a structure."
%
%   Warnings:
%     inspectLiquidityGrids:UnknownParameter  one warning for each field of
%         P that is not a parameter key, naming it and the nearest key, e.g.
%         "Unknown parameter prob_liqshok is ignored; did you mean
%         prob_liqshock?". Silence it with
%         warning('off', 'inspectLiquidityGrids:UnknownParameter').
%
%   Example:
%       p = baseline_parameters();
%       p.gridsize_tfp = 11;
%       s = inspectLiquidityGrids(p);
%       Py = reshape(s.P_y, p.gridsize_tfp, p.gridsize_tfp)';  % Py(i, j): from i to j
%       plot(log(s.grid_y_nd), Py(6, :));   % next-quarter TFP from the middle point
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also RUNLIQUIDITYVFI, BASELINE_PARAMETERS, INSPECTLEGACYINPUTS.
