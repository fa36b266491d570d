"""What a sweep's bookkeeping costs a sweep of fast solves.

The same sweep of many short solves (a 5 x 2 x 12 grid, 20 passes each, so
that rows finish faster than in any real sweep) three ways on one local
cluster, alternating, best of the repeats: (a) the bare tasks, solve_point
mapped and gathered at once, each writing its solution; (b) lv.sweep without
an out_dir (the rows collected as they finish, the progress bar hidden);
(c) lv.sweep with an out_dir (the solutions, and each row appended to the
table as it finishes). (c) against (a) is what the sweep adds.

    build/venv/bin/python bench/sweep_table.py [--points 400] [--repeats 3]
"""

import argparse
import logging
import os
import tempfile
import time
import warnings

import liquidity_vfi as lv
from distributed import Client, LocalCluster
from liquidity_vfi._sweep import available_cores, solve_point


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=400, help="solves per sweep (default 400)")
    parser.add_argument("--repeats", type=int, default=3, help="sweeps per layout (default 3)")
    args = parser.parse_args()

    base = lv.baseline_parameters()
    base.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12, maxiters=20)
    grid = {"beta": [0.95 + 0.004 * k / args.points for k in range(args.points)]}
    workers = available_cores()
    print(f"{args.points} solves of 20 passes on {workers} single-threaded workers")
    best = {"(a) bare tasks": float("inf"), "(b) sweep": float("inf"), "(c) sweep, out_dir": float("inf")}
    with LocalCluster(n_workers=workers, threads_per_worker=1, host="127.0.0.1", dashboard_address=None,
                      silence_logs=logging.CRITICAL, scheduler_kwargs={"dashboard_address": "127.0.0.1:0"}) as cluster, \
            Client(cluster) as client, warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for repeat in range(args.repeats + 1):  # the first round warms up
            for name in best:
                with tempfile.TemporaryDirectory() as scratch:
                    start = time.perf_counter()
                    if name.startswith("(a)"):
                        futures = client.map(solve_point, [{**base, "beta": b} for b in grid["beta"]],
                                             [0] * args.points, [1] * args.points,
                                             [os.path.join(scratch, f"p{k}.npz") for k in range(args.points)],
                                             pure=False)
                        client.gather(futures)
                        del futures
                    else:
                        out_dir = scratch if name.startswith("(c)") else None
                        lv.sweep(base, grid, client=client, out_dir=out_dir, progress=False)
                    seconds = time.perf_counter() - start
                if repeat > 0:
                    best[name] = min(best[name], seconds)
    for name, seconds in best.items():
        print(f"{name:<20} {seconds:7.2f} s   {args.points / seconds:7.1f} points per second")
    print(f"(c) / (a) {best['(c) sweep, out_dir'] / best['(a) bare tasks']:.2f}")


if __name__ == "__main__":
    main()
