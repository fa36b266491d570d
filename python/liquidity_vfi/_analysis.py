"""The solved model as a researcher uses it: the exact policy in the m shock,
the stationary distribution, simulated paths and the moments, as
``liquidityPolicy``, ``liquidityDistribution``, ``simulateLiquidityModel`` and
``liquidityMoments`` give them."""

import dataclasses
import math
import sys
import warnings
from collections.abc import Mapping

import numpy as np

from . import _core
from ._solver import (LiquidityVfiError, NotConvergedWarning, Solution, UnknownParameterWarning, parameter_fields,
                      refusal, thread_count, warn_unknown_parameters)
from ._tables import check_fields


@dataclasses.dataclass(eq=False)
class Policy:
    """The fields of ``liquidityPolicy``'s structure, with its values.

    State arrays are (nb, nmpr, ny); interval arrays (k, nb, nmpr, ny), k the
    most repaid intervals of any state, interval 0 at the top of the shock
    range. Choices are 1-based debt points as in MATLAB (0 at the mean:
    default there); intervals a state lacks hold NaN ends and cash, 0
    probability and choice.
    """

    defthresh: np.ndarray
    defprob_now: np.ndarray
    nintervals: np.ndarray
    m_lo: np.ndarray
    m_hi: np.ndarray
    prob: np.ndarray
    cash: np.ndarray
    choice: np.ndarray
    choice_at_mean: np.ndarray


check_fields(Policy, "policy")


@dataclasses.dataclass(eq=False)
class Distribution:
    """The fields of ``liquidityDistribution``'s structure: the stationary
    probabilities of the (nb, nmpr, ny) states in good standing and in
    default (together 1), and how they were found."""

    good: np.ndarray
    in_default: np.ndarray
    method: str
    iterations: int
    error_estimate: float
    tolerance: float
    recurrent_states: int
    period: int


check_fields(Distribution, "distribution")


@dataclasses.dataclass(eq=False)
class Paths:
    """The fields of ``simulateLiquidityModel``'s structure: periods x paths
    arrays, a path per column (1-based grid points as in MATLAB; the three
    event fields are booleans)."""

    iy: np.ndarray
    impr: np.ndarray
    ib: np.ndarray
    output: np.ndarray
    m: np.ndarray
    in_default: np.ndarray
    default_event: np.ndarray
    reentry_event: np.ndarray
    ib_next: np.ndarray
    debt: np.ndarray
    consumption: np.ndarray
    qH: np.ndarray
    qL: np.ndarray
    spread_bp: np.ndarray


check_fields(Paths, "paths")


@dataclasses.dataclass(eq=False)
class Moments:
    """The fields of ``liquidityMoments``' structure (see its help for the
    definitions): shares and ratios as fractions, spreads in basis points,
    per year with four periods a year. ``se`` maps each moment to its
    jackknife standard error across paths (0 for the exact moments);
    ``source`` is ``"stationary distribution"`` or ``"paths"``; ``periods``
    the number of periods the moments rest on (infinite for the exact ones).
    """

    share_default: float
    defaults_per_year: float
    default_spell_years: float
    mean_debt_output: float
    spread_mean_bp: float
    spread_std_bp: float
    consumption_vol_rel: float
    corr_spread_output: float
    corr_tb_output: float
    liquidity_discount: float
    se: dict
    source: str
    periods: float


check_fields(Moments, "moments")


def _read(module, params, solution, depth):
    fields = parameter_fields(params, module)
    if isinstance(solution, Solution):
        solution = solution.fields()
    if not isinstance(solution, Mapping):
        raise refusal(module, _core.input_not_structure(1))
    warn_unknown_parameters([name for name, _ in fields], module, stacklevel=5 + depth)
    return fields, parameter_fields(solution, module, position=1)


def _run(module, call, params, solution, *extra, depth=0):
    # Warnings name the line that called the public function, `depth` calls
    # above the one that called this.
    fields, result = _read(module, params, solution, depth)
    identifier, message, out, warning = call(fields, result, *extra)
    if warning:
        warnings.warn(NotConvergedWarning(warning, f"{module}:NotConverged"), stacklevel=3 + depth)
    if identifier:
        raise LiquidityVfiError(identifier, message)
    return out


