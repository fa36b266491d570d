"""The baseline's solutions reached from its neighbours' solutions: the
baseline solved from zero, then warm-started from the plain solutions of
calibrations that move one key a little, each result run on with the
tolerances at ``--tight`` (default 1e-9), with its mean spread. Distinct
spreads that survive the tight tolerances are distinct fixed points of the
same calibration, not an iteration stopped early.

    build/venv/bin/python bench/baseline_solutions.py [--tight 1e-9] [--threads T]
"""

import argparse
import contextlib
import io
import warnings

import liquidity_vfi as lv

NEIGHBOURS = [{"holding_cost": 0.0017}, {"holding_cost": 0.0023}]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tight", type=float, default=1e-9)
    parser.add_argument("--threads", type=int, default=None)
    args = parser.parse_args()
    warnings.simplefilter("ignore", lv.NotConvergedWarning)
    base = lv.baseline_parameters()
    tight = dict(base, errtolV=args.tight, errtolQ=args.tight, maxiters=40000)

    def solve(p, guess=None):
        # The solver's two lines per solve would bury the table.
        with contextlib.redirect_stdout(io.StringIO()):
            return lv.solve(p, threads=args.threads, initial_guess=guess)

    def report(name, p, s):
        spread = lv.moments(p, s).spread_mean_bp if s.converged else float("nan")
        print(f"  {name:<44} {s.info.iterations:6d} passes, converged {s.converged!s:<5}, mean spread {spread:.4f} bp")

    own = solve(base)
    print("the baseline")
    report("from zero", base, own)
    report(f"run on at {args.tight:g}", tight, solve(tight, own))
    for move in NEIGHBOURS:
        name = ", ".join(f"{k} {v:g}" for k, v in move.items())
        neighbour = solve({**base, **move})
        if not neighbour.converged:
            print(f"  from {name}: its plain solve does not converge")
            continue
        there = solve(base, neighbour)
        report(f"from the solution of {name}", base, there)
        if there.converged:
            report(f"  run on at {args.tight:g}", tight, solve(tight, there))


if __name__ == "__main__":
    main()
