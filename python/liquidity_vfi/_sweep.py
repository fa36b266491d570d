"""Parameter sweeps on Dask's distributed scheduler: one task per point.

Each point is solved from its own calibration alone, so its row does not
depend on the other points, on their order or on the worker that ran it:
the points are independent tasks. Independent solves scale almost perfectly
across processes, while the threads of one small solve do not; the default
is therefore one worker process per core and one thread per solve.

With ``out_dir`` each row is appended to the table ``sweep.csv`` as it
finishes (one write of the whole line, so a reader or a killed sweep never
leaves half a row, and a row costs the same however long the table), beside
the sweep's description ``sweep.json`` and the solutions; ``resume=True``
solves only the points the table lacks.
"""

import csv
import io
import itertools
import json
import math
import os
import socket
import time
import uuid
import warnings
from collections.abc import Mapping

import numpy as np

from . import _core
from ._analysis import EdgeMassWarning, moments_to
from ._files import save_solution
from ._solver import (LiquidityVfiError, NotConvergedWarning, UnknownParameterWarning, solve_to,
                      warn_unknown_parameters)
from ._tables import fields_of_kind

ERROR_FIELDS = fields_of_kind("solution", "real")
MOMENT_FIELDS = tuple(_core.moment_names())
EDGE_FIELDS = tuple(_core.edge_mass_names())
TABLE_FILE = "sweep.csv"
DESCRIPTION_FILE = "sweep.json"
EDGE_MASS_LIMIT = 0.01  # as the moments warn


class SweepInterrupted(KeyboardInterrupt):
    """Ctrl-C stopped a sweep: ``table`` holds every row that had finished
    (with ``out_dir`` they are in its ``sweep.csv`` too, and ``resume=True``
    continues the sweep)."""

    def __init__(self, message, table):
        super().__init__(message)
        self.table = table


def available_cores():
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def _host_cores():
    # Runs on each worker: workers on one host share its cores.
    return socket.gethostname(), available_cores()


def _row(error=None, console="", moments=True):
    row = {"converged": False, "plain": False, "iterations": math.nan, "seconds": math.nan}
    row.update(dict.fromkeys(ERROR_FIELDS, math.nan))
    if moments:
        row.update(dict.fromkeys(MOMENT_FIELDS + EDGE_FIELDS, math.nan))
    row.update(error=error, console=console, file=None)
    return row


def _why(e):
    if isinstance(e, LiquidityVfiError):
        return f"{e.identifier}: {e.message}"
    return f"{type(e).__name__}: {e}"


def _solve(console, params, device, threads, strategy):
    # The one solve of every point.
    return solve_to(console, params, device, 0, None, threads=threads, strategy=strategy)


def solve_point(params, device, threads, out_path, moments=True, strategy="robust"):
    """One task of a sweep: solve, find the moments, save, and return the row.

    Never raises for a failed step: ``error`` says why (the identifier and
    message; several failures joined by "; "), and ``console`` holds the
    solver's lines. A solve that fails leaves the rest of the row NaN; a
    converged solve keeps its row when its moments cannot be found (they
    stay NaN) or its file cannot be written (``file`` stays None).
    """
    console = io.StringIO()
    try:
        with warnings.catch_warnings():
            # The sweep has checked the keys before it started; the row says
            # whether the solve converged.
            warnings.simplefilter("ignore", UnknownParameterWarning)
            warnings.simplefilter("ignore", NotConvergedWarning)
            start = time.perf_counter()
            solution = _solve(console, params, device, threads, strategy)
            seconds = time.perf_counter() - start
    except Exception as e:  # a row that says why, never a lost sweep
        return _row(_why(e), console.getvalue(), moments=moments)
    row = _row(moments=moments)
    row.update(converged=solution.converged, plain=solution.info.plain_converged,
               iterations=sum(step["iterations"] for step in solution.info.route), seconds=seconds)
    row.update({e: getattr(solution, e) for e in ERROR_FIELDS})
    failures = []
    if moments and solution.converged:
        try:
            with warnings.catch_warnings():
                # The row holds the edge masses; the sweep warns of them.
                warnings.simplefilter("ignore", UnknownParameterWarning)
                warnings.simplefilter("ignore", EdgeMassWarning)
                m = moments_to(console, params, solution, threads=threads)
            row.update({name: getattr(m, name) for name in MOMENT_FIELDS + EDGE_FIELDS})
        except LiquidityVfiError as e:
            failures.append(_why(e))
    if out_path is not None:
        try:
            os.makedirs(os.path.dirname(out_path), exist_ok=True)
            save_solution(solution, out_path)
            row["file"] = out_path
        except Exception as e:
            failures.append(_why(e))
    row["error"] = "; ".join(failures) or None
    row["console"] = console.getvalue()
    return row


