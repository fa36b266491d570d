"""Command line for batch jobs: ``python -m liquidity_vfi solve params.json --out solution.npz``,
then ``simulate`` and ``moments`` on the saved solution.

Exit codes: 0 solved (converged or not: the last line says which, and a
NotConvergedWarning goes to stderr); 1 the solver refused the parameters or
failed (its identifier and message on stderr, its reasons on stdout before);
2 a bad command line or an unreadable parameter file; 130 stopped by Ctrl-C.
"""

import argparse
import json
import sys

import dataclasses

import numpy as np
import scipy.io

from ._analysis import Paths, moments, simulate, spread_decomposition
from ._baseline import baseline_parameters
from ._files import load_solution, save_solution
from ._solver import LiquidityVfiError, SolveInterrupted, solve
from ._table import export_moments, print_moments

EXIT_SOLVER = 1
EXIT_USAGE = 2
EXIT_INTERRUPTED = 130  # as a shell reports a command stopped by SIGINT


class _UsageError(Exception):
    pass


def _read_parameters(path):
    try:
        with open(path, encoding="utf-8") as f:
            params = json.load(f)
    except OSError as e:
        raise _UsageError(f"cannot read {path}: {e.strerror}") from None
    except (json.JSONDecodeError, UnicodeDecodeError) as e:
        raise _UsageError(f"{path} is not JSON: {e}") from None
    if not isinstance(params, dict):
        raise _UsageError(f"{path} must hold a JSON object of parameter keys")
    return params


def _positive_int(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text} is not a positive integer")
    return value


def _solve(args):
    if not args.out.lower().endswith((".npz", ".mat")):
        raise _UsageError(f"--out {args.out}: a solution file ends in .npz or .mat")
    params = _read_parameters(args.params)
    solution = solve(params, device=args.device, display=args.display, threads=args.threads)
    try:
        save_solution(solution, args.out)
    except OSError as e:
        raise _UsageError(f"cannot write {args.out}: {e.strerror}") from None
    state = "converged" if solution.converged else "not converged"
    print(f"Solution written to {args.out} ({solution.iter} iterations, {state}).")


def _solution(path):
    try:
        return load_solution(path)
    except (OSError, ValueError) as e:
        raise _UsageError(f"cannot read the solution {path}: {e}") from None


def _given(args, *names):
    # The options given on the command line, by the modules' names.
    return {name: getattr(args, name) for name in names if getattr(args, name) is not None}


def _simulate(args):
    if not args.out.lower().endswith((".npz", ".mat")):
        raise _UsageError(f"--out {args.out}: a paths file ends in .npz or .mat")
    params = _read_parameters(args.params)
    paths = simulate(params, _solution(args.solution), **_given(args, "periods", "paths", "seed", "burn_in"))
    fields = {f.name: getattr(paths, f.name) for f in dataclasses.fields(paths)}
    try:
        if args.out.lower().endswith(".npz"):
            with open(args.out, "wb") as f:
                np.savez(f, **fields)
        else:
            scipy.io.savemat(args.out, fields, format="5")
    except OSError as e:
        raise _UsageError(f"cannot write {args.out}: {e.strerror}") from None
    periods, count = paths.in_default.shape
    print(f"Paths written to {args.out} ({count} paths of {periods} periods).")


def _read_paths(path):
    try:
        if path.lower().endswith(".npz"):
            with np.load(path) as data:
                values = {name: data[name] for name in data.files}
        else:
            values = scipy.io.loadmat(path)
    except (OSError, ValueError) as e:
        raise _UsageError(f"cannot read the paths {path}: {e}") from None
    # A .mat file holds the flags as numbers.
    fields = {f.name: values[f.name] for f in dataclasses.fields(Paths) if f.name in values}
    for name in ("in_default", "default_event", "reentry_event"):
        if name in fields:
            fields[name] = np.asarray(fields[name]) != 0
    return fields


def _moments(args):
    params = _read_parameters(args.params)
    solution = _solution(args.solution)
    data = _read_parameters(args.data) if args.data else None
    records = [moments(params, solution), data]
    if args.paths:
        options = _given(args, "sample_length", "detrend", "hp_lambda", "exclude_after_reentry")
        records.append(moments(params, solution, _read_paths(args.paths), **options))
    if args.decomposition:
        records.append(spread_decomposition(params, solution))
    try:
        print_moments(*records)
        for out in (args.latex, args.csv):
            if out:
                export_moments(out, *records)
    except KeyError as e:
        raise _UsageError(f"--data {args.data}: {e.args[0]}") from None
    except OSError as e:
        raise _UsageError(f"cannot write {e.filename}: {e.strerror}") from None


