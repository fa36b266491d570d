"""Sweeps on a local Dask cluster of two single-threaded workers: every point
its own solve, failures as rows, a killed worker survived, the table on disk
as rows finish and resumed from it, Ctrl-C in both hosts, and a default
cluster that listens on the loopback only."""

import math
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pandas as pd
import psutil
import pytest
from distributed import Client, LocalCluster

import liquidity_vfi as lv
from liquidity_vfi._sweep import EDGE_FIELDS, ERROR_FIELDS, MOMENT_FIELDS, available_cores, solve_point
from conftest import BUILD, ROOT, assert_same_bits, octave_small, small


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": "127.0.0.1:0"}) as cluster, \
            Client(cluster) as c:
        yield c


def assert_rows_are_the_solves_one_by_one(table, base):
    for _, row in table.iterrows():
        params = {**base, **{k: row[k] for k in ("beta", "prob_liqshock", "reenterprob") if k in table}}
        expected = lv.solve(params, threads=1, strategy="robust")
        assert row.converged and row.plain and row.seconds > 0
        assert row.iterations == sum(step["iterations"] for step in expected.info.route)
        assert [row[e] for e in ERROR_FIELDS] == [getattr(expected, e) for e in ERROR_FIELDS]
        assert_same_bits(lv.load_solution(row.file), expected)
        if pd.isna(row.error):
            moments = lv.moments(params, lv.load_solution(row.file))
            assert [row[m] for m in MOMENT_FIELDS + EDGE_FIELDS] == [
                getattr(moments, m) for m in MOMENT_FIELDS + EDGE_FIELDS]


def test_a_sweep_equals_the_solves_one_by_one_and_every_failure_is_a_row(client, tmp_path):
    base = small()
    with pytest.warns(lv.EdgeMassWarning) as caught:
        table = lv.sweep(base, {"beta": [0.95, 1.0, 0.954], "reenterprob": [0.0385, 0]}, client=client,
                         out_dir=tmp_path, progress=False)
    assert list(table.columns) == ["beta", "reenterprob", "converged", "plain", "iterations", "seconds",
                                   *ERROR_FIELDS, *MOMENT_FIELDS, *EDGE_FIELDS, "error", "console", "file"]
    assert table[["beta", "reenterprob"]].values.tolist() == [
        [0.95, 0.0385], [0.95, 0], [1.0, 0.0385], [1.0, 0], [0.954, 0.0385], [0.954, 0]]
    # A solve the checks refuse: a row with the reason, the rest NaN.
    for _, row in table[table.beta == 1.0].iterrows():
        assert row.error == "runLiquidityVfi:SolveModel: Error in SolveModel."
        assert row.console == "warning: beta<0 || beta>=1.\nParameters do not satisfy checks.\nError with parameter(s)."
        assert not row.converged and not row.plain and math.isnan(row.iterations) and pd.isna(row.file)
        assert row[list(MOMENT_FIELDS + EDGE_FIELDS)].isna().all()
    # Without re-entry the chain has no unique distribution: the solve's row
    # and file stay, the moments are NaN and the row says why.
    solved = table[table.beta != 1.0]
    for _, row in solved[solved.reenterprob == 0].iterrows():
        assert row.error == "liquidityMoments:NotUnique: The chain of the solved model has no unique stationary " \
                            "distribution."
        assert row[list(MOMENT_FIELDS + EDGE_FIELDS)].isna().all()
    assert_rows_are_the_solves_one_by_one(solved, base)
    assert sorted(os.listdir(tmp_path)) == [*(f"point_{i:04d}.npz" for i in (0, 1, 4, 5)), "sweep.csv", "sweep.json"]
    # small()'s debt grid binds: one warning names the rows.
    assert caught[0].message.identifier == "sweep:EdgeMass" and "(points 0, 4)" in str(caught[0].message)
    assert caught[0].filename == __file__


def test_a_worker_killed_in_the_middle_costs_a_retry_not_the_sweep(client, tmp_path):
    base = small(gridsize_b=30)  # about a second a solve
    pids = client.run(os.getpid)
    killed = {}

    def kill_a_worker_mid_solve():
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and not killed:
            for worker, keys in client.processing().items():
                keys = [k for k in keys if str(k).startswith("liquidity-solve-")]
                if keys and worker in pids:
                    time.sleep(0.3)  # inside its first solve
                    point = int(str(keys[0]).rsplit("-", 1)[1])
                    killed.update(pid=pids[worker], point=point,
                                  finished=(tmp_path / f"point_{point:04d}.npz").exists())
                    os.kill(pids[worker], signal.SIGKILL)
                    return
            time.sleep(0.01)

    killer = threading.Thread(target=kill_a_worker_mid_solve)
    killer.start()
    table = lv.sweep(base, {"beta": [0.95, 0.952, 0.954, 0.956]}, client=client, out_dir=tmp_path, progress=False)
    killer.join()
    assert killed and not killed["finished"], killed  # killed before its solve was written
    assert not psutil.pid_exists(killed["pid"]) or psutil.Process(killed["pid"]).status() == psutil.STATUS_ZOMBIE
    assert_rows_are_the_solves_one_by_one(table, base)


