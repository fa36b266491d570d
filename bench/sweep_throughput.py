"""Throughput of a sweep on every core of this machine, in solves per minute:
(a) one Dask worker whose solves use every core as OpenMP threads, against
(b) one single-threaded worker per core.

Both local clusters run side by side; the two layouts alternate, each sweep
of the same points, and the best of the repeats counts (the machine may be
shared). Cluster start-up is not timed.

    build/venv/bin/python bench/sweep_throughput.py [--points 16] [--repeats 3]
"""

import argparse
import logging
import time

import numpy as np
from distributed import Client, LocalCluster

import liquidity_vfi as lv
from liquidity_vfi._sweep import available_cores


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=16, help="solves per sweep, even (default 16)")
    parser.add_argument("--repeats", type=int, default=3, help="sweeps per layout (default 3)")
    parser.add_argument("--grid", type=int, nargs=3, default=[7, 2, 40], metavar=("NY", "NMPR", "NB"),
                        help="TFP, mpr and debt grid points of each solve (default 7 2 40)")
    args = parser.parse_args()

    cores = available_cores()
    base = lv.baseline_parameters()
    base.update(gridsize_tfp=args.grid[0], gridsize_mpr=args.grid[1], gridsize_b=args.grid[2])
    grid = {"beta": list(np.linspace(0.950, 0.956, args.points // 2)), "prob_liqshock": [0.05, 0.1]}
    points = len(grid["beta"]) * 2
    print(f"{points} solves of {np.prod(args.grid)} states ({' x '.join(map(str, args.grid))}) on {cores} cores")

    local = dict(threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None,
                 silence_logs=logging.CRITICAL, scheduler_kwargs={"dashboard_address": "127.0.0.1:0"})
    layouts = [("(a) 1 worker x 1 solve x %d threads" % cores, 1, cores),
               ("(b) %d workers x 1 thread" % cores, cores, 1)]
    with LocalCluster(n_workers=1, **local) as one, LocalCluster(n_workers=cores, **local) as many, \
            Client(one) as a, Client(many) as b:
        clients = [a, b]
        best = [float("inf")] * 2
        iterations = None
        for repeat in range(args.repeats + 1):  # the first round warms up
            for k, (_, _, threads) in enumerate(layouts):
                start = time.perf_counter()
                table = lv.sweep(base, grid, client=clients[k], threads_per_solve=threads, progress=False)
                seconds = time.perf_counter() - start
                assert table.error.isna().all(), table.error.dropna().tolist()
                if iterations is None:
                    iterations = table.iterations.tolist()
                assert table.iterations.tolist() == iterations  # the same solves, whatever the layout
                if repeat > 0:
                    best[k] = min(best[k], seconds)
    print(f"iterations per solve: {min(iterations):.0f} to {max(iterations):.0f}")
    for (name, _, _), seconds in zip(layouts, best):
        print(f"{name:<40} {seconds:8.2f} s   {60 * points / seconds:8.1f} solves per minute")
    print(f"(b) / (a): {best[0] / best[1]:.2f} times the throughput")


if __name__ == "__main__":
    main()
