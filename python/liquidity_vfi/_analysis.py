"""The solved model as a researcher uses it: the exact policy in the m shock,
the stationary distribution, simulated paths, the moments, the event study of
defaults and the spread decomposition, as ``liquidityPolicy``,
``liquidityDistribution``, ``simulateLiquidityModel``, ``liquidityMoments``,
``liquidityEventStudy`` and ``liquiditySpreadDecomposition`` give them."""

import dataclasses
import threading
import warnings
from collections.abc import Mapping

import numpy as np

from . import _core
from ._solver import (Interrupted, LiquidityVfiError, NotConvergedWarning, Solution, UnknownParameterWarning,
                      parameter_fields, refusal, thread_count, warn_unknown_parameters)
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


class EdgeMassWarning(UserWarning):
    """More than 1% of the stationary mass at an edge of a grid (the top debt
    point, the lowest or the highest TFP point): the moments describe the
    grid rather than the model. ``identifier`` is ``liquidityMoments:EdgeMass``
    (``sweep:EdgeMass`` for a sweep's rows)."""

    def __init__(self, message, identifier):
        super().__init__(message)
        self.identifier = identifier


@dataclasses.dataclass(eq=False)
class SampleMoments:
    """``mom.samples`` of ``liquidityMoments``: the business-cycle moments of
    samples of market access, with the options they were computed with.
    ``count``, ``mean``, ``median``, ``sd`` and ``se`` map each moment
    (``sd_y``, ``sd_c_over_sd_y``, ``sd_tb``, ``corr_c_y``, ``corr_tb_y``,
    ``corr_spread_y``, ``corr_spread_tb``, ``spread_mean_bp``,
    ``spread_sd_bp``, ``debt_output``, ``debt_output_market``) to its
    statistic across the samples in which it is a finite number."""

    sample_length: int
    detrend: str
    hp_lambda: float
    exclude_after_reentry: int
    samples: int
    count: dict
    mean: dict
    median: dict
    sd: dict
    se: dict


check_fields(SampleMoments, "samples")


@dataclasses.dataclass(eq=False)
class Moments:
    """The fields of ``liquidityMoments``' structure (see its help for the
    definitions): shares and ratios as fractions, spreads in basis points,
    per year with four periods a year. ``mass_debt_top``, ``mass_tfp_low``
    and ``mass_tfp_high`` are the stationary mass at the edges of the grids
    (the share of periods starting at the top debt point, in either
    standing, and at the lowest and highest TFP point; NaN from paths).
    ``se`` maps each moment to its jackknife standard error across paths (0
    for the exact moments); ``source`` is ``"stationary distribution"`` or
    ``"paths"``; ``periods`` the number of periods the moments rest on
    (infinite for the exact ones); ``samples`` the moments of samples, for
    moments of paths (else None).
    """

    share_default: float
    defaults_per_year: float
    defaults_per_year_access: float
    default_spell_years: float
    mean_debt_output: float
    mean_debt_output_market: float
    spread_mean_bp: float
    spread_std_bp: float
    consumption_vol_rel: float
    corr_spread_output: float
    corr_tb_output: float
    liquidity_discount: float
    mass_debt_top: float
    mass_tfp_low: float
    mass_tfp_high: float
    se: dict
    source: str
    periods: float
    samples: SampleMoments = None


check_fields(Moments, "moments", extra=("samples",))


@dataclasses.dataclass(eq=False)
class EventSeries:
    """One series of an event study: at each offset the ``mean`` across the
    events, the ``quantiles`` (offsets x levels) and the ``count`` of events
    with a value there."""

    mean: np.ndarray
    quantiles: np.ndarray
    count: np.ndarray


check_fields(EventSeries, "event_series")


@dataclasses.dataclass(eq=False)
class EventStudy:
    """The fields of ``liquidityEventStudy``'s structure; each series an
    :class:`EventSeries`."""

    window: int
    events: int
    offset: np.ndarray
    quantile_levels: list
    spread_bp: EventSeries
    output: EventSeries
    debt_output: EventSeries
    consumption: EventSeries
    trade_balance: EventSeries


check_fields(EventStudy, "event_study")


@dataclasses.dataclass(eq=False)
class SpreadDecomposition:
    """The fields of ``liquiditySpreadDecomposition``'s structure: the mean
    parts in basis points, ``model_bp`` (the solution's own mean spread),
    ``state`` (the four parts per state, (nb, nmpr, ny) arrays), ``qH`` (the
    prices of the pricings ``physical``, ``risk_neutral`` and ``full``) and
    the ``iterations`` of each pricing."""

    default_bp: float
    risk_premium_bp: float
    liquidity_bp: float
    total_bp: float
    model_bp: float
    state: dict
    qH: dict
    iterations: list


check_fields(SpreadDecomposition, "spread_decomposition")


