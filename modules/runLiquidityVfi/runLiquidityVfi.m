%RUNLIQUIDITYVFI Solve the liquidity model by value-function iteration.
%   OUT = RUNLIQUIDITYVFI(P, USEDEVICE, DISPLAYINTERVAL) solves the model of
%   a borrower that issues long-term debt, may default, and whose bonds
%   trade in an illiquid secondary market, for the parameter structure P, on
%   the device USEDEVICE, and returns the solution in the structure OUT.
%   The iteration stops when the largest change of every bond price and of
%   the default probability in one iteration is at most P.errtolQ and that
%   of both value functions at most P.errtolV, or after P.maxiters + 1
%   iterations. An unconverged solve still returns everything, with the
%   warning runLiquidityVfi:NotConverged.
%
%   [OUT, INFO] = RUNLIQUIDITYVFI(P, USEDEVICE, DISPLAYINTERVAL) also returns
%   INFO, the record of the iteration: why it stopped, the errors of every
%   iteration, where the last one changed most and whether the errors cycle.
%   [OUT, INFO] = RUNLIQUIDITYVFI(P, USEDEVICE, DISPLAYINTERVAL, OPTS) takes
%   options in the structure OPTS, for instance a previous solution to start
%   from. Without OPTS.InitialGuess, OUT is bit for bit the result of the
%   three-argument form.
%
%   Ctrl-C stops a solve within one iteration, with the display on or off,
%   and raises runLiquidityVfi:Interrupted; the session stays usable.
%
%   The CPU build (folder cpu) runs on OpenMP threads, the GPU build (folder
%   cuda) on an NVIDIA GPU; both take the same inputs and return the same
%   structure. Put exactly one of the two folders on the path.
%
%   Inputs:
%     P                the parameter structure: see BASELINE_PARAMETERS
%                      for every key, its meaning and its unit.
%                      - Each scalar key must hold one real, full double
%                        value; integer keys (grid sizes, iteration caps,
%                        NumUpdateRegimes) are truncated toward zero.
%                      - UpdateRegimeIter must have NumUpdateRegimes-1
%                        elements and each UpdateWeightOld* array
%                        NumUpdateRegimes elements, in any shape.
%                      - Grid sizes: gridsize_tfp 2 to 256, gridsize_mpr 1
%                        to 32, gridsize_b 2 to 512.
%                      - Every double key must be finite, except
%                        recovery_bmax = Inf (no cap on the debt carried
%                        into re-entry) and msd_mlb = -Inf (m shock not
%                        truncated from below).
%                      A field that is not a parameter key is ignored with a
%                      warning (see Warnings).
%     USEDEVICE        real double scalar: the 0-based device number,
%                      truncated toward zero (1.7 selects device 1). The CPU
%                      build has exactly one device, 0; the GPU build counts
%                      CUDA devices in CUDA's order.
%     DISPLAYINTERVAL  real double scalar, truncated toward zero. At least
%                      1: the parameter report and a memory line come first,
%                      then a progress line every DISPLAYINTERVAL iterations
%                      while the solve runs, and two closing lines. Below 1
%                      (0, 0.9, negative, NaN) the solve is silent except
%                      for the verdict of the parameter checks and the
%                      device line "Running with CPU device 0 of 1." ("GPU"
%                      in the GPU build).
%     OPTS             a structure of options (struct() for none); a field
%                      that is no option is refused.
%                      InitialGuess  a previous result, or any structure
%                        with the seven iterated arrays CVD, CVND, qH_ND,
%                        qL_ND, qH_D, qL_D and defprob: n finite real double
%                        values each, in any shape (other fields are
%                        ignored). The iteration starts from them instead of
%                        zeros. A result's grid_y_nd and grid_mpr, when
%                        present, must have the sizes of P's grids. From the
%                        solution of the same P the solve converges at once;
%                        from that of a neighbouring calibration it usually
%                        needs far fewer iterations than from zero. Where the
%                        model has more than one solution, a warm start may
%                        converge to another one than a start from zero.
%                        With the plain and fast strategies.
%                      Strategy  'plain' (default: the damped iteration,
%                        bit for bit as without the option), 'robust' or
%                        'fast'. 'robust' runs the plain solve first and
%                        keeps its result bit for bit when it converges at a
%                        fixed point (a plain solve started from it converges
%                        within two iterations); otherwise, within four
%                        times the iterations the plain solve may take
%                        (more only while a continuation is making
%                        progress): continuation from StartFrom; then P
%                        under each schedule of a fixed damping portfolio
%                        (other weights UpdateWeightOldV, UpdateWeightOldQ
%                        and UpdateWeightOldDefProb), each from zero and
%                        ended early when its errors stall; then, within
%                        twice the plain solve's iterations of its own,
%                        going on from where those solves stopped, the one
%                        closest to the tolerances first, under each one's
%                        second-regime weights; then, within twice the
%                        plain solve's iterations of its own, from the
%                        anchor: P with every economic key at its baseline
%                        value (grids and settings kept) solved from zero
%                        and, when that is a fixed point, continued to P;
%                        then, within four times the plain solve's
%                        iterations of their own (twice for each), along
%                        the edges: for each economic key P moves from the
%                        anchor, where it moves two or more, the anchor with
%                        that key alone at P's value, solved and continued
%                        to P in the same way.
%                        The damped iteration has the same fixed points
%                        under any weights: the first result that a plain
%                        solve of P itself confirms as a fixed point is
%                        returned, with P's parameters. The result depends
%                        on P and StartFrom alone, not on what ran before
%                        or the thread count; the tolerances and the model
%                        are never changed. 'fast' is the plain solve (no
%                        acceleration measured was faster; see
%                        docs/performance.md).
%                      StartFrom  struct('p', p0, 'out', out0): a
%                        calibration of the same grid and its solution,
%                        where the robust strategy's first continuation
%                        starts.
%
%   A progress line reads
%     iter 50, err(defprob)=..., err(qs)=..., err(CVD)=..., err(CVND)=.... 1.2 seconds elapsed.
%   where err(qs) is the largest change of the four bond prices and the
%   default probability, and the seconds count from the first iteration.
%
%   Output OUT, a structure of 23 real double column vectors. Here
%   ny = gridsize_tfp, nmpr = gridsize_mpr, nb = gridsize_b and
%   n = nb*nmpr*ny. A state is (debt, mpr, TFP) with debt running fastest;
%   the continuation quantities are indexed by the debt carried into the
%   next quarter. Prices are per unit of face value.
%     field                 size        content
%     iter                  1           iterations performed
%     err_qH_ND, err_qL_ND, err_qH_D, err_qL_D, err_defprob, err_CVD, err_CVND
%                           1 each      largest absolute change of each
%                                       quantity in the last iteration
%     CVD                   n           continuation value of a borrower in
%                                       default
%     CVND                  n           continuation value of a borrower in
%                                       good standing
%     qH_ND, qL_ND          n           bond price for a high- / low-
%                                       valuation holder, borrower in good
%                                       standing
%     qH_D, qL_D            n           the same with the borrower in default
%     defprob               n           probability that the borrower
%                                       defaults next quarter
%     defthresh             n           default threshold of the m shock (the
%                                       borrower defaults below it)
%     idx_bchoice           n           debt policy: 0-based index of
%                                       next-period debt into the debt grid
%                                       (0:nb-1)*bmax/(nb-1), -1 where no
%                                       choice is feasible
%     prob_y                ny^2        TFP transition matrix
%     prob_mpr              nmpr^2      transition matrix of the market price
%                                       of risk
%     prob_RN_y_mpr_ynext   ny*nmpr*ny  risk-neutral TFP transition given TFP
%                                       and mpr now
%     grid_y_nd, grid_y_d   ny each     output in and out of default at each
%                                       TFP point
%     grid_mpr              nmpr        grid of the market price of risk
%   reshape(OUT.qH_ND, nb, nmpr, ny) gives q(ib, impr, iy), and
%   reshape(OUT.prob_y, ny, ny)' gives P(i, j), from TFP point i to j;
%   LIQUIDITYSOLUTIONARRAYS decodes every field in one call.
%
%   Output INFO, a structure:
%     converged        true when the last iteration met both tolerances
%                      (the loop's own test; a NaN error never does); for
%                      the robust strategy, when the result passed the
%                      fixed-point check
%     stop_reason      'converged' or 'maxiters', of the solve whose result
%                      OUT is
%     iterations       iterations performed, OUT.iter
%     seconds          seconds from the first iteration to the result
%     error_history    iterations x 7: the errors of every iteration, in
%                      the order of OUT's error fields (qH_ND, qL_ND, qH_D,
%                      qL_D, defprob, CVD, CVND)
%     farthest         the quantity farthest from its tolerance in the last
%                      iteration (the one the warning names), e.g. 'qL_ND'
%     largest_change   the last iteration, one field per quantity (qH_ND ...
%                      CVND), each a structure with
%                        change           its error, the largest change
%                        tolerance        errtolQ, or errtolV for CVD, CVND
%                        state            1-based index into the state
%                                         fields of the state where it
%                                         occurred (the first such state)
%         debt_index, mpr_index, tfp_index
%                                         that state's 1-based grid indices
%                        debt, mpr, tfp   the grid values there (tfp as the
%                                         output level, OUT.grid_y_nd)
%                        above_tolerance  how many states changed by more
%                                         than the tolerance (NaN counts)
%     cycle            whether the errors of the last iterations repeat:
%                        found            true when they do
%                        period           the period in iterations, 0 when
%                                         none is found
%                        window           iterations examined
%                        low, high        1 x 7: each quantity's smallest
%                                         and largest error over the last
%                                         period
%                      The window is the last 200 iterations, or fewer: all
%                      in the last regime of damping weights. Among the
%                      quantities whose error exceeds its tolerance
%                      somewhere in it, the errors repeat with period P (1
%                      to 50, at least four repetitions in the window) when
%                      all iterations of the window a multiple of P apart
%                      have errors within 0.1% of each other; the smallest
%                      such P is reported. Period 1 means the errors stand
%                      still; errors that keep shrinking, however slowly,
%                      are no cycle. A cycle means more iterations will not
%                      help.
%     strategy         'plain', 'robust' or 'fast'
%     route            an n x 1 structure, one element per solve the
%                      strategy ran: purpose ('plain', 'check',
%                      'continuation', 'damping', 'going on', 'anchor',
%                      'edge'),
%                      moved (the parameters it moved away from P, with
%                      their values: a damping schedule's weights), start
%                      ('zero', 'the start', 'step k', ...), iterations,
%                      converged (the loop's own test), seconds
%     plain_converged  the plain solve of P converged (for the robust
%                      strategy: at a fixed point)
%
%   Errors (identifier, message, when):
%     runLiquidityVfi:nrhs            "Correct format: output =
%         runLiquidityVfi(parm_struc, useDevice, DisplayInterval) or
%         [output, info] = runLiquidityVfi(parm_struc, useDevice,
%         DisplayInterval, opts)": not three or four inputs.
%     runLiquidityVfi:nlhs            the same message: not one or two
%         outputs (a call that assigns no output fails).
%     runLiquidityVfi:InputNotStruc   "Input[0] must be a structure.", or
%         "Input[3] must be a structure of options with one element."
%     runLiquidityVfi:InputNotDouble  "Input[1] must be a number." or
%         "Input[2] must be a number.": USEDEVICE or DISPLAYINTERVAL is not
%         of class double (int32(0), for example).
%     runLiquidityVfi:InputNotScalar  "Input[1] must be a real scalar." or
%         "Input[2] must be a real scalar.": empty, complex, sparse or more
%         than one element.
%     runLiquidityVfi:ReadParms       "Error reading parameters.": the
%         reader refused a key and has printed which one, with one of
%           Unable to read parameter KEY
%               (missing, empty, complex, sparse or not double; an array
%               key with the wrong number of elements)
%           Unable to read parameter KEY: expected a scalar, got N elements.
%           Unable to read parameter gridsize_tfp: at most 256 grid points are allowed.
%               (likewise gridsize_mpr, 32, and gridsize_b, 512; refused
%               before anything is built)
%           Unable to read parameter KEY: the grid size must be at least 1.
%           Unable to read parameter NumUpdateRegimes: the number of update regimes must be at least 1.
%         or, when the grids cannot be built, the discretisation's message
%         and "Error running tauchen2d_correlated.".
%     runLiquidityVfi:SolveModel      "Error in SolveModel.": the model
%         was not solved, after one of
%           - failed parameter checks: one "warning: ..." line per
%             implausible value (for a NaN, or an infinity where none is
%             allowed, "warning: KEY is not a number." or "warning: KEY is
%             not finite."), then "Parameters do not satisfy checks." and
%             "Error with parameter(s).";
%           - "Error: program requested device N; only K device(s) are
%             available." for a device that does not exist (negative, NaN
%             and infinite numbers included; a machine without a usable
%             GPU has 0 devices);
%           - a failed memory allocation, copy or launch, printed with the
%             reason.
%         A failure inside the device reductions raises the same
%         identifier with the reason as its message. Every buffer is
%         released on every path.
%     runLiquidityVfi:UnknownOption   "Unknown option NAME; did you mean
%         InitialGuess? The options are InitialGuess, Strategy and
%         StartFrom."
%     runLiquidityVfi:Strategy        "opts.Strategy must be 'plain',
%         'robust' or 'fast'."
%     runLiquidityVfi:StartFrom       a StartFrom that is no structure with
%         p and out, or with another strategy than 'robust', or whose p
%         cannot be read or has another grid, or whose out does not fit p
%         (the texts of InitialGuess, naming opts.StartFrom.out); also
%         runLiquidityVfi:InitialGuess for InitialGuess with the robust
%         strategy.
%     runLiquidityVfi:InitialGuess    the guess is refused, after the
%         parameters are read and before they are checked or anything is
%         allocated, with one of
%           opts.InitialGuess must be a structure with one element holding ...
%           opts.InitialGuess has no field KEY; it needs ...
%           opts.InitialGuess.KEY must be a real double array (not complex,
%               sparse or of another class).
%           opts.InitialGuess.grid_mpr has N points, but the parameters
%               have gridsize_mpr = M: the guess belongs to another grid.
%               (likewise grid_y_nd and gridsize_tfp)
%           opts.InitialGuess.KEY has N elements, but the grid of the
%               parameters has n states (nb debt x nmpr mpr x ny TFP
%               points): the guess belongs to another grid.
%           opts.InitialGuess.KEY(I) is NaN: the guess must hold finite
%               values. (or "is infinite")
%     runLiquidityVfi:Interrupted     "Interrupted by the user at iteration
%         N; every array of the solve is released and no result is
%         returned.": Ctrl-C during the solve, which stops at the end of
%         the iteration that is running. A loop that catches errors should
%         rethrow this one, as SWEEPLIQUIDITYMODEL does.
%   The console lines printed before an error stay on the console.
%
%   Warnings:
%     runLiquidityVfi:UnknownParameter  one warning for each field of P that
%         is not a parameter key, naming it and the nearest key, e.g.
%         "Unknown parameter prob_liqshok is ignored; did you mean
%         prob_liqshock?". The solve goes on. Silence it with
%         warning('off', 'runLiquidityVfi:UnknownParameter').
%     runLiquidityVfi:NotConverged  the solve stopped at the iteration
%         limit: how far the last change is from its tolerance, where it
%         occurred, how many states exceed the tolerance, whether the
%         errors cycle, and what usually helps (more damping through
%         UpdateWeightOld*, a larger msd_mstd, a finer or wider debt grid,
%         a lower max_def_prob, or reaching the calibration in steps with
%         SWEEPLIQUIDITYMODEL). With the robust strategy: its result is
%         no fixed point, and the warning ends with what it tried, "The
%         robust strategy tried: 1) plain from zero, 4001 passes, not
%         converged; 2) ...". Silence it with
%         warning('off', 'runLiquidityVfi:NotConverged').
%
%   Example:
%       addpath('build/cpu');     % or 'build/cuda': never both
%       addpath('toolbox');
%       p = baseline_parameters();
%       out = runLiquidityVfi(p, 0, 50);   % device 0, progress every 50 iterations
%       summarizeLiquiditySolution(out, p);
%       plotLiquiditySolution(out, p, 'solution.png');
%       q = p; q.beta = 0.955;             % a neighbouring calibration
%       [out2, info] = runLiquidityVfi(q, 0, 0, struct('InitialGuess', out));
%       plotLiquidityConvergence(info, q, 'errors.png');
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also BASELINE_PARAMETERS, INSPECTLIQUIDITYGRIDS,
%   LIQUIDITYSOLUTIONARRAYS, SUMMARIZELIQUIDITYSOLUTION,
%   PLOTLIQUIDITYSOLUTION, PLOTLIQUIDITYCONVERGENCE, SWEEPLIQUIDITYMODEL.
