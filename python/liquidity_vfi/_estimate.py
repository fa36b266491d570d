"""Moment matching on the exact moments, as ``estimateLiquidityModel`` does it.

The rules (checks, objective, penalty of failed evaluations, starts, the
optimiser, Jacobian, standard errors, trail and tables) are the extension's
core, the same that the MEX module runs, so that both give the same estimate
from the same start. Without a Dask client the whole estimation runs in this
process; with one, every search and every point of the Jacobian and of the
profiles is a task.
"""

import dataclasses
import io
import math
import os
import sys
import uuid
from collections.abc import Mapping

import numpy as np

from . import _core
from ._solver import LiquidityVfiError, parameter_fields, thread_count, warn_unknown_parameters

MODULE = "estimateLiquidityModel"


class EstimationInterrupted(KeyboardInterrupt):
    """An estimation stopped by Ctrl-C: ``identifier``
    (``"estimateLiquidityModel:Interrupted"``), ``message`` (which names the
    trail folder that ``folder=`` resumes) and ``trail``, the evaluations
    done (a pandas DataFrame)."""

    def __init__(self, identifier, message, trail):
        super().__init__(message)
        self.identifier = identifier
        self.message = message
        self.trail = trail


@dataclasses.dataclass(eq=False)
class Estimate:
    """The fields of ``estimateLiquidityModel``'s structure.

    ``values`` maps each key to its estimate and ``params`` is the full
    calibration there (``p`` is the same); ``moments`` every exact moment at
    the estimate and ``targets`` the data; ``objective``, ``converged`` (the
    optimiser's verdict), ``message`` and ``evaluations`` describe the best
    search. ``jacobian`` (targets x keys) is d moment / d key by central
    differences with steps ``jacobian_step``; ``elasticities`` d log moment /
    d log key. ``se`` (key -> standard error) and ``covariance`` come from
    the sandwich of minimum distance when ``data_cov`` and ``n_obs`` were
    given, else None (``se_note`` says why). ``trail`` holds every
    evaluation (a pandas DataFrame: purpose, start, the keys, the moments,
    objective, converged, seconds, route, failure); ``profile`` maps each
    profiled key to a DataFrame of value, objective and converged.
    ``str(estimate)`` is the printed table.
    """

    values: dict
    params: dict
    moments: dict
    targets: dict
    objective: float
    converged: bool
    message: str
    evaluations: int
    keys: list
    moment_names: list
    jacobian: np.ndarray
    jacobian_step: np.ndarray
    elasticities: np.ndarray
    se: dict
    covariance: np.ndarray
    se_note: str
    trail: object
    profile: dict
    start_objectives: list
    table: str

    @property
    def p(self):
        return self.params

    def __str__(self):
        return self.table

    def plot_identification(self, path=None):
        """The elasticities as a heat map, and each profile of the objective;
        saved to ``path`` when given. Returns the matplotlib figure."""
        from ._estimate_plot import plot_identification

        return plot_identification(self, path)


def _trail_frame(keys, evaluations):
    import pandas as pd

    names, edges = _core.moment_names(), _core.edge_mass_names()
    rows = []
    for e in evaluations:
        row = {"purpose": e["purpose"], "start": e["start"]}
        row.update(zip(keys, e["values"]))
        row.update(zip(names, e["moments"]))
        row.update(zip(edges, e["edge_mass"]))
        row.update(objective=e["objective"], converged=e["converged"], seconds=e["seconds"], route=e["route"],
                   failure=e["failure"])
        rows.append(row)
    columns = ["purpose", "start", *keys, *names, *edges, "objective", "converged", "seconds", "route", "failure"]
    return pd.DataFrame(rows, columns=columns)


def _estimate_of(result, params, targets):
    import pandas as pd

    keys = list(result["keys"])
    m, n = len(result["moment_names"]), len(keys)

    def matrix(flat, rows, cols):
        return np.asarray(flat, dtype=float).reshape((rows, cols), order="F")

    covariance = None if result["covariance"] is None else matrix(result["covariance"], n, n)
    profile = {}
    for key, points in result["profile"].items():
        k = keys.index(key)
        profile[key] = pd.DataFrame({key: [p["values"][k] for p in points],
                                     "objective": [p["objective"] for p in points],
                                     "converged": [p["converged"] for p in points]})
    return Estimate(
        values=dict(result["values"]),
        params={**params, **result["values"]},
        moments=dict(result["moments"]),
        targets=dict(targets),
        objective=result["objective"],
        converged=result["converged"],
        message=result["message"],
        evaluations=result["evaluations"],
        keys=keys,
        moment_names=list(result["moment_names"]),
        jacobian=matrix(result["jacobian"], m, n),
        jacobian_step=np.asarray(result["jacobian_step"], dtype=float),
        elasticities=matrix(result["elasticities"], m, n),
        se=None if result["se"] is None else dict(result["se"]),
        covariance=covariance,
        se_note=result["se_note"],
        trail=_trail_frame(keys, result["trail"]),
        profile=profile,
        start_objectives=list(result["start_objectives"]),
        table=result["table"],
    )