def _baseline(args):
    json.dump(baseline_parameters(), sys.stdout, indent=2)
    sys.stdout.write("\n")


def _parser():
    parser = argparse.ArgumentParser(
        prog="python -m liquidity_vfi",
        description="Solve the liquidity model from a JSON parameter file, simulate a saved solution and print "
        "its moments.",
        epilog="Exit codes: 0 solved (converged or not), 1 the solver refused the parameters or failed, "
        "2 bad command line or input, 130 stopped by Ctrl-C.",
    )
    commands = parser.add_subparsers(dest="command", required=True)
    s = commands.add_parser(
        "solve",
        help="solve for a parameter file and write the solution",
        description="Solve for the parameters of a JSON object (the keys of the MATLAB structure; "
        "numbers and lists, Infinity for an infinite value) and write the solution as .npz or .mat.",
    )
    s.add_argument("params", help="JSON file of parameter keys, e.g. from the 'baseline' command")
    s.add_argument("--out", required=True, help="solution file, .npz or .mat (MATLAB/Octave: out = load(file))")
    s.add_argument("--device", type=float, default=0, help="0-based device (default 0)")
    s.add_argument("--display", type=float, default=0, help="progress line every N iterations (default 0: none)")
    s.add_argument("--threads", type=_positive_int, default=None, help="OpenMP threads of the solve (default: OpenMP's)")
    s.set_defaults(run=_solve)
    m = commands.add_parser(
        "simulate",
        help="simulate paths of a saved solution and write them",
        description="Simulate paths of a saved solution (each path from the stationary distribution) and write "
        "them as .npz or .mat (MATLAB/Octave: sim = load(file)).",
    )
    m.add_argument("params", help="JSON file of the parameters of the solution")
    m.add_argument("solution", help="solution file, .npz or .mat")
    m.add_argument("--out", required=True, help="paths file, .npz or .mat")
    m.add_argument("--periods", type=_positive_int, default=None, help="periods per path (default 1000)")
    m.add_argument("--paths", type=_positive_int, default=None, help="number of paths (default 1000)")
    m.add_argument("--seed", type=int, default=None, help="seed of the random numbers (default 0)")
    m.add_argument("--burn-in", type=int, default=None, help="periods simulated before the first recorded one")
    m.set_defaults(run=_simulate)
    t = commands.add_parser(
        "moments",
        help="print the moments table of a saved solution",
        description="Print the table of the exact moments of a saved solution, with the moments of saved paths, "
        "the spread decomposition and a data column when asked, and write it as LaTeX or CSV.",
    )
    t.add_argument("params", help="JSON file of the parameters of the solution")
    t.add_argument("solution", help="solution file, .npz or .mat")
    t.add_argument("--paths", help="paths file of the 'simulate' command, for the simulated moments")
    t.add_argument("--data", help="JSON object of data moments, by the table's keys")
    t.add_argument("--decomposition", action="store_true", help="add the spread decomposition")
    t.add_argument("--sample-length", type=_positive_int, default=None, help="periods of a sample (default 120)")
    t.add_argument("--detrend", choices=("hp", "linear", "none"), default=None, help="detrending (default hp)")
    t.add_argument("--hp-lambda", type=float, default=None, help="smoothing of the HP filter (default 1600)")
    t.add_argument("--exclude-after-reentry", type=int, default=None,
                   help="periods after re-entry left out of the samples (default 0)")
    t.add_argument("--latex", help="also write the table to this .tex file")
    t.add_argument("--csv", help="also write the table to this .csv file")
    t.set_defaults(run=_moments)
    b = commands.add_parser("baseline", help="print the baseline calibration as JSON")
    b.set_defaults(run=_baseline)
    return parser


def main(argv=None):
    args = _parser().parse_args(argv)
    try:
        args.run(args)
    except _UsageError as e:
        print(f"error: {e}", file=sys.stderr)
        return EXIT_USAGE
    except LiquidityVfiError as e:
        print(f"{e.identifier}: {e.message}", file=sys.stderr)
        return EXIT_SOLVER
    except SolveInterrupted as e:
        print(f"{e.identifier}: {e.message}", file=sys.stderr)
        return EXIT_INTERRUPTED
    return 0


if __name__ == "__main__":
    sys.exit(main())