# The keys that steer the iteration rather than define the model: a solution
# is one of the model whatever their values.
_ITERATION_KEYS = frozenset({"maxiters", "errtolV", "errtolQ", "NumUpdateRegimes", "UpdateRegimeIter",
                             "UpdateWeightOldV", "UpdateWeightOldQ", "UpdateWeightOldDefProb"})


def _shown(values):
    return repr(float(values[0])) if values.size == 1 else "[" + ", ".join(repr(float(x)) for x in values) + "]"


def _check_same_model(module, fields, solved):
    """Raise ``<module>:NotSolution`` when a key of the model has other values in ``fields`` than the solve read.

    Keys the mapping lacks or cannot give are left to the reader, which says why.
    """
    for key, values, _ in fields:
        if key in _ITERATION_KEYS or values is None or key not in solved:
            continue
        theirs = np.asarray(solved[key], dtype=np.float64).reshape(-1)
        if not np.array_equal(values, theirs, equal_nan=True):
            raise LiquidityVfiError(f"{module}:NotSolution",
                                    f"Input[1] was solved with other parameters: {key} is {_shown(values)} here and "
                                    f"{_shown(theirs)} in the solution.")


def _read(module, params, solution, depth):
    fields = parameter_fields(params, module)
    if isinstance(solution, Solution):
        if solution.params is not None:
            # The parameters' own refusals first, as for a result without them.
            identifier, message, _, _ = _core.check_parameters(module, fields)
            if identifier:
                raise LiquidityVfiError(identifier, message)
            _check_same_model(module, fields, solution.params)
        solution = solution.fields()
    if not isinstance(solution, Mapping):
        raise refusal(module, _core.input_not_structure(1))
    warn_unknown_parameters([name for name, _, _ in fields], module, stacklevel=5 + depth)
    return fields, parameter_fields(solution, module, position=1)


def _run(module, call, params, solution, *extra, depth=0):
    # Warnings name the line that called the public function, `depth` calls
    # above the one that called this.
    fields, result = _read(module, params, solution, depth)
    identifier, message, out, warning = call(fields, result, *extra,
                                             threading.current_thread() is threading.main_thread())
    if identifier == f"{module}:Interrupted":
        raise Interrupted(identifier, message)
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
    # As the module takes an option: a string as text; numbers or booleans,
    # real, not empty.
    if isinstance(value, str):
        return name, [], "", value
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        a = np.asarray(None)
    if a.dtype.kind == "b":
        a = a.astype(np.float64)
    if a.dtype.kind not in "iuf" or a.size == 0:
        return name, [], _core.option_not_real(name), None
    return name, a.astype(np.float64).ravel(order="F").tolist(), "", None


def _options(module, known, options, stacklevel=3):
    # The options the module knows, in its order; the others are ignored
    # with a warning, as the module does.
    for name in options:
        if name not in known:
            warnings.warn(UnknownParameterWarning(_core.unknown_path_option(name), f"{module}:UnknownOption"),
                          stacklevel=stacklevel)
    return [_path_option(name, options[name]) for name in known if name in options]


