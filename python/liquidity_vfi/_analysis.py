"""The solved model as a researcher uses it: the exact policy in the m shock,
the stationary distribution and simulated paths, as ``liquidityPolicy``,
``liquidityDistribution`` and ``simulateLiquidityModel`` give them."""

import dataclasses
import warnings
from collections.abc import Mapping

import numpy as np

from . import _core
from ._solver import (LiquidityVfiError, NotConvergedWarning, Solution, UnknownParameterWarning, parameter_fields,
                      warn_unknown_parameters)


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


def _read(module, params, solution):
    fields = parameter_fields(params, module)
    if isinstance(solution, Solution):
        solution = solution.fields()
    if not isinstance(solution, Mapping):
        raise LiquidityVfiError(f"{module}:InputNotStruc", "Input[1] must be a structure.")
    warn_unknown_parameters([name for name, _ in fields], module, stacklevel=5)
    return fields, parameter_fields(solution, module)


def _run(module, call, params, solution, *extra):
    fields, result = _read(module, params, solution)
    identifier, message, out, converged = call(fields, result, *extra)
    if converged is False:
        warnings.warn(NotConvergedWarning(
            "The solution did not converge (its errors exceed errtolQ or errtolV); the results follow its last "
            "iterate.", f"{module}:NotConverged"), stacklevel=3)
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
        return name, [], f"Option {name} must be a real number or vector.\n"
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
            warnings.warn(UnknownParameterWarning(f"Unknown option {name} is ignored.",
                                                  "simulateLiquidityModel:UnknownOption"), stacklevel=2)
    given = [_path_option(name, options[name]) for name in known if name in options]
    return Paths(**_run("simulateLiquidityModel", _core.simulate, params, solution, given))
