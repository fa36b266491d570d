%MAIN_JOB Solve the baseline, summarise it, print its moments and save its figure.
%   Run it from the build folder with the module folder, toolbox/ and examples/ on
%   the path:
%     cd <build>
%     octave-cli --no-gui --norc --no-history --quiet --no-window-system --eval "addpath('<build>/cpu', '<repo>/toolbox', '<repo>/examples'); main_job"
%   The script solves baseline_parameters() on device 0 with a progress
%   line every 50 iterations, prints the iteration count and the final
%   errors, prints the summary of summarizeLiquiditySolution (with the
%   solver's record of the iteration: why it stopped, where the last
%   iteration changed most) and the table
%   of the exact moments of liquidityMoments (stationary distribution), and
%   writes the six-panel figure of plotLiquiditySolution to
%   liquidity_solution.png in the current folder, whose absolute path it
%   prints.
%
%   See also BASELINE_PARAMETERS, RUNLIQUIDITYVFI,
%   SUMMARIZELIQUIDITYSOLUTION, LIQUIDITYMOMENTS, PLOTLIQUIDITYSOLUTION.

% Progress lines should appear while the solve runs, not after it.
more off;
if exist('OCTAVE_VERSION', 'builtin')
  page_output_immediately(true);
end

p = baseline_parameters();
[out, info] = runLiquidityVfi(p, 0, 50);
fprintf('\nSolve finished after %d iterations.\n', out.iter);
fprintf(['Final errors: qH_ND %g, qL_ND %g, qH_D %g, qL_D %g, defprob %g, ' ...
         'CVD %g, CVND %g\n\n'], out.err_qH_ND, out.err_qL_ND, out.err_qH_D, ...
        out.err_qL_D, out.err_defprob, out.err_CVD, out.err_CVND);

summarizeLiquiditySolution(out, p, info);
fprintf('\n');
printLiquidityMoments(liquidityMoments(p, out));

figureFile = fullfile(pwd, 'liquidity_solution.png');
plotLiquiditySolution(out, p, figureFile);
fprintf('\nFigure written to %s\n', figureFile);
