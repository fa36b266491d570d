%SIMULATELIQUIDITYMODEL Monte Carlo paths of a solved model.
%   SIM = SIMULATELIQUIDITYMODEL(P, OUT) and
%   SIM = SIMULATELIQUIDITYMODEL(P, OUT, OPTS) simulate independent paths
%   of the solution OUT of runLiquidityVfi (parameter structure P), one
%   path per device thread, following the exact policy in the m shock
%   (liquidityPolicy). Each period: TFP and mpr move by the physical
%   prob_y and prob_mpr (not in the first period of a path); in good
%   standing the borrower draws m from the normal truncated to
%   [msd_mlb, msd_mub], defaults below the threshold, otherwise takes the
%   debt choice of the interval holding m and sells the issue at qH_ND; in
%   default (the period of default included) it consumes output in default
%   floored at clb and re-enters next period with probability reenterprob
%   at the written-down debt point, otherwise keeping its debt.
%
%   Start: without any initial_* option each path's first state (standing,
%   TFP, mpr and debt) is drawn from the exact stationary distribution of
%   the solved model (liquidityDistribution), so that every recorded period
%   is a draw from it and no burn-in is needed; the draw of a path is
%   Philox4x64-10 with key (seed, 1) at counter (0, path, 0, 0), inverted
%   on the distribution's cumulative sums in the solver's state order (good
%   standing first). With any initial_* option the paths start where the
%   options say, and the ones not given take their defaults below.
%
%   Random numbers: Philox4x64-10 with key (seed, 0) and counter (period,
%   path, 0, 0), burn-in periods counted from 0 and paths from
%   first_path - 1; its four outputs move TFP, move the mpr, give m (by
%   inversion of the truncated normal) and decide re-entry. A path thus
%   depends neither on the number of threads nor on the other paths, and
%   any path can be regenerated alone through first_path; the GPU build
%   draws the same random numbers (its math library may differ from the
%   CPU's in the last bit).
%
%   OPTS fields (each optional):
%     periods          recorded periods per path, a positive integer
%                      (default 1000)
%     paths            number of paths, a positive integer (default 1000)
%     burn_in          periods simulated before the first recorded one, a
%                      non-negative integer (default 0 from the stationary
%                      start, 500 from a given one)
%     seed             integer from 0 to 2^32-1 (default 0)
%     first_path       number of the first path, for its random numbers
%                      (default 1)
%     initial_iy       TFP point of the first period, 1-based, one value or
%                      one per path (default ceil(ny/2): mean log TFP on an
%                      odd grid, the lower middle point of an even one)
%     initial_impr     mpr point of the first period (default ceil(nmpr/2),
%                      likewise)
%     initial_ib       debt point of the first period (default 1, no debt)
%     initial_default  true to start in default (default false)
%     device           0-based device number (default 0)
%   periods * paths may be at most 1e8. Other fields give the warning
%   simulateLiquidityModel:UnknownOption.
%
%   Output SIM, a structure whose every field is a periods x paths array
%   (column j is path first_path + j - 1):
%     iy, impr, ib     1-based TFP, mpr and debt point of the period (ib:
%                      the debt carried into it)
%     output           grid_y_nd in good standing; output in default
%                      (grid_y_d) in every period spent in default
%     m                the m shock (NaN in default periods other than the
%                      period of default)
%     in_default       true in every period spent in default, the period of
%                      default included
%     default_event    true in the period the borrower defaults
%     reentry_event    true in the first good-standing period after default
%                      (not in a period of re-entry in which the borrower
%                      defaults at once: that one is spent in default)
%     ib_next          1-based chosen debt index, 0 where none
%     debt             debt carried into the period (face value)
%     consumption      m + cash of the chosen debt, or consumption in default
%     qH, qL           qH_ND and qL_ND of the chosen issue (NaN in default)
%     spread_bp        annualised spread of qH in basis points, as
%                      liquiditySolutionArrays forms it (NaN in default)
%
%   Errors (identifier, message, when):
%     simulateLiquidityModel:nrhs, simulateLiquidityModel:nlhs
%         "Correct format: sim = simulateLiquidityModel(parm_struc, out,
%         opts)": two or three inputs, at most one output.
%     simulateLiquidityModel:InputNotStruc  P or OUT is not a structure, or
%         OPTS not a structure with one element.
%     simulateLiquidityModel:ReadParms, simulateLiquidityModel:CheckParms,
%     simulateLiquidityModel:BadSolution, simulateLiquidityModel:NotSolution
%         as for liquidityPolicy (the check runs on the device of the
%         paths).
%     simulateLiquidityModel:BadOption  an option that is not a real
%         number, not an integer in its range, or of the wrong length; the
%         message names it.
%     simulateLiquidityModel:OutOfMemory  the paths would not fit in the
%         memory the device has free (periods x paths x 91 bytes; on the
%         CPU what the process may still take, within its address-space and
%         control-group limits): checked before anything is allocated, and
%         the message says how much is needed and free.
%     simulateLiquidityModel:Simulate  "Error simulating the paths.": a
%         device allocation, copy or launch failed (printed with the
%         reason; everything is released).
%     simulateLiquidityModel:NotUnique, simulateLiquidityModel:NotFound
%         the stationary start only: as for liquidityDistribution (a chain
%         without a unique stationary distribution needs a given start).
%     simulateLiquidityModel:Interrupted  Ctrl-C: the paths are simulated
%         in blocks of about 2^18 path-periods, and the call stops after
%         the block that is running, having released everything.
%
%   Warnings: simulateLiquidityModel:NotConverged (OUT did not converge;
%   the paths follow its last iterate), simulateLiquidityModel:UnknownOption
%   and simulateLiquidityModel:UnknownParameter.
%
%   Example:
%       sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 1000, 'seed', 7));
%       mom = liquidityMoments(p, out, sim);
%       plotLiquidityPath(sim, p, 1, 'path.png');
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also LIQUIDITYPOLICY, LIQUIDITYMOMENTS, PLOTLIQUIDITYPATH.