def test_the_default_cluster_starts_on_this_machine_and_warns_of_unknown_base_keys(tmp_path):
    with pytest.warns(lv.UnknownParameterWarning, match="Unknown parameter bta is ignored"):
        table = lv.sweep(small(bta=0.9), {"beta": [0.95, 0.954]}, out_dir=tmp_path, out_format="mat",
                         progress=False)
    assert [os.path.basename(f) for f in table.file] == ["point_0000.mat", "point_0001.mat"]
    assert_rows_are_the_solves_one_by_one(table, small())


def test_threads_per_solve_times_worker_threads_stays_within_the_cores(client):
    client.wait_for_workers(2)  # a worker killed before may still be restarting
    with pytest.raises(ValueError, match="more than its"):
        lv.sweep(small(), {"beta": [0.95]}, client=client, threads_per_solve=available_cores())
    with pytest.raises(ValueError, match="more than the"):
        lv.sweep(small(), {"beta": [0.95]}, threads_per_solve=available_cores() + 1)


def test_a_point_whose_plain_solve_stops_is_the_robust_solves_and_plain_leaves_it_unconverged(client):
    # beta 0.955 needs 2,038 passes under the damping of small(), 1,471
    # under the portfolio's first schedule; beta 0.96 converges in 1,723.
    base, grid = small(maxiters=1800), {"beta": [0.96, 0.955]}
    robust = lv.sweep(base, grid, client=client, progress=False)
    assert robust.converged.tolist() == [True, True] and robust.plain.tolist() == [True, False]
    expected = lv.solve({**base, "beta": 0.955}, threads=1, strategy="robust")
    assert [step["purpose"] for step in expected.info.route] == ["plain", "damping", "check"]
    assert robust.iterations[1] == sum(step["iterations"] for step in expected.info.route)
    assert robust.spread_mean_bp[1] == lv.moments({**base, "beta": 0.955}, expected).spread_mean_bp
    plain = lv.sweep(base, grid, client=client, strategy="plain", moments=False, progress=False)
    assert plain.converged.tolist() == [True, False] and plain.plain.tolist() == [True, False]
    assert plain.iterations.tolist() == [1723, 1801]


def test_moments_are_na_where_the_point_did_not_converge_or_are_left_out():
    row = solve_point(small(maxiters=5), 0, 1, None)
    assert not row["converged"] and pd.isna(row["error"])
    assert all(math.isnan(row[m]) for m in MOMENT_FIELDS + EDGE_FIELDS)
    row = solve_point(small(), 0, 1, None, moments=False)
    assert row["converged"] and not set(MOMENT_FIELDS + EDGE_FIELDS) & set(row)


@pytest.mark.parametrize("grid, options, message", [
    ({}, {}, "at least one"),
    ({"beta": 0.95}, {}, "list of values"),
    ({"beta": []}, {}, "no values"),
    ({"beta": [0.95]}, {"threads_per_solve": 0}, "positive integer"),
    ({"prob_liqshok": [0.05]}, {}, "grid key prob_liqshok is no parameter; did you mean prob_liqshock?"),
    ({"beta": [0.95]}, {"resume": True}, "resume needs the out_dir"),
    ({"beta": [0.95]}, {"strategy": "quick"}, "strategy must be 'robust', 'plain' or 'fast'"),
])
def test_malformed_sweeps_are_refused_before_they_start(grid, options, message):
    with pytest.raises(ValueError, match=message):
        lv.sweep(small(), grid, **options)


def test_a_solution_that_cannot_be_written_keeps_the_solves_row(tmp_path):
    (tmp_path / "taken").write_text("a file, not a folder")
    row = solve_point(small(), 0, 1, str(tmp_path / "taken" / "point_0000.npz"))
    assert row["error"].startswith(("FileExistsError", "NotADirectoryError")), row["error"]
    assert row["converged"] and row["iterations"] > 0 and pd.isna(row["file"])
    assert not math.isnan(row["spread_mean_bp"])


def test_the_table_on_disk_is_the_sweeps_and_resume_solves_only_the_rows_it_lacks(client, tmp_path):
    base, grid = small(), {"beta": [0.95, 1.0, 0.954]}
    table = lv.sweep(base, grid, client=client, out_dir=tmp_path, progress=False)
    on_disk = pd.read_csv(tmp_path / "sweep.csv", index_col="point").sort_index()  # in the order they finished
    pd.testing.assert_frame_equal(on_disk[["beta", "converged", "iterations", "seconds", *MOMENT_FIELDS]],
                                  table[["beta", "converged", "iterations", "seconds", *MOMENT_FIELDS]])
    # The table without point 2: resume solves it alone; the other rows,
    # their timings included, are those of the first run.
    on_disk.drop(index=2).to_csv(tmp_path / "sweep.csv")
    resumed = lv.sweep(base, grid, client=client, out_dir=tmp_path, resume=True, progress=False)
    pd.testing.assert_frame_equal(resumed.loc[[0, 1]], table.loc[[0, 1]], check_dtype=False)
    assert resumed.seconds[2] != table.seconds[2] and resumed.iterations[2] == table.iterations[2]
    assert_rows_are_the_solves_one_by_one(resumed.loc[[2]], base)
    # The folder holds this sweep: neither a fresh start nor another sweep.
    with pytest.raises(ValueError, match="holds a sweep already"):
        lv.sweep(base, grid, client=client, out_dir=tmp_path, progress=False)
    for other_base, other_grid, what in ((base, {"beta": [0.95, 1.0]}, "grid"), (small(r=0.011), grid, "base")):
        with pytest.raises(ValueError, match=f"holds another sweep, which differs in {what}"):
            lv.sweep(other_base, other_grid, client=client, out_dir=tmp_path, resume=True)