def simulate(params, solution, **options):
    """Monte Carlo paths of the solved model, as ``simulateLiquidityModel``.

    Parameters
    ----------
    params, solution
        As for :func:`policy`.
    **options
        The module's options: ``periods`` (1000), ``paths`` (1000),
        ``burn_in`` (0 from the stationary start, 500 from a given one),
        ``seed`` (0), ``first_path`` (1), ``initial_iy``, ``initial_impr``,
        ``initial_ib`` (1-based grid points, one or one per path),
        ``initial_default`` and ``device`` (0). Without any ``initial_*``
        option each path starts from a state drawn from the exact stationary
        distribution; with one, the others take the middle TFP and mpr
        points (``ceil(n / 2)``), no debt and good standing. The same seed
        gives the same paths as the module, on any number of threads.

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
    given = _options("simulateLiquidityModel", _core.path_option_names(), options)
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


def _paths_fields(paths, module="liquidityMoments"):
    if isinstance(paths, Paths):
        paths = {f.name: getattr(paths, f.name) for f in dataclasses.fields(paths)}
    if not isinstance(paths, Mapping):
        raise refusal(module, _core.input_not_single_structure(2))
    return [_paths_field(name, paths[name]) for name in _core.paths_field_names() if name in paths]


def _moments_record(fields):
    samples = fields.pop("samples", None)
    return Moments(**fields, samples=None if samples is None else SampleMoments(**samples))


def moments_to(stream, params, solution, paths=None, *, threads=None, **options):
    """:func:`moments` with its console lines written to ``stream`` (None:
    sys.stdout), as the sweep keeps them with each point."""
    given = None if paths is None else _paths_fields(paths)
    chosen = _options("liquidityMoments", _core.sample_option_names(), options, stacklevel=4)
    out = _run("liquidityMoments", _core.moments, params, solution, given, stream,
               thread_count(threads, "liquidityMoments"), chosen, depth=1)
    edges = out.pop("edge_warning", "")  # the exact moments' only
    if edges:
        warnings.warn(EdgeMassWarning(edges, "liquidityMoments:EdgeMass"), stacklevel=3)
    return _moments_record(out)


def moments(params, solution, paths=None, *, threads=None, **options):
    """The moments of a solved model, exact or from simulated paths, as ``liquidityMoments``.

    Without ``paths`` the moments are expectations under the exact
    stationary distribution and the exact policy in the m shock (no
    sampling noise); with ``paths`` they are pooled over all periods of all
    paths, each with its jackknife standard error across paths (leaving out
    one path at a time), and ``samples`` holds the business-cycle moments of
    samples of market access. The same code computes them as for the module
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
    **options
        The options of the samples, as the module's ``opts``:
        ``sample_length`` (120), ``detrend`` (``"hp"``, ``"linear"`` or
        ``"none"``), ``hp_lambda`` (1600) and ``exclude_after_reentry`` (0).

    Returns
    -------
    Moments

    Raises
    ------
    LiquidityVfiError
        As :func:`distribution` (with ``liquidityMoments:``) for the
        exact moments; ``liquidityMoments:InputNotStruc`` when
        ``paths`` is not a mapping, ``:BadPaths`` (the message names the
        field) when a field is missing, of another dtype or shape,
        ``:BadOption`` for an option out of its range.

    Warns
    -----
    NotConvergedWarning
        The solution did not converge.
    EdgeMassWarning
        The exact moments put more than 1% of the stationary mass at an
        edge of a grid (``liquidityMoments:EdgeMass``; the message names the
        edge, its share and the key that moves it).

    Examples
    --------
    >>> exact = moments(p, out)
    >>> mc = moments(p, out, simulate(p, out, periods=1000, paths=1000, seed=7))
    >>> print_moments(mc, {"spread_mean_bp": 815})
    """
    return moments_to(None, params, solution, paths, threads=threads, **options)


def event_study(params, solution, paths, window):
    """The average paths around the defaults of simulated paths, as ``liquidityEventStudy``.

    Parameters
    ----------
    params, solution
        As for :func:`policy`.
    paths : Paths or mapping
        As for :func:`moments`.
    window : int
        Periods before and after each default, 0 to 1000.

    Returns
    -------
    EventStudy
        Each series ``(2 window + 1)`` values from ``window`` periods before
        each default to ``window`` after: the mean across the events, the
        quantiles at ``quantile_levels`` and the number of events with a
        value.

    Raises
    ------
    LiquidityVfiError
        As :func:`policy` (with ``liquidityEventStudy:``), ``:BadPaths`` as
        for :func:`moments`, ``:BadWindow`` for a window out of range.
    """
    # What is no real number is no window; the core refuses it.
    if isinstance(window, bool) or not isinstance(window, (int, float, np.integer, np.floating)):
        window = float("nan")
    fields = _run("liquidityEventStudy", _core.event_study, params, solution, _paths_fields(paths, "liquidityEventStudy"),
                  float(window))
    for name in ("spread_bp", "output", "debt_output", "consumption", "trade_balance"):
        fields[name] = EventSeries(**fields[name])
    return EventStudy(**fields)


def spread_decomposition(params, solution, *, threads=None):
    """Default risk, risk premium and illiquidity in the spread, as ``liquiditySpreadDecomposition``.

    With the solution's policy held fixed, the bond prices are recomputed by
    lenders under the physical TFP transition without liquidity frictions,
    under the risk-neutral transition without frictions, and by the model's
    own lenders; the parts are the spread of the first, and the differences
    of the second from the first and of the third from the second.

    Returns
    -------
    SpreadDecomposition

    Raises
    ------
    LiquidityVfiError
        As :func:`distribution` (with ``liquiditySpreadDecomposition:``),
        and ``:Prices`` when a recomputation fails.
    """
    return SpreadDecomposition(**_run("liquiditySpreadDecomposition", _core.spread_decomposition, params, solution,
                                      thread_count(threads, "liquiditySpreadDecomposition")))


def detrend(series, method="hp", lamb=1600.0):
    """The cycle of a series, as the moments of samples take it: the series
    less its Hodrick-Prescott trend (``"hp"``, smoothing ``lamb``), less its
    least-squares line (``"linear"``), or itself (``"none"``).

    Returns
    -------
    numpy.ndarray
    """
    if method not in ("hp", "linear", "none"):
        raise ValueError(f"method must be 'hp', 'linear' or 'none', got {method!r}")
    return _core.detrend(np.ascontiguousarray(series, dtype=np.float64), method, float(lamb))
