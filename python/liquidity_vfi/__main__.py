"""Command line for batch jobs: ``python -m liquidity_vfi solve params.json --out solution.npz``.

Every failure ends the command with one line on stderr (``error: ...``, or
the solver's ``identifier: message``; warnings as ``warning: identifier:
message``) and its exit code:

  0    solved and converged; the solution is written
  1    the solver refused the parameters or failed (its reasons on stdout),
       or the command failed in some other way
  2    a bad command line or input: a parameter file that cannot be read or
       is not a JSON object, a key that is no parameter (unless
       --allow-unknown), a --threads or --out that cannot be used (--out is
       tried before the solve)
  3    solved but not converged; the solution is written all the same
  4    solved, but the solution could not be written
  130  stopped by Ctrl-C
"""

import argparse
import json
import sys
import warnings

from . import _core
from ._baseline import baseline_parameters
from ._files import SolutionFileError, check_writable, save_solution
from ._solver import MAX_THREADS, Interrupted, LiquidityVfiError, solve

EXIT_SOLVER = 1
EXIT_USAGE = 2
EXIT_NOT_CONVERGED = 3
EXIT_NOT_WRITTEN = 4
EXIT_INTERRUPTED = 130  # as a shell reports a command stopped by SIGINT


class _Failure(Exception):
    """A failure of the command: its one-line message and exit code."""

    def __init__(self, message, code):
        super().__init__(message)
        self.code = code


class _Parser(argparse.ArgumentParser):
    # A bad command line is one line too, not the usage and the error.
    def error(self, message):
        raise _Failure(f"error: {message} (see --help)", EXIT_USAGE)


def _read_parameters(path, allow_unknown):
    name = "standard input" if path == "-" else path
    try:
        if path == "-":
            params = json.load(sys.stdin)
        else:
            with open(path, encoding="utf-8") as f:
                params = json.load(f)
    except OSError as e:
        raise _Failure(f"error: cannot read {name}: {e.strerror}", EXIT_USAGE) from None
    except (ValueError, RecursionError) as e:  # JSONDecodeError, UnicodeDecodeError, too deep
        raise _Failure(f"error: {name} is not JSON: {str(e) or type(e).__name__}", EXIT_USAGE) from None
    if not isinstance(params, dict):
        raise _Failure(f"error: {name} must hold a JSON object of parameter keys", EXIT_USAGE)
    unknown = _core.nearest_keys(list(params))
    if unknown and not allow_unknown:
        key, nearest = unknown[0]
        raise _Failure(f"error: {name}: {key} is no parameter; did you mean {nearest}? (--allow-unknown ignores "
                       f"keys that are no parameter)", EXIT_USAGE)
    return params


def _thread_count(text):
    try:
        value = int(text)
    except ValueError:
        value = None
    if value is None or not 1 <= value <= MAX_THREADS:
        raise argparse.ArgumentTypeError(f"--threads {text[:40]}: an integer from 1 to {MAX_THREADS}")
    return value


def _warning_line(message, category, filename, lineno, file=None, line=None):
    identifier = getattr(message, "identifier", category.__name__)
    print(f"warning: {identifier}: {message}", file=sys.stderr)


def _solve(args):
    try:
        check_writable(args.out)
    except SolutionFileError as e:
        raise _Failure(f"error: --out {e}", EXIT_USAGE) from None
    except OSError as e:
        raise _Failure(f"error: cannot write {args.out}: {e.strerror}", EXIT_USAGE) from None
    params = _read_parameters(args.params, args.allow_unknown)
    solution = solve(params, device=args.device, display=args.display, threads=args.threads)
    try:
        save_solution(solution, args.out)
    except SolutionFileError as e:
        raise _Failure(f"error: {e}", EXIT_NOT_WRITTEN) from None
    except OSError as e:
        raise _Failure(f"error: cannot write {args.out}: {e.strerror}", EXIT_NOT_WRITTEN) from None
    state = "converged" if solution.converged else "not converged"
    print(f"Solution written to {args.out} ({solution.iter} iterations, {state}).")
    return 0 if solution.converged else EXIT_NOT_CONVERGED


def _baseline(args):
    json.dump(baseline_parameters(), sys.stdout, indent=2)
    sys.stdout.write("\n")
    return 0


def _parser():
    parser = _Parser(
        prog="python -m liquidity_vfi",
        description="Solve the liquidity model from a JSON parameter file.",
        epilog="Exit codes: 0 solved and converged, 1 the solver refused the parameters or failed, 2 bad command "
        "line or input, 3 solved but not converged (the solution is written), 4 the solution could not be "
        "written, 130 stopped by Ctrl-C.",
    )
    commands = parser.add_subparsers(dest="command", required=True, parser_class=_Parser)
    s = commands.add_parser(
        "solve",
        help="solve for a parameter file and write the solution",
        description="Solve for the parameters of a JSON object (the keys of the MATLAB structure; "
        "numbers and lists, Infinity for an infinite value) and write the solution as .npz or .mat.",
    )
    s.add_argument("params", help="JSON file of parameter keys, e.g. from the 'baseline' command; - for standard input")
    s.add_argument("--out", required=True, help="solution file, .npz or .mat (MATLAB/Octave: out = load(file))")
    s.add_argument("--device", type=float, default=0, help="0-based device (default 0)")
    s.add_argument("--display", type=float, default=0, help="progress line every N iterations (default 0: none)")
    s.add_argument("--threads", type=_thread_count, default=None,
                   help=f"OpenMP threads of the solve, 1 to {MAX_THREADS} (default: OpenMP's)")
    s.add_argument("--allow-unknown", action="store_true",
                   help="ignore keys that are no parameter (with a warning) instead of refusing the file")
    s.set_defaults(run=_solve)
    b = commands.add_parser("baseline", help="print the baseline calibration as JSON")
    b.set_defaults(run=_baseline)
    return parser


def main(argv=None):
    with warnings.catch_warnings():
        warnings.showwarning = _warning_line
        return _main(argv)


def _main(argv):
    try:
        args = _parser().parse_args(argv)
        return args.run(args)
    except _Failure as e:
        print(e, file=sys.stderr)
        return e.code
    except LiquidityVfiError as e:
        print(f"{e.identifier}: {e.message}", file=sys.stderr)
        return EXIT_SOLVER
    except Interrupted as e:
        print(f"{e.identifier}: {e.message}", file=sys.stderr)
        return EXIT_INTERRUPTED
    except KeyboardInterrupt:
        print("error: stopped by Ctrl-C", file=sys.stderr)
        return EXIT_INTERRUPTED
    except Exception as e:  # noqa: BLE001 - a command line reports, it does not trace back
        print(f"error: {type(e).__name__}: {e}", file=sys.stderr)
        return EXIT_SOLVER


if __name__ == "__main__":
    sys.exit(main())
