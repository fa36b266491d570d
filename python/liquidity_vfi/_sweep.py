"""Parameter sweeps on Dask's distributed scheduler: one task per solve.

Independent solves scale almost perfectly across processes, while the
threads of one small solve do not; the default is therefore one worker
process per core and one thread per solve.
"""

import io
import itertools
import math
import os
import socket
import time
import uuid
import warnings
from collections.abc import Mapping

from . import _core
from ._analysis import moments_to
from ._files import save_solution
from ._solver import (LiquidityVfiError, NotConvergedWarning, UnknownParameterWarning, solve_to,
                      warn_unknown_parameters)
from ._tables import fields_of_kind

ERROR_FIELDS = fields_of_kind("solution", "real")
MOMENT_FIELDS = tuple(_core.moment_names())


def available_cores():
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def _host_cores():
    # Runs on each worker: workers on one host share its cores.
    return socket.gethostname(), available_cores()


def _row(error=None, console="", file=None, warm=False, moments=True):
    row = {"converged": False, "iterations": math.nan, "seconds": math.nan, "warm_start": warm}
    row.update(dict.fromkeys(ERROR_FIELDS, math.nan))
    if moments:
        row.update(dict.fromkeys(MOMENT_FIELDS, math.nan))
    row.update(error=error, console=console, file=file)
    return row


def solve_point(params, device, threads, out_path, moments=True):
    """One task of a sweep: solve, optionally save, and return the table row.

    Never raises for a failed solve: the row's ``error`` says why (the
    module's identifier and message) and ``console`` holds the solver's lines.
    With ``moments``, a converged solve's row holds its exact moments.
    """
    return solve_point_warm(params, device, threads, out_path, None, moments)[0]


_GUESS_FIELDS = ("CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob")


def _first(pair):
    return pair[0]


def solve_point_warm(params, device, threads, out_path, previous, moments=True):
    """solve_point's row, and the seven arrays of its solution (None when it
    failed) for the next point of a warm-started chain; ``previous`` is what
    the point before returned, or None at the start of a chain."""
    guess = None if previous is None else previous[1]
    warm = guess is not None
    console = io.StringIO()
    try:
        with warnings.catch_warnings():
            # The sweep has warned about unknown keys once, before it started;
            # the row says whether the solve converged.
            warnings.simplefilter("ignore", UnknownParameterWarning)
            warnings.simplefilter("ignore", NotConvergedWarning)
            start = time.perf_counter()
            solution = solve_to(console, params, device, 0, guess, threads=threads)
            seconds = time.perf_counter() - start
        if out_path is not None:
            os.makedirs(os.path.dirname(out_path), exist_ok=True)
            save_solution(solution, out_path)
    except LiquidityVfiError as e:
        return _row(f"{e.identifier}: {e.message}", console.getvalue(), warm=warm, moments=moments), None
    except Exception as e:  # a row that says why, never a lost sweep
        return _row(f"{type(e).__name__}: {e}", console.getvalue(), warm=warm, moments=moments), None
    row = _row(file=out_path, warm=warm, moments=moments)
    row.update(converged=solution.converged, iterations=solution.iter, seconds=seconds)
    row.update({e: getattr(solution, e) for e in ERROR_FIELDS})
    if moments and solution.converged:
        # Moments that cannot be found stay NA; the console says why.
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", UnknownParameterWarning)
                m = moments_to(console, params, solution, threads=threads)
            row.update({name: getattr(m, name) for name in MOMENT_FIELDS})
        except LiquidityVfiError as e:
            console.write(f"{e.identifier}: {e.message}\n")
    row["console"] = console.getvalue()
    return row, {name: getattr(solution, name) for name in _GUESS_FIELDS}


def _points(base, grid):
    if not isinstance(base, Mapping):
        raise TypeError("base must be a mapping of parameter keys")
    if not isinstance(grid, Mapping) or not grid:
        raise ValueError("grid must map at least one parameter key to a list of values")
    axes = []
    for key, values in grid.items():
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            raise ValueError(f"grid[{key!r}] must be a list of values")
        values = list(values)
        if not values:
            raise ValueError(f"grid[{key!r}] has no values")
        axes.append(values)
    keys = list(grid)
    return keys, [dict(zip(keys, combo)) for combo in itertools.product(*axes)]


def _check_cores(client, threads_per_solve):
    # Solves a worker host runs at once, times their threads, within its cores.
    nthreads = client.nthreads()
    hosts = client.run(_host_cores)
    load, cores = {}, {}
    for worker, (host, count) in hosts.items():
        load[host] = load.get(host, 0) + nthreads.get(worker, 0) * threads_per_solve
        cores[host] = count
    for host, threads in load.items():
        if threads > cores[host]:
            raise ValueError(
                f"threads_per_solve={threads_per_solve} times the worker threads of {host} is {threads}, "
                f"more than its {cores[host]} cores: use fewer threads per solve or fewer worker threads"
            )