# The sweep that Ctrl-C stops: two points that finish at once, then one that
# would run for hours.
PYTHON_SWEEP = """
import sys
import liquidity_vfi as lv

if __name__ == "__main__":
    p = lv.baseline_parameters()
    p.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12, errtolV=-1, errtolQ=-1)
    try:
        lv.sweep(p, {"maxiters": [10, 20, 10**7]}, out_dir=sys.argv[1], progress=False)
    except lv.SweepInterrupted as e:
        print("INTERRUPTED", len(e.table), flush=True)
"""

OCTAVE_SWEEP = octave_small("p.errtolV = -1; p.errtolQ = -1;") + """
try
  sweepLiquidityModel(p, 'maxiters', [10 20 1e7], 'OutDir', folder);
catch err
  printf('INTERRUPTED %s\\n', err.identifier);
end
"""


def start_sweep(host, folder, tmp_path):
    """A sweep of `host` writing to `folder` in a child with the default SIGINT disposition."""
    if host == "python":
        script = tmp_path / "sweep.py"
        script.write_text(PYTHON_SWEEP)
        command = [sys.executable, str(script), str(folder)]
    else:
        command = ["octave-cli", "--no-gui", "--norc", "--quiet", "--no-window-system", "-H", "--eval",
                   f"addpath('{BUILD / 'cpu'}', '{ROOT / 'toolbox'}'); folder = '{folder}';" + OCTAVE_SWEEP]
    return subprocess.Popen(command, cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


def stop(child, timeout=60):
    """SIGINT to the child, and its output once it has ended; whatever of its
    process tree is left after `timeout` seconds is killed."""
    tree = [psutil.Process(child.pid), *psutil.Process(child.pid).children(recursive=True)]
    child.send_signal(signal.SIGINT)
    try:
        return child.communicate(timeout=timeout)[0]
    finally:
        for process in tree:
            if process.is_running():
                process.kill()


def wait_for_rows(child, table, rows, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        assert child.poll() is None, child.stdout.read()
        if table.exists() and len(pd.read_csv(table)) == rows:  # replaced whole, never half written
            return
        time.sleep(0.05)
    pytest.fail(f"no {rows} rows in {table} within {timeout} s: {stop(child)}")


@pytest.mark.parametrize("host", ["python", "octave"])
def test_ctrl_c_stops_a_sweep_and_keeps_every_finished_row(host, tmp_path):
    folder = tmp_path / "sweep"
    child = start_sweep(host, folder, tmp_path)
    wait_for_rows(child, folder / "sweep.csv", 2)
    time.sleep(0.5)  # inside the long solve
    printed = stop(child)
    if host == "python":
        assert "INTERRUPTED 2" in printed, printed
    else:
        assert "sweepLiquidityModel: interrupted after 2 of 3 points; the finished rows are in " in printed, printed
        assert "INTERRUPTED runLiquidityVfi:Interrupted" in printed, printed
    table = pd.read_csv(folder / "sweep.csv").sort_values("point")
    # Robust solves: the plain solve, the portfolio's four times its passes and going on's two.
    assert table.maxiters.tolist() == [10, 20] and table.iterations.tolist() == [7 * 11, 7 * 21]
    solutions = sorted(f for f in os.listdir(folder) if f.startswith("point_"))
    assert solutions == (["point_0000.npz", "point_0001.npz"] if host == "python" else
                         ["point_0001.mat", "point_0002.mat"])


def test_the_default_cluster_listens_on_the_loopback_only(tmp_path):
    folder = tmp_path / "sweep"
    child = start_sweep("python", folder, tmp_path)
    wait_for_rows(child, folder / "sweep.csv", 2)
    tree = [psutil.Process(child.pid), *psutil.Process(child.pid).children(recursive=True)]
    listening = [(p.pid, c.laddr) for p in tree for c in p.net_connections(kind="inet")
                 if c.status == psutil.CONN_LISTEN]
    stop(child)
    # The scheduler with its HTTP endpoint, and each worker with its nanny.
    assert len({pid for pid, _ in listening}) >= 3 and len(listening) >= 4, listening
    assert all(address.ip in ("127.0.0.1", "::1") for _, address in listening), listening


def test_the_progress_bar_counts_the_points_as_they_finish(client, capsys):
    lv.sweep(small(), {"beta": [0.95, 1.0]}, client=client, moments=False)
    bar = capsys.readouterr().err
    assert "sweep: 100%" in bar and "2/2" in bar and "1 failed" in bar and "1 converged" in bar, bar
