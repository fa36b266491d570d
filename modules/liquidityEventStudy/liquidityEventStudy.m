%LIQUIDITYEVENTSTUDY Average paths around the defaults of simulated paths.
%   EV = LIQUIDITYEVENTSTUDY(P, OUT, SIM, WINDOW) takes every default event
%   of the paths SIM of simulateLiquidityModel (simulated from the solution
%   OUT of runLiquidityVfi with parameters P) and each series from WINDOW
%   periods before to WINDOW periods after it, and returns across the
%   events, at every offset, the mean and quantile bands of each series.
%   Several defaults within one window are each an event of their own; a
%   window that runs past either end of its path has no value there, and
%   the spread has none in default periods (no bond is issued). Each
%   statistic at an offset is over the events with a value there (count).
%
%   Inputs:
%     P, OUT   the parameters and the result the paths were simulated from
%     SIM      paths of simulateLiquidityModel: the fields liquidityMoments
%              reads
%     WINDOW   periods before and after each default, a whole number from
%              0 to 1000
%
%   Output EV, a structure with
%     window           WINDOW
%     events           number of default events in the paths
%     offset           (2 WINDOW + 1) x 1: -WINDOW ... WINDOW (0: the period
%                      of default)
%     quantile_levels  1 x 5: 0.05 0.25 0.5 0.75 0.95
%     spread_bp, output, debt_output, consumption, trade_balance
%                      one structure per series: the annualised spread of
%                      the chosen issue (bp), output as recorded (net of
%                      the default cost in default), the debt carried into
%                      the period over four times the period's output,
%                      consumption, and the trade balance over output
%                      (y - c)/y; each with the fields
%         mean         (2 WINDOW + 1) x 1, the mean across the events
%         quantiles    (2 WINDOW + 1) x 5, a column per level
%         count        (2 WINDOW + 1) x 1, the events with a value there
%   A quantile interpolates linearly between the order statistics: with k
%   sorted values v(1..k), the quantile at level q is the value at position
%   1 + (k - 1) q.
%
%   Errors (identifier, message, when):
%     liquidityEventStudy:nrhs, liquidityEventStudy:nlhs
%         "Correct format: ev = liquidityEventStudy(parm_struc, out, sim,
%         window)": not four inputs, or more than one output.
%     liquidityEventStudy:InputNotStruc  P or OUT is not a structure, or
%         SIM not a structure with one element.
%     liquidityEventStudy:BadWindow  "Input[3] must be a whole number of
%         periods from 0 to 1000."
%     liquidityEventStudy:ReadParms, liquidityEventStudy:BadSolution
%         as for liquidityPolicy.
%     liquidityEventStudy:BadPaths  as for liquidityMoments.
%     liquidityEventStudy:EventStudy  "Error computing the event study.":
%         host memory ran out (printed).
%
%   Warnings: liquidityEventStudy:NotConverged and
%   liquidityEventStudy:UnknownParameter, as for liquidityPolicy.
%
%   Example:
%       sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 1000));
%       ev = liquidityEventStudy(p, out, sim, 12);
%       plotLiquidityEventStudy(ev, p, 'event_study.png');
%
%   This file holds only the help text: the compiled module of the same
%   name in the same folder takes precedence when the function is called.
%
%   See also SIMULATELIQUIDITYMODEL, LIQUIDITYMOMENTS, PLOTLIQUIDITYEVENTSTUDY.
