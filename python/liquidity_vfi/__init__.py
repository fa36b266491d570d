"""The liquidity solver from Python: solves, grids, files and sweeps on Dask.

The same solver as the MATLAB/Octave modules (``runLiquidityVfi``,
``inspectLiquidityGrids``), with the same parameter keys, result fields,
console lines, error identifiers and messages.

Functions
---------
solve(params, device=0, display=0, initial_guess=None)  one solve -> Solution
inspect_grids(params)                   grids and transition matrices -> Grids
policy(params, solution)                the exact policy in the m shock -> Policy
distribution(params, solution)          the stationary distribution -> Distribution
simulate(params, solution, **options)   Monte Carlo paths -> Paths
moments(params, solution, paths=None, **options)  exact moments, or from paths -> Moments
event_study(params, solution, paths, window)     paths around defaults -> EventStudy
spread_decomposition(params, solution)  default, risk premium, illiquidity -> SpreadDecomposition
moments_table / print_moments / export_moments   the moments as a paper's table, LaTeX, CSV
summarize(solution, params, info=None)  the economic summary of a solve
plot_solution, plot_convergence, plot_path, plot_default_map, plot_event_study,
plot_spread_decomposition               the toolbox's figures in matplotlib
detrend(series, method="hp", lamb=1600) the cycle the moments of samples take
baseline_parameters()                   the baseline calibration (dict)
save_solution / load_solution           .npz and MATLAB .mat files
sweep(base, grid, client=None, ...)     a grid of independent solves on Dask -> pandas table
estimate(params, bounds, targets, ...)  moment matching on the exact moments -> Estimate

Command line: ``python -m liquidity_vfi --help``.
"""

from ._analysis import (Distribution, EdgeMassWarning, EventSeries, EventStudy, Moments, Paths, Policy,
                        SampleMoments, SpreadDecomposition, detrend, distribution, event_study, moments, policy,
                        simulate, spread_decomposition)
from ._figures import (calibration_caption, plot_convergence, plot_default_map, plot_event_study, plot_path,
                       plot_solution, plot_spread_decomposition)
from ._summary import summarize
from ._table import MomentsTable, TableRow, export_moments, format_moments, moments_table, print_moments
from ._baseline import baseline_parameters
from ._estimate import Estimate, EstimationInterrupted, estimate
from ._files import SolutionFileError, load_solution, save_solution
from ._solver import (MAX_THREADS, ConvergenceInfo, Grids, Interrupted, LiquidityVfiError, NotConvergedWarning,
                      Solution, SolveInterrupted, UnknownParameterWarning, inspect_grids, solve)
from ._sweep import SweepInterrupted, sweep

__all__ = [
    "MAX_THREADS",
    "ConvergenceInfo",
    "Distribution",
    "EdgeMassWarning",
    "Estimate",
    "EstimationInterrupted",
    "EventSeries",
    "EventStudy",
    "Grids",
    "Interrupted",
    "LiquidityVfiError",
    "Moments",
    "MomentsTable",
    "NotConvergedWarning",
    "Paths",
    "Policy",
    "SampleMoments",
    "Solution",
    "SolutionFileError",
    "SolveInterrupted",
    "SpreadDecomposition",
    "SweepInterrupted",
    "TableRow",
    "UnknownParameterWarning",
    "baseline_parameters",
    "calibration_caption",
    "detrend",
    "distribution",
    "estimate",
    "event_study",
    "export_moments",
    "format_moments",
    "inspect_grids",
    "load_solution",
    "moments",
    "moments_table",
    "plot_convergence",
    "plot_default_map",
    "plot_event_study",
    "plot_path",
    "plot_solution",
    "plot_spread_decomposition",
    "policy",
    "print_moments",
    "save_solution",
    "simulate",
    "solve",
    "spread_decomposition",
    "summarize",
    "sweep",
]
