"""Command line for batch jobs: ``python -m liquidity_vfi solve params.json --out solution.npz``.

Exit codes: 0 solved (converged or not: the last line says which, and a
NotConvergedWarning goes to stderr); 1 the solver refused the parameters or
failed (its identifier and message on stderr, its reasons on stdout before);
2 a bad command line or an unreadable parameter file; 130 stopped by Ctrl-C.
"""

import argparse
import json
import sys

from ._baseline import baseline_parameters
from ._files import save_solution
from ._solver import LiquidityVfiError, SolveInterrupted, solve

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


def _baseline(args):
    json.dump(baseline_parameters(), sys.stdout, indent=2)
    sys.stdout.write("\n")


def _parser():
    parser = argparse.ArgumentParser(
        prog="python -m liquidity_vfi",
        description="Solve the liquidity model from a JSON parameter file.",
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