def policy(params, solution):
    """The exact policy of every state in the m shock, as ``liquidityPolicy``.

    The Bellman step's own sweep runs once more on the arrays of
    ``solution``: per state the default threshold and probability, and the
    repaid intervals of the shock from the top down with their probability,
    cash and debt choice.

    Parameters
    ----------
    params : mapping
        The parameters of the solve.
    solution : Solution or mapping
        Its result (a :class:`Solution`, a loaded file, or any mapping with
        the 23 fields).

    Returns
    -------
    Policy

    Raises
    ------
    LiquidityVfiError
        ``liquidityPolicy:InputNotStruc``, ``:ReadParms``, ``:BadSolution``
        (not a result of these parameters) or ``:Policy``. A solution that did
        not converge gives a :class:`NotConvergedWarning`.
    """
    return Policy(**_run("liquidityPolicy", _core.policy, params, solution))


def distribution(params, solution):
    """The exact stationary distribution of the solved model, as ``liquidityDistribution``.

    Returns
    -------
    Distribution

    Raises
    ------
    LiquidityVfiError
        As :func:`policy` (with ``liquidityDistribution:``), and
        ``liquidityDistribution:NotUnique`` when the chain has more than one
        closed class of states, ``:NotFound`` when the distribution cannot be
        found.
    """
    return Distribution(**_run("liquidityDistribution", _core.distribution, params, solution))


def _path_option(name, value):
    # As the module takes an option: numbers or booleans, real, not empty.
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        a = np.asarray(None)
    if a.dtype.kind == "b":
        a = a.astype(np.float64)
    if a.dtype.kind not in "iuf" or a.size == 0:
        return name, [], _core.option_not_real(name)
    return name, a.astype(np.float64).ravel(order="F").tolist(), ""


def simulate(params, solution, **options):
    """Monte Carlo paths of the solved model, as ``simulateLiquidityModel``.

    Parameters
    ----------
    params, solution
        As for :func:`policy`.
    **options
        The module's options: ``periods`` (1000), ``paths`` (1000),
        ``burn_in`` (500), ``seed`` (0), ``first_path`` (1), ``initial_iy``,
        ``initial_impr``, ``initial_ib`` (1-based grid points, one or one per
        path; by default the median TFP and mpr points and no debt),
        ``initial_default`` (False) and ``device`` (0). The same seed gives
        the same paths as the module, on any number of threads.

    Returns
    -------
    Paths

    Raises
    ------
    LiquidityVfiError
        As :func:`policy` (with ``simulateLiquidityModel:``), and
        ``simulateLiquidityModel:BadOption`` for an option out of its range.
        An option the module does not know gives an
        :class:`UnknownParameterWarning` with the identifier
        ``simulateLiquidityModel:UnknownOption`` and is ignored.
    """
    known = _core.path_option_names()
    for name in options:
        if name not in known:
            warnings.warn(UnknownParameterWarning(_core.unknown_path_option(name),
                                                  "simulateLiquidityModel:UnknownOption"), stacklevel=2)
    given = [_path_option(name, options[name]) for name in known if name in options]
    return Paths(**_run("simulateLiquidityModel", _core.simulate, params, solution, given))


def _paths_field(name, value):
    # As the module tells a field's class: real double or logical, else
    # another class, which the reader refuses.
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        return name, None, None
    if a.dtype == np.float64:
        return name, np.asfortranarray(a), None
    if a.dtype == np.bool_:
        return name, None, np.asfortranarray(a)
    return name, None, None


def _paths_fields(paths):
    if isinstance(paths, Paths):
        paths = {f.name: getattr(paths, f.name) for f in dataclasses.fields(paths)}
    if not isinstance(paths, Mapping):
        raise refusal("liquidityMoments", _core.input_not_single_structure(2))
    return [_paths_field(name, paths[name]) for name in _core.paths_field_names() if name in paths]


def moments_to(stream, params, solution, paths=None, *, threads=None):
    """:func:`moments` with its console lines written to ``stream`` (None:
    sys.stdout), as the sweep keeps them with each point."""
    given = None if paths is None else _paths_fields(paths)
    return Moments(**_run("liquidityMoments", _core.moments, params, solution, given, stream,
                          thread_count(threads), depth=1))


