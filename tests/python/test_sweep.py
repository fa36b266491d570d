"""Sweeps on a local Dask cluster of two single-threaded workers: the same
solutions and moments as one by one, failed solves as rows, a killed worker
survived."""

import math
import os
import signal
import threading
import time

import pandas as pd
import psutil
import pytest
from distributed import Client, LocalCluster

import liquidity_vfi as lv
from liquidity_vfi._sweep import ERROR_FIELDS, MOMENT_FIELDS, available_cores, solve_point
from conftest import assert_same_bits, small


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      scheduler_kwargs={"dashboard_address": ":0"}) as cluster, \
            Client(cluster) as c:
        yield c


def assert_rows_are_the_solves_one_by_one(table, base):
    for _, row in table.iterrows():
        params = {**base, **{k: row[k] for k in ("beta", "prob_liqshock") if k in table}}
        expected = lv.solve(params, threads=1)
        assert pd.isna(row.error), row.error
        assert row.converged and row.iterations == expected.iter and row.seconds > 0
        assert [row[e] for e in ERROR_FIELDS] == [getattr(expected, e) for e in ERROR_FIELDS]
        assert_same_bits(lv.load_solution(row.file), expected)
        moments = lv.moments(params, lv.load_solution(row.file))
        assert [row[m] for m in MOMENT_FIELDS] == [getattr(moments, m) for m in MOMENT_FIELDS]


def test_a_sweep_equals_the_solves_one_by_one_and_a_failed_solve_is_a_row(client, tmp_path):
    base = small()
    table = lv.sweep(base, {"beta": [0.95, 1.0, 0.954], "prob_liqshock": [0.05, 0.1]}, client=client,
                     out_dir=tmp_path)
    assert list(table.columns) == ["beta", "prob_liqshock", "converged", "iterations", "seconds", "warm_start",
                                   *ERROR_FIELDS, *MOMENT_FIELDS, "error", "console", "file"]
    assert not table.warm_start.any()
    assert table[["beta", "prob_liqshock"]].values.tolist() == [
        [0.95, 0.05], [0.95, 0.1], [1.0, 0.05], [1.0, 0.1], [0.954, 0.05], [0.954, 0.1]]
    failed = table[table.beta == 1.0]
    for _, row in failed.iterrows():
        assert row.error == "runLiquidityVfi:SolveModel: Error in SolveModel."
        assert row.console == "warning: beta<0 || beta>=1.\nParameters do not satisfy checks.\nError with parameter(s)."
        assert not row.converged and math.isnan(row.iterations) and pd.isna(row.file)
        assert row[list(MOMENT_FIELDS)].isna().all()
    assert_rows_are_the_solves_one_by_one(table[table.beta != 1.0], base)
    assert sorted(os.listdir(tmp_path)) == [f"point_{i:04d}.npz" for i in (0, 1, 4, 5)]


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
    table = lv.sweep(base, {"beta": [0.95, 0.952, 0.954, 0.956]}, client=client, out_dir=tmp_path)
    killer.join()
    assert killed and not killed["finished"], killed  # killed before its solve was written
    assert not psutil.pid_exists(killed["pid"]) or psutil.Process(killed["pid"]).status() == psutil.STATUS_ZOMBIE
    assert_rows_are_the_solves_one_by_one(table, base)


def test_the_default_cluster_starts_on_this_machine_and_warns_of_unknown_keys(tmp_path):
    with pytest.warns(lv.UnknownParameterWarning, match="Unknown parameter bta is ignored"):
        table = lv.sweep(small(bta=0.9), {"beta": [0.95, 0.954]},
                         out_dir=tmp_path, out_format="mat")
    assert [os.path.basename(f) for f in table.file] == ["point_0000.mat", "point_0001.mat"]
    assert_rows_are_the_solves_one_by_one(table, small())


def test_threads_per_solve_times_worker_threads_stays_within_the_cores(client):
    client.wait_for_workers(2)  # a worker killed before may still be restarting
    with pytest.raises(ValueError, match="more than its"):
        lv.sweep(small(), {"beta": [0.95]}, client=client, threads_per_solve=available_cores())
    with pytest.raises(ValueError, match="more than the"):
        lv.sweep(small(), {"beta": [0.95]}, threads_per_solve=available_cores() + 1)


def test_moments_are_na_where_the_point_did_not_converge_or_they_cannot_be_found():
    row = solve_point(small(maxiters=5), 0, 1, None)
    assert not row["converged"] and all(math.isnan(row[m]) for m in MOMENT_FIELDS)
    # Without re-entry the chain has no unique distribution: NA, and the reason.
    row = solve_point(small(reenterprob=0), 0, 1, None)
    assert row["converged"] and all(math.isnan(row[m]) for m in MOMENT_FIELDS)
    assert row["console"].endswith("liquidityMoments:NotUnique: The chain of the solved model has no unique "
                                   "stationary distribution.\n")
    row = solve_point(small(), 0, 1, None, moments=False)
    assert row["converged"] and not set(MOMENT_FIELDS) & set(row)


@pytest.mark.parametrize("grid, threads", [({}, 1), ({"beta": 0.95}, 1), ({"beta": []}, 1), ({"beta": [0.95]}, 0)])
def test_malformed_sweeps_are_refused_before_they_start(grid, threads):
    with pytest.raises(ValueError):
        lv.sweep(small(), grid, threads_per_solve=threads)


def test_a_solution_that_cannot_be_written_is_a_row_that_says_why(tmp_path):
    (tmp_path / "taken").write_text("a file, not a folder")
    row = solve_point(small(maxiters=0), 0, 1, str(tmp_path / "taken" / "point_0000.npz"))
    assert row["error"].startswith(("FileExistsError", "NotADirectoryError")), row["error"]
    assert not row["converged"] and math.isnan(row["iterations"])


def test_warm_starts_run_along_the_last_key_from_each_neighbours_solution(client, tmp_path):
    base = small()
    table = lv.sweep(base, {"beta": [0.95, 0.954], "prob_liqshock": [0.05, 0.051, 0.052]}, client=client,
                     warm_start=True, out_dir=tmp_path)
    assert table.warm_start.tolist() == [False, True, True, False, True, True]
    for i, row in table.iterrows():
        params = {**base, "beta": row.beta, "prob_liqshock": row.prob_liqshock}
        guess = None if not row.warm_start else lv.load_solution(table.file[i - 1])
        expected = lv.solve(params, initial_guess=guess, threads=1)
        assert pd.isna(row.error) and row.iterations == expected.iter
        assert_same_bits(lv.load_solution(row.file), expected)
    # A neighbour's solution is a better start than zeros.
    assert (table.iterations[table.warm_start] < table.iterations[~table.warm_start].min()).all()