def _number(value, what, mnemonic):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise LiquidityVfiError(f"{MODULE}:{mnemonic}", f"{what} must be a real number, got {value!r}.")
    return float(value)


def _request(params, bounds, targets, weights, data_cov, n_obs, start, max_evaluations, optimizer, strategy, device,
             starts, seed, profile, profile_points):
    """The call as the core's request: plain values, which Dask can send to its workers."""
    if not isinstance(bounds, Mapping):
        raise LiquidityVfiError(f"{MODULE}:InputNotStruc", "bounds must map each parameter key to (lower, upper).")
    if not isinstance(targets, Mapping):
        raise LiquidityVfiError(f"{MODULE}:InputNotStruc",
                                "targets must map moment names (fields of liquidityMoments) to targets.")
    keys, lower, upper = [], [], []
    for key, pair in bounds.items():
        try:
            lo, hi = pair
        except (TypeError, ValueError):
            raise LiquidityVfiError(f"{MODULE}:BadBounds",
                                    f"The bounds of {key} must be a pair (lower, upper).") from None
        keys.append(str(key))
        lower.append(_number(lo, f"The lower bound of {key}", "BadBounds"))
        upper.append(_number(hi, f"The upper bound of {key}", "BadBounds"))
    target_names = [str(name) for name in targets]
    values = [_number(v, f"The target of {name}", "BadTarget") for name, v in targets.items()]
    weights = {} if weights is None else weights
    if not isinstance(weights, Mapping):
        raise LiquidityVfiError(f"{MODULE}:BadWeight", "weights must map target names to weights.")
    cov = None
    if data_cov is not None:
        a = np.asarray(data_cov, dtype=float)
        m = len(target_names)
        # Column-major, as the core reads it; another shape reaches its check.
        cov = a.reshape(-1, order="F").tolist() if a.shape == (m, m) else [0.0]
    if start is None:
        start_values = []
    elif isinstance(start, Mapping):
        start_values = [_number(start[k], f"The start of {k}", "BadStart") if k in start else math.nan for k in keys]
    else:
        start_values = [_number(v, "The start", "BadStart") for v in start]
    if isinstance(profile, str):
        profile = [profile]
    return {
        "keys": keys, "lower": lower, "upper": upper, "start": start_values,
        "target_names": target_names, "targets": values,
        "weight_names": [str(name) for name in weights],
        "weights": [_number(w, f"The weight of {name}", "BadWeight") for name, w in weights.items()],
        "data_cov": cov,
        "n_obs": None if n_obs is None else _number(n_obs, "n_obs", "BadObservations"),
        "max_evaluations": _number(max_evaluations, "max_evaluations", "BadOption"),
        "optimizer": str(optimizer).lower(),
        "strategy": str(strategy).lower(),
        "device": _number(device, "device", "BadOption"),
        "starts": _number(starts, "starts", "BadOption"),
        "seed": _number(seed, "seed", "BadOption"),
        "profile": [str(k) for k in (profile or [])],
        "profile_points": _number(profile_points, "profile_points", "BadOption"),
    }


def _raise(identifier, message):
    if identifier:
        raise LiquidityVfiError(identifier, message)


def search_task(fields, request, start, index, folder, threads):
    """One search on a worker; (identifier, message, search)."""
    return _core.estimate_search(fields, request, start, index, folder, io.StringIO(), threads)


def points_task(fields, request, points, purpose, tag, folder, threads):
    """Points of the Jacobian or a profile on a worker; (identifier, message, evaluations)."""
    return _core.estimate_points(fields, request, points, purpose, tag, folder, io.StringIO(), threads)


def _on_dask(client, fields, request, folder, threads):
    starts = _core.estimate_check(fields, request)
    _raise(*starts[:2])
    tag = uuid.uuid4().hex[:12]
    n = len(starts[2])

    def gather(futures):
        results = client.gather(futures)
        for identifier, message, _ in results:
            _raise(identifier, message)
        return [r[2] for r in results]

    searches = gather(client.map(search_task, [fields] * n, [request] * n, starts[2], range(1, n + 1),
                                 [folder] * n, [threads] * n, key=[f"estimate-search-{tag}-{i}" for i in range(n)],
                                 pure=False))
    _, jacobian_points, profiles = _core.estimate_around(fields, request, searches)
    # One task per point: the Jacobian's and every profile's side by side.
    batches = [("jacobian", f"jacobian_{j + 1}", [x]) for j, x in enumerate(jacobian_points)]
    for name, points in profiles:
        batches += [("profile", f"{name}_{j + 1}", [x]) for j, x in enumerate(points)]
    done = gather(client.map(points_task, [fields] * len(batches), [request] * len(batches),
                             [b[2] for b in batches], [b[0] for b in batches], [b[1] for b in batches],
                             [folder] * len(batches), [threads] * len(batches),
                             key=[f"estimate-points-{tag}-{i}" for i in range(len(batches))], pure=False))
    evaluations = [e for batch in done for e in batch]
    jacobian = evaluations[:len(jacobian_points)]
    rest = evaluations[len(jacobian_points):]
    profile_lists = []
    for _, points in profiles:
        profile_lists.append(rest[:len(points)])
        rest = rest[len(points):]
    return _core.estimate_finish(fields, request, searches, jacobian, profile_lists)