def _points(base, grid):
    if not isinstance(base, Mapping):
        raise TypeError("base must be a mapping of parameter keys")
    if not isinstance(grid, Mapping) or not grid:
        raise ValueError("grid must map at least one parameter key to a list of values")
    for key, nearest, _ in _core.unknown_parameters([str(key) for key in grid]):
        raise ValueError(f"grid key {key} is no parameter; did you mean {nearest}?")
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


def _plain(value):
    # A parameter value as JSON holds it: numbers and lists of numbers.
    if isinstance(value, Mapping):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple, np.ndarray)):
        return [_plain(v) for v in value]
    if isinstance(value, np.generic):
        return value.item()
    return value


class _Folder:
    """The sweep's output folder: its description, its table and the solutions."""

    def __init__(self, out_dir, description, resume, out_format):
        self.path = os.path.abspath(os.fspath(out_dir))
        self.out_format = out_format
        self.description = json.loads(json.dumps(_plain(description)))
        self.table = os.path.join(self.path, TABLE_FILE)
        described = os.path.join(self.path, DESCRIPTION_FILE)
        self.finished = {}
        if os.path.exists(described):
            if not resume:
                raise ValueError(f"{self.path} holds a sweep already ({DESCRIPTION_FILE}): resume=True continues "
                                 "it; or choose another out_dir")
            with open(described) as f:
                before = json.load(f)
            for part in ("grid", "base", "options"):
                if before.get(part) != self.description[part]:
                    raise ValueError(f"{self.path} holds another sweep, which differs in {part}: resume needs the "
                                     "same sweep")
            if os.path.exists(self.table):
                self.finished = _read_rows(self.table)
        os.makedirs(self.path, exist_ok=True)
        _replace(described, lambda f: json.dump(self.description, f, indent=1))

    def solution_path(self, i):
        return os.path.join(self.path, f"point_{i:04d}.{self.out_format}")

    def append(self, i, point, row):
        """Adds point i's row to the table, the header first in a new one.

        One write of the whole line to a file opened for appending: a row is
        on disk whole once this returns, and a process killed at any moment
        leaves whole rows only. Rows stand in the order they finished.
        """
        line = io.StringIO()
        writer = csv.writer(line, lineterminator="\n")
        if not os.path.exists(self.table):
            writer.writerow(["point", *point, *row])
        writer.writerow([i, *map(_cell, point.values()), *map(_cell, row.values())])
        fd = os.open(self.table, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
        try:
            os.write(fd, line.getvalue().encode())
        finally:
            os.close(fd)


def _cell(value):
    # As pandas reads it back: NaN and None empty, numbers in full.
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return ""
    if isinstance(value, (list, tuple, np.ndarray)):
        return json.dumps(_plain(value))
    if isinstance(value, (float, np.floating)):
        return repr(float(value))
    return value


def _replace(path, write):
    # A temporary file in the same folder, then a rename: the file is either
    # the old one or the new one, never half of it.
    temporary = f"{path}.{uuid.uuid4().hex[:8]}.part"
    try:
        with open(temporary, "w", newline="") as f:
            write(f)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


def _read_rows(path):
    """The rows of a sweep's table by point, as solve_point returned them."""
    import pandas as pd

    table = pd.read_csv(path, keep_default_na=False, na_values=[""]).sort_values("point")
    fields = set(_row())
    rows = {}
    for record in table.to_dict("records"):
        row = {name: value for name, value in record.items() if name in fields}
        for name in ("error", "console", "file"):
            if name in row and not isinstance(row[name], str):
                row[name] = "" if name == "console" else None
        row["converged"], row["plain"] = bool(row["converged"]), bool(row["plain"])
        rows[int(record["point"])] = row
    return rows


def _describe(row):
    if row["error"] and math.isnan(row["iterations"]):
        return "failed"
    return "converged" if row["converged"] else "not converged"


def _run(client, points, params, rows, folder, device, threads_per_solve, moments, strategy, progress):
    """Solves the points `rows` lacks (None), filling it as they finish."""
    from distributed import as_completed
    from tqdm.auto import tqdm

    if folder is not None:
        for i, row in folder.finished.items():
            if i < len(points):
                rows[i] = row
    todo = [i for i, row in enumerate(rows) if row is None]
    paths = [None if folder is None else folder.solution_path(i) for i in todo]
    tag = uuid.uuid4().hex[:12]
    futures = client.map(solve_point, [params[i] for i in todo], [device] * len(todo),
                         [threads_per_solve] * len(todo), paths, [moments] * len(todo), [strategy] * len(todo),
                         key=[f"liquidity-solve-{tag}-{i}" for i in todo], pure=False)
    index = {f.key: i for f, i in zip(futures, todo)}
    counts = {}
    with tqdm(total=len(points), initial=len(points) - len(todo), desc="sweep", unit="point",
              disable=not progress) as bar:
        try:
            # The results come as they finish, fetched in the background: a
            # fetch per future on this thread would cost a round trip each.
            for future, result in as_completed(futures, with_results=True, raise_errors=False):
                i = index[future.key]
                if future.status == "finished":
                    rows[i] = result
                    if folder is not None:
                        folder.append(i, points[i], rows[i])
                else:
                    # The scheduler gave up on the task (its workers kept
                    # dying), or the client lost its cluster: a row, but none
                    # the table on disk keeps, so that resume tries again.
                    rows[i] = _row(f"{type(result).__name__}: {result}", moments=moments)
                future.release()
                what = _describe(rows[i])
                counts[what] = counts.get(what, 0) + 1
                bar.set_postfix_str(", ".join(f"{n} {w}" for w, n in counts.items()), refresh=False)
                bar.update(1)
        except KeyboardInterrupt:
            client.cancel(futures)
            raise


def _table(points, rows):
    import pandas as pd

    done = [i for i, row in enumerate(rows) if row is not None]
    table = pd.DataFrame([{**points[i], **rows[i]} for i in done], index=pd.Index(done, name="point"))
    return table


def _warn_of_edges(table):
    if not set(EDGE_FIELDS) <= set(table.columns):
        return
    above = table.index[(table[list(EDGE_FIELDS)] > EDGE_MASS_LIMIT).any(axis=1)].tolist()
    if above:
        warnings.warn(EdgeMassWarning(
            f"{len(above)} of {len(table)} points have more than 1% of their stationary mass at an edge of a grid "
            f"(points {', '.join(map(str, above))}): see the columns {', '.join(EDGE_FIELDS)}; their moments "
            "describe the grid, not the model.", "sweep:EdgeMass"), stacklevel=3)


def sweep(base, grid, client=None, threads_per_solve=1, *, out_dir=None, out_format="npz", resume=False,
          device=0, moments=True, strategy="robust", progress=True):
    """Solve the model at every point of a grid of parameter values, on Dask.

    Every point is one task on Dask's distributed scheduler, solved from its
    own calibration alone: its row is the same whatever the other points,
    their order or the worker. Without a client a local cluster of worker
    processes is started on this machine for the call (one per
    ``threads_per_solve`` cores, and no more than there are points), every
    one of its sockets on the loopback interface; with a client the solves
    run on its cluster, e.g. one from ``dask_jobqueue.SLURMCluster``. A
    worker lost in the middle of a solve costs a retry of that solve on
    another worker.

    A script that calls this without a client must guard its top level with
    ``if __name__ == "__main__":``: the local cluster's worker processes
    import the script's main module, and would start sweeps of their own.

    Parameters
    ----------
    base : mapping
        The parameters common to every solve (e.g. :func:`baseline_parameters`).
        A key that is no parameter is ignored with an
        :class:`UnknownParameterWarning`, as :func:`solve` does.
    grid : mapping
        Parameter key -> list of values; the sweep solves every combination,
        the first key varying slowest. Values may be arrays, for the
        per-regime keys. A key that is no parameter is refused (ValueError,
        naming the nearest key).
    client : distributed.Client, optional
        The cluster to run on; default: a local cluster for this call.
    threads_per_solve : int
        OpenMP threads of each solve. Times the worker threads of each host it
        must stay within that host's cores (ValueError otherwise).
    out_dir : path, optional
        Folder that receives every solution as ``point_NNNN.<out_format>``
        (NNNN: the row), the table as ``sweep.csv``, a row appended as each
        point finishes (so in that order; its column ``point`` gives the
        row), and the sweep's description ``sweep.json``. On a cluster it
        must be shared by the workers. A folder that holds a sweep already is
        refused unless ``resume``.
    out_format : {"npz", "mat"}
    resume : bool
        With ``out_dir`` holding a sweep of the same base, grid and options:
        keep its finished rows and solve only the points its table lacks (a
        point refused by the solver is a finished row; a point whose task the
        cluster lost is not). Another sweep in the folder is refused.
    device : number
        Device of every solve (0 on the CPU build).
    moments : bool
        Compute the exact moments of each converged solution on its worker
        (:func:`moments`; a small share of a solve's time); False leaves
        their columns, and the edge masses', out.
    strategy : {"robust", "plain", "fast"}
        The solve strategy of every point (:func:`solve`): by default the
        robust one, whose fallbacks take over where the plain solve from
        zero does not converge.
    progress : bool
        Show a progress bar (tqdm, on stderr) that advances as points finish,
        with the counts of converged, unconverged and failed points.

    Returns
    -------
    pandas.DataFrame
        One row per point, in grid order (index ``point``): the swept keys,
        ``converged`` (the strategy's verdict: for the robust one, the
        result is a fixed point of the point's calibration), ``plain`` (the
        plain solve from zero converged and the result is its:
        ``info.plain_converged``), ``iterations`` (the passes of every solve
        the strategy ran), ``seconds`` (the solve alone), the seven final
        errors ``err_*`` (of the result), the
        exact moments (``share_default`` ... ``liquidity_discount``, the
        fields of :class:`Moments`) and the stationary mass at the edges of
        the grids (``mass_debt_top``, ``mass_tfp_low``, ``mass_tfp_high``;
        NaN for a point that failed or did not converge, or whose moments
        could not be found), ``error`` (missing, NA, when every step
        succeeded, else ``"identifier: message"`` of each failed step: the
        solve, whose other entries are then NaN, the moments or the save),
        ``console`` (the solver's lines of that solve) and ``file``.

    Raises
    ------
    SweepInterrupted
        Ctrl-C: a KeyboardInterrupt whose ``table`` holds the finished rows.
    ValueError
        A malformed grid, a misspelt grid key, too many threads, or an
        ``out_dir`` that holds a sweep (another one, or without ``resume``).

    Warns
    -----
    EdgeMassWarning
        ``sweep:EdgeMass``: points with more than 1% of their stationary
        mass at an edge of a grid, named by their rows.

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
    if strategy not in ("robust", "plain", "fast"):
        raise ValueError(f"strategy must be 'robust', 'plain' or 'fast', got {strategy!r}")
    if resume and out_dir is None:
        raise ValueError("resume needs the out_dir of the sweep to continue")
    warn_unknown_parameters(list(dict.fromkeys([*base, *keys])), "runLiquidityVfi")
    folder = None
    if out_dir is not None:
        description = {"grid": {k: list(v) for k, v in grid.items()}, "base": dict(base),
                       "options": {"device": device, "moments": moments, "out_format": out_format,
                                   "strategy": strategy}}
        folder = _Folder(out_dir, description, resume, out_format)
    params = [{**base, **point} for point in points]
    rows = [None] * len(points)

    def run(on):
        _run(on, points, params, rows, folder, device, threads_per_solve, moments, strategy, progress)

    try:
        if client is not None:
            _check_cores(client, threads_per_solve)
            run(client)
        else:
            _run_locally(run, points, threads_per_solve)
    except KeyboardInterrupt:
        finished = sum(row is not None for row in rows)
        where = "" if folder is None else f"; they are in {folder.table}, and resume=True continues the sweep"
        raise SweepInterrupted(f"sweep interrupted: {finished} of {len(points)} points finished{where}",
                               _table(points, rows)) from None
    table = _table(points, rows)
    _warn_of_edges(table)
    return table


def _run_locally(run, points, threads_per_solve):
    from distributed import Client, LocalCluster

    cores = available_cores()
    if threads_per_solve > cores:
        raise ValueError(f"threads_per_solve={threads_per_solve} is more than the {cores} cores of this machine")
    with LocalCluster(
        n_workers=min(len(points), cores // threads_per_solve),
        threads_per_worker=1,
        processes=True,
        # Every socket on the loopback: the scheduler, the workers and their
        # nannies, and the scheduler's HTTP endpoint (no dashboard).
        host="127.0.0.1",
        dashboard_address=None,
        scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
    ) as cluster, Client(cluster) as local:
        run(local)
