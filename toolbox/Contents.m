% Liquidity VFI: long-term debt, default and illiquid bond markets
%
% Compiled modules (folder cpu or cuda of the build)
%   runLiquidityVfi            - Solve the liquidity model by value-function iteration.
%   inspectLiquidityGrids      - Grids and transition matrices the solver would build.
%   inspectLegacyInputs        - Read and print the older form of the parameters.
%   liquidityPolicy            - Exact policy of a solved model as a function of the m shock.
%   liquidityDistribution      - Exact stationary distribution of a solved model.
%   liquidityMoments           - Moments of a solved model, exact or from simulated paths.
%   simulateLiquidityModel     - Monte Carlo paths of a solved model.
%   liquidityEventStudy        - Average paths around the defaults of simulated paths.
%   liquiditySpreadDecomposition - Default risk, risk premium and illiquidity in the spread.
%   estimateLiquidityModel     - Estimate parameters by matching exact moments to data targets.
%
% Parameters
%   baseline_parameters        - Baseline quarterly calibration of the liquidity model.
%   legacy_parameters          - Quarterly calibration in the older parameter form.
%
% Results
%   liquiditySolutionArrays    - Grid-shaped arrays of a runLiquidityVfi result.
%   summarizeLiquiditySolution - Print and return the economic summary of a solve.
%   plotLiquiditySolution      - Six-panel figure of a runLiquidityVfi solution.
%   plotLiquidityConvergence   - Error history of a solve on a log scale.
%
% Calibration
%   sweepLiquidityModel        - Solve a set of calibrations, each on its own, and tabulate them.
%   plotLiquidityIdentification - Elasticities of the targeted moments and the objective's profiles.
%
% Simulation and moments
%   liquidityMomentsTable      - The rows of a paper's moments table, model next to data.
%   printLiquidityMoments      - Print the moments of a solved model as a paper's table.
%   exportLiquidityMoments     - Write the moments table as LaTeX or CSV.
%   plotLiquidityPath          - Figure of one simulated path, default spells shaded.
%   plotLiquidityDefaultMap    - Heat maps of the default probability over debt and TFP.
%   plotLiquidityEventStudy    - Figure of the average paths around defaults.
%   plotLiquiditySpreadDecomposition - Figure of the spread's default, risk and liquidity parts.
%
% Examples (folder examples/ of the repository)
%   main_job.m solves the baseline, summarises it, prints its moments and
%   saves its figure.