def estimate(params, bounds, targets, weights=None, data_cov=None, n_obs=None, client=None, starts=1, *, seed=0,
             start=None, max_evaluations=200, folder=None, profile=None, profile_points=11, optimizer="bobyqa",
             strategy="robust", display=False, device=0, threads=None):
    """Estimate parameters by matching the exact moments to data targets.

    The rules are those of ``estimateLiquidityModel`` (see its help): the
    objective sum_i w_i (m_i - t_i)^2 over the targets, w_i = 1 / t_i^2
    unless ``weights`` say otherwise; every evaluation a solve from zero
    with the keys set and its exact moments; an evaluation without moments
    penalised with twice the largest objective with moments before it in
    its search (at least 1); NLopt's BOBYQA within the bounds.

    Parameters
    ----------
    params : mapping
        The calibration (e.g. :func:`baseline_parameters`) whose keys in
        ``bounds`` are estimated; the others stay as they are.
    bounds : mapping
        Key -> (lower, upper) for each estimated key (real scalar keys).
    targets : mapping
        Moment name (a field of :class:`Moments`) -> data value.
    weights : mapping, optional
        Target name -> weight (at least 0) replacing the default.
    data_cov : array, optional
        The data moments' covariance Omega (targets x targets, in the order
        of ``targets``); with ``n_obs``, the sample length N, the standard
        errors (the data moments have covariance Omega / N).
    n_obs : number, optional
    client : distributed.Client, optional
        Run every search and every point of the Jacobian and of the
        profiles as a task of this cluster (``client.map``); default: all in
        this process, one after the other.
    starts : int
        Searches: from ``start`` and from ``starts - 1`` points of a Latin
        hypercube over the bounds drawn from ``seed``; the lowest objective
        wins (the first among equals).
    seed : int
    start : mapping or sequence, optional
        Starting values (default: those of ``params``).
    max_evaluations : int
        Evaluations of each search.
    folder : path, optional
        Trail folder: every evaluation is written there as it finishes
        (``trail_*.csv``); a folder that holds a trail of the same keys is
        resumed, its points not solved again. On a cluster it must be shared.
    profile : str or list of str, optional
        Keys whose profile of the objective along their bounds is wanted (the
        other keys at the estimate), on ``profile_points`` points.
    profile_points : int
    optimizer : {"bobyqa", "sbplx", "neldermead", "cobyla"}
    strategy : {"robust", "plain", "fast"}
        How each evaluation solves (:func:`solve`'s strategies): by default
        the robust strategy, whose fallbacks take over where the plain solve
        from zero does not converge; the trail's ``route`` lists its solves.
    display : bool
        A line per evaluation and the tables at the end (serial runs; a
        cluster's tasks keep their lines).
    device : number
        Device of every solve.
    threads : int, optional
        OpenMP threads of each solve (default: OpenMP's; on a cluster 1).

    Returns
    -------
    Estimate

    Raises
    ------
    LiquidityVfiError
        With the module's identifiers (``estimateLiquidityModel:UnknownKey``,
        ``:UnknownMoment``, ``:BadStart``, ``:BadTarget``, ... see the help of
        ``estimateLiquidityModel``).
    EstimationInterrupted
        Ctrl-C during a serial estimation: the trail of what was done is kept.

    Examples
    --------
    >>> p = baseline_parameters()
    >>> est = estimate(p, {"reenterprob": (0.03, 0.05), "holding_cost": (0.001, 0.004)},
    ...                {"default_spell_years": 6.5, "liquidity_discount": 0.003, "spread_mean_bp": 700})
    >>> print(est)
    """
    fields = parameter_fields(params, MODULE)
    warn_unknown_parameters([name for name, _, _ in fields], MODULE)
    request = _request(params, bounds, targets, weights, data_cov, n_obs, start, max_evaluations, optimizer, strategy,
                       device, starts, seed, profile, profile_points)
    folder = "" if folder is None else os.path.abspath(os.fspath(folder))
    if client is not None:
        result = _on_dask(client, fields, request, folder, thread_count(threads, MODULE) or 1)
        if display:
            print(result["table"])
    else:
        import threading

        main = threading.current_thread() is threading.main_thread()
        identifier, message, result = _core.estimate_run(fields, request, folder, bool(display), None, main,
                                                         thread_count(threads, MODULE))
        if identifier.endswith(":Interrupted"):
            raise EstimationInterrupted(identifier, message, _trail_frame(request["keys"], result["trail"]))
        _raise(identifier, message)
        if display:
            sys.stdout.write("\n" + result["table"])
    return _estimate_of(result, dict(params), targets)
