"""Evaluations and seconds to recover two and three parameters from their
own exact moments: serially in this process (each solve on every core as
OpenMP threads) against a local Dask cluster of single-thread workers on
every core (each search, and each point of the Jacobian, a task), side by
side; and the evaluations each of NLopt's optimisers needs for the same
recovery from the same start.

Every run starts from the baseline's values with ``--starts`` searches (the
start and a seeded Latin hypercube). The evaluations do not depend on the
machine; the seconds do (the machine may be shared: compare within a run).

    build/venv/bin/python bench/estimation_benchmark.py [--grid 21 3 100] [--starts 4] [--keys 2 3]
        [--optimizers bobyqa sbplx ...] [--truth V ...] [--layouts serial dask]
"""

import argparse
import contextlib
import io
import logging
import time

from distributed import Client, LocalCluster

import liquidity_vfi as lv
from liquidity_vfi._sweep import available_cores

# (keys with bounds, the true values, the targets): each key moves a target
# of its own. A truth must be solvable on the grid benchmarked: on the
# baseline grid the two-key truth 0.04 / 0.003 converges neither plainly nor
# robustly, while 0.0395 / 0.0021 converges plainly (--truth 0.0395 0.0021).
CASES = [
    ({"reenterprob": (0.035, 0.045), "holding_cost": (0.001, 0.004)},
     {"reenterprob": 0.04, "holding_cost": 0.003},
     ["default_spell_years", "liquidity_discount", "spread_mean_bp"]),
    ({"reenterprob": (0.035, 0.045), "holding_cost": (0.001, 0.004), "prob_liqshock": (0.03, 0.08)},
     {"reenterprob": 0.04, "holding_cost": 0.003, "prob_liqshock": 0.06},
     ["default_spell_years", "liquidity_discount", "spread_mean_bp", "spread_std_bp"]),
]


def quiet(call, *args, **kwargs):
    # The solver's two lines per evaluation would bury the table.
    with contextlib.redirect_stdout(io.StringIO()):
        return call(*args, **kwargs)


def noise(est, bounds):
    """How far the mean spread moves among the converged evaluations near the
    estimate (within 1e-4 of each key's range): on a coarse grid nearby
    calibrations can reach different solutions, which a search sees as noise."""
    trail = est.trail[est.trail.converged.astype(bool)]
    near = trail
    for key, (lo, hi) in bounds.items():
        near = near[(near[key] - est.values[key]).abs() <= 1e-4 * (hi - lo)]
    if near.empty:
        return "no converged evaluation near the estimate"
    spread = near.spread_mean_bp
    return (f"{len(near)} evaluations near the estimate, mean spread {spread.min():.1f} to {spread.max():.1f} bp, "
            f"objective {near.objective.min():.3g} to {near.objective.max():.3g}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", type=int, nargs=3, default=[21, 3, 100], metavar=("NY", "NMPR", "NB"))
    parser.add_argument("--starts", type=int, default=4, help="searches of each estimation (default 4)")
    parser.add_argument("--keys", type=int, nargs="*", default=[2, 3], help="the cases: 2 and/or 3 keys")
    parser.add_argument("--truth", type=float, nargs="*", default=None,
                        help="the true values of the keys of the one case chosen by --keys (default: the case's own)")
    parser.add_argument("--optimizers", nargs="*", default=["bobyqa", "sbplx", "neldermead", "cobyla"],
                        help="NLopt's methods whose evaluations are counted (none: skip)")
    parser.add_argument("--layouts", nargs="*", choices=["serial", "dask"], default=["serial", "dask"],
                        help="how the searches run (default: both, side by side)")
    args = parser.parse_args()
    cores = available_cores()
    base = lv.baseline_parameters()
    base.update(gridsize_tfp=args.grid[0], gridsize_mpr=args.grid[1], gridsize_b=args.grid[2])
    print(f"grid {' x '.join(map(str, args.grid))}, {cores} cores, {args.starts} starts")
    # Every socket on the loopback, as the package's own clusters.
    local = dict(threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None,
                 silence_logs=logging.CRITICAL, scheduler_kwargs={"dashboard_address": "127.0.0.1:0"})
    with contextlib.ExitStack() as stack:
        client = None
        if "dask" in args.layouts:
            client = stack.enter_context(Client(stack.enter_context(LocalCluster(n_workers=cores, **local))))
        for bounds, truth, names in [c for c in CASES if len(c[0]) in args.keys]:
            if args.truth:
                if len(args.truth) != len(truth) or len(args.keys) != 1:
                    parser.error("--truth takes one value per key of the one case that --keys chooses")
                truth = dict(zip(truth, args.truth))
            p = {**base, **truth}
            # The targets must be the moments of a solution: solved as the evaluations are.
            m = quiet(lv.moments, p, quiet(lv.solve, p, strategy="robust"))
            targets = {name: getattr(m, name) for name in names}
            print(f"\n{len(bounds)} keys ({', '.join(bounds)}), {len(targets)} targets")
            runs = [("serial, %d threads per solve" % cores, None, cores), ("Dask, %d workers x 1 thread" % cores,
                                                                              client, 1)]
            runs = [r for r, layout in zip(runs, ["serial", "dask"]) if layout in args.layouts]
            results = []
            for name, c, threads in runs:
                start = time.perf_counter()
                est = quiet(lv.estimate, base, bounds, targets, client=c, starts=args.starts, threads=threads)
                seconds = time.perf_counter() - start
                error = max(abs(est.values[k] / v - 1) for k, v in truth.items())
                results.append(est)
                print(f"  {name:<34} {len(est.trail):5d} evaluations {seconds:9.1f} s   "
                      f"best search {est.evaluations} evaluations, objective {est.objective:.3g}, "
                      f"largest relative error {error:.2g}")
                print(f"  {'':<34} {int(est.trail.converged.sum())} converged; {noise(est, bounds)}")
            if len(results) == 2:
                same = results[0].trail.objective.tolist() == results[1].trail.objective.tolist()
                print(f"  the same evaluations in both: {same}")
            for optimizer in args.optimizers:
                start = time.perf_counter()
                est = quiet(lv.estimate, base, bounds, targets, optimizer=optimizer, threads=cores,
                            max_evaluations=400)
                seconds = time.perf_counter() - start
                error = max(abs(est.values[k] / v - 1) for k, v in truth.items())
                print(f"  {optimizer:<10} one search: {est.evaluations:4d} evaluations {seconds:8.1f} s, "
                      f"{est.message}; largest relative error {error:.2g}")


if __name__ == "__main__":
    main()