def _run(client, points, chain, base, device, threads_per_solve, out_dir, out_format, moments):
    import pandas as pd
    from distributed import as_completed

    paths = [None] * len(points)
    if out_dir is not None:
        out_dir = os.path.abspath(os.fspath(out_dir))
        paths = [os.path.join(out_dir, f"point_{i:04d}.{out_format}") for i in range(len(points))]
    tag = uuid.uuid4().hex[:12]
    keys = [f"liquidity-solve-{tag}-{i}" for i in range(len(points))]
    params = [{**base, **point} for point in points]
    solved = []
    if chain:
        # Each chain of `chain` neighbouring points starts from its
        # predecessor's solution: a task that waits for that one.
        for i in range(len(points)):
            guess = solved[i - 1] if i % chain else None
            solved.append(client.submit(solve_point_warm, params[i], device, threads_per_solve, paths[i], guess,
                                        moments, key=f"{keys[i]}-solution", pure=False))
        futures = [client.submit(_first, f, key=k, pure=False) for f, k in zip(solved, keys)]
    else:
        futures = client.map(solve_point, params, [device] * len(points), [threads_per_solve] * len(points), paths,
                             [moments] * len(points), key=keys, pure=False)
    index = {f.key: i for i, f in enumerate(futures)}
    rows = [None] * len(points)
    for future in as_completed(futures):
        i = index[future.key]
        if future.status == "finished":
            rows[i] = future.result()
        else:
            # The scheduler gave up on the task (its workers kept dying), or
            # the client lost its cluster.
            try:
                e = future.exception()
            except Exception as cancelled:
                e = cancelled
            rows[i] = _row(f"{type(e).__name__}: {e}", moments=moments)
        future.release()
    for f in solved:
        f.release()
    table = pd.DataFrame([{**point, **row} for point, row in zip(points, rows)])
    table.index.name = "point"
    return table


def sweep(base, grid, client=None, threads_per_solve=1, *, warm_start=False, out_dir=None, out_format="npz",
          device=0, moments=True):
    """Solve the model at every point of a grid of parameter values, on Dask.

    Every solve is one task on Dask's distributed scheduler. Without a client
    a local cluster of worker processes is started on this machine for the
    call (one per ``threads_per_solve`` cores, and no more than there are
    points); with a client the solves run on its cluster, e.g. one from
    ``dask_jobqueue.SLURMCluster``. A worker lost in the middle of a solve
    costs a retry of that solve on another worker.

    Parameters
    ----------
    base : mapping
        The parameters common to every solve (e.g. :func:`baseline_parameters`).
    grid : mapping
        Parameter key -> list of values; the sweep solves every combination,
        the first key varying slowest. Values may be arrays, for the
        per-regime keys.
    client : distributed.Client, optional
        The cluster to run on; default: a local cluster for this call.
    threads_per_solve : int
        OpenMP threads of each solve. Times the worker threads of each host it
        must stay within that host's cores (ValueError otherwise).
    warm_start : bool
        Start each solve from the solution of its neighbour along the last
        key of ``grid`` (the previous value, same other keys); the first
        value of each such chain, and a point after a failed one, start from
        zero. The chains run side by side, the points of one chain one after
        the other, so there is less parallelism: worth it where a solve from
        zero takes many iterations and the values are close.
    out_dir : path, optional
        Folder to which every solution is written as
        ``point_NNNN.<out_format>`` (NNNN: the row); on a cluster it must be
        shared by the workers.
    out_format : {"npz", "mat"}
    device : number
        Device of every solve (0 on the CPU build).
    moments : bool
        Compute the exact moments of each converged solution on its worker
        (:func:`moments`; a small share of a solve's time); False leaves
        their columns out.

    Returns
    -------
    pandas.DataFrame
        One row per point, in grid order (index ``point``): the swept keys,
        ``converged`` (final errors within errtolQ and errtolV),
        ``iterations``, ``seconds`` (the solve alone), ``warm_start``
        (started from a neighbour's solution), the seven final errors
        ``err_*``, the exact moments (``share_default`` ...
        ``liquidity_discount``, the fields of :class:`Moments`; NA for a
        point that failed or did not converge, or whose moments could not
        be found), ``error`` (missing, NA, for a solved point, else
        ``"identifier: message"`` of the failed solve, whose other entries
        are NaN), ``console`` (the solver's lines of that solve, and the
        reason when its moments could not be found) and ``file``.

    Examples
    --------
    >>> p = baseline_parameters()
    >>> p.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12)
    >>> table = sweep(p, {"beta": [0.95, 0.954], "prob_liqshock": [0.05, 0.1]})
    """
    keys, points = _points(base, grid)
    if isinstance(threads_per_solve, bool) or not isinstance(threads_per_solve, int) or threads_per_solve < 1:
        raise ValueError(f"threads_per_solve must be a positive integer, got {threads_per_solve!r}")
    if out_format not in ("npz", "mat"):
        raise ValueError(f"out_format must be 'npz' or 'mat', got {out_format!r}")
    warn_unknown_parameters(list(dict.fromkeys([*base, *keys])), "runLiquidityVfi")
    chain = len(list(grid.values())[-1]) if warm_start else 0
    if client is not None:
        _check_cores(client, threads_per_solve)
        return _run(client, points, chain, base, device, threads_per_solve, out_dir, out_format, moments)

    from distributed import Client, LocalCluster

    cores = available_cores()
    if threads_per_solve > cores:
        raise ValueError(f"threads_per_solve={threads_per_solve} is more than the {cores} cores of this machine")
    workers = min(len(points), cores // threads_per_solve)
    with LocalCluster(
        n_workers=workers,
        threads_per_worker=1,
        processes=True,
        # No dashboard, and the scheduler's HTTP endpoint on a free port.
        dashboard_address=None,
        scheduler_kwargs={"dashboard_address": ":0"},
    ) as cluster, Client(cluster) as local:
        return _run(local, points, chain, base, device, threads_per_solve, out_dir, out_format, moments)