def moments(params, solution, paths=None, *, threads=None):
    """The moments of a solved model, exact or from simulated paths, as ``liquidityMoments``.

    Without ``paths`` the moments are expectations under the exact
    stationary distribution and the exact policy in the m shock (no
    sampling noise); with ``paths`` they are pooled over all periods of all
    paths, each with its jackknife standard error across paths (leaving out
    one path at a time). The same code computes them as for the module
    ``liquidityMoments``, so they equal Octave's to the bit.

    Parameters
    ----------
    params, solution
        As for :func:`policy`.
    paths : Paths or mapping, optional
        Paths of :func:`simulate` (or any mapping with its fields
        ``in_default`` and ``default_event`` as booleans and ``output``,
        ``debt``, ``consumption``, ``qH``, ``qL`` and ``spread_bp`` as
        float64, all periods x paths).
    threads : int, optional
        OpenMP threads of the policy's sweep for the exact moments (the
        result is the same for every count).

    Returns
    -------
    Moments

    Raises
    ------
    LiquidityVfiError
        As :func:`distribution` (with ``liquidityMoments:``) for the
        exact moments; ``liquidityMoments:InputNotStruc`` when
        ``paths`` is not a mapping, ``:BadPaths`` (the message names the
        field) when a field is missing, of another dtype or shape.
        A solution that did not converge gives a :class:`NotConvergedWarning`.

    Examples
    --------
    >>> exact = moments(p, out)
    >>> mc = moments(p, out, simulate(p, out, periods=1000, paths=1000, seed=7))
    >>> print_moments(mc, {"spread_mean_bp": 815})
    """
    return moments_to(None, params, solution, paths, threads=threads)


# The rows of the table: field, label, scale and format.
_TABLE_ROWS = (
    ("defaults_per_year", "Defaults per year (%)", 100, "%.2f"),
    ("share_default", "Share of periods in default (%)", 100, "%.2f"),
    ("default_spell_years", "Mean default spell (years)", 1, "%.2f"),
    ("mean_debt_output", "Mean debt / annual output (%)", 100, "%.2f"),
    ("spread_mean_bp", "Mean spread (bp)", 1, "%.1f"),
    ("spread_std_bp", "Std. dev. of spread (bp)", 1, "%.1f"),
    ("consumption_vol_rel", "Std(log c) / std(log y)", 1, "%.3f"),
    ("corr_spread_output", "Corr(spread, log y)", 1, "%.3f"),
    ("corr_tb_output", "Corr(tb/y, log y)", 1, "%.3f"),
    ("liquidity_discount", "Mean liquidity discount 1 - qL/qH (%)", 100, "%.3f"),
)


def _number(fmt, x):
    # As MATLAB's sprintf writes what is no number.
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "Inf" if x > 0 else "-Inf"
    return fmt % x


def print_moments(moments, data=None, file=None):
    """Print the moments as a paper's table, as ``printLiquidityMoments``.

    One model column: exact moments as they are, moments from paths with
    their standard errors in parentheses. Shares, frequencies, debt to
    output and the liquidity discount are shown in percent.

    Parameters
    ----------
    moments : Moments
    data : mapping, optional
        A data column first: any of the moments' names, in their units
        (fractions, basis points); moments it lacks are left blank.
    file : text stream, optional
        Where to print (default sys.stdout).
    """
    data = {} if data is None else data
    from_paths = moments.source == "paths"
    if from_paths:
        title = f"Moments of the model ({int(moments.periods)} simulated periods; standard errors in parentheses)"
    else:
        title = "Moments of the model (exact, stationary distribution)"
    header = "  %-40s" % "Moment" + ("%12s" % "Data" if data else "")
    lines = [title, header + "%22s" % "Model"]
    for name, label, scale, fmt in _TABLE_ROWS:
        line = "  %-40s" % label
        if data:
            line += "%12s" % (_number(fmt, scale * data[name]) if name in data else "")
        value = _number(fmt, scale * getattr(moments, name))
        if from_paths:
            value = f"{value} ({_number(fmt, scale * moments.se[name])})"
        lines.append(line + "%22s" % value)
    print("\n".join(lines), file=sys.stdout if file is None else file)
