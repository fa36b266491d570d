"""Command line for batch jobs: ``python -m liquidity_vfi solve params.json --out solution.npz``,
then ``simulate`` and ``moments`` on the saved solution.

Every failure ends the command with one line on stderr (``error: ...``, or
the solver's ``identifier: message``; warnings as ``warning: identifier:
message``) and its exit code:

  0    done (``solve``: solved and converged); what it writes is written
  1    the solver refused the parameters or failed (its reasons on stdout),
       or the command failed in some other way
  2    a bad command line or input: a parameter file that cannot be read or
       is not a JSON object, a key that is no parameter (unless
       --allow-unknown), a solution file that cannot be read, a --threads or
       --out that cannot be used (--out is tried before the work)
  3    ``solve`` only: solved but not converged; the solution is written
  4    the work was done, but its file could not be written
  130  stopped by Ctrl-C
"""

import argparse
import dataclasses
import json
import sys
import warnings

import numpy as np
import scipy.io

from . import _core
from ._analysis import Paths, moments, simulate, spread_decomposition
from ._baseline import baseline_parameters
from ._files import SolutionFileError, check_writable, load_solution, save_solution, write_atomically
from ._solver import MAX_THREADS, Interrupted, LiquidityVfiError, solve
from ._table import export_moments, print_moments

EXIT_SOLVER = 1
EXIT_USAGE = 2
EXIT_NOT_CONVERGED = 3
EXIT_NOT_WRITTEN = 4
EXIT_INTERRUPTED = 130  # as a shell reports a command stopped by SIGINT


class _Failure(Exception):
    """A failure of the command: its one-line message and exit code."""

    def __init__(self, message, code=EXIT_USAGE):
        super().__init__(message)
        self.code = code


class _Parser(argparse.ArgumentParser):
    # A bad command line is one line too, not the usage and the error.
    def error(self, message):
        raise _Failure(f"error: {message} (see --help)")


def _read_object(path):
    """The JSON object of file `path` (- for standard input)."""
    name = "standard input" if path == "-" else path
    try:
        if path == "-":
            value = json.load(sys.stdin)
        else:
            with open(path, encoding="utf-8") as f:
                value = json.load(f)
    except OSError as e:
        raise _Failure(f"error: cannot read {name}: {e.strerror}") from None
    except (ValueError, RecursionError) as e:  # JSONDecodeError, UnicodeDecodeError, too deep
        raise _Failure(f"error: {name} is not JSON: {str(e) or type(e).__name__}") from None
    if not isinstance(value, dict):
        raise _Failure(f"error: {name} must hold a JSON object of parameter keys")
    return value


def _read_parameters(args):
    params = _read_object(args.params)
    unknown = [(key, nearest) for key, nearest, _ in _core.unknown_parameters(list(params))]
    if unknown and not args.allow_unknown:
        key, nearest = unknown[0]
        name = "standard input" if args.params == "-" else args.params
        raise _Failure(f"error: {name}: {key} is no parameter; did you mean {nearest}? (--allow-unknown ignores "
                       f"keys that are no parameter)")
    return params


def _positive_int(text):
    try:
        value = int(text)
    except ValueError:
        value = None
    if value is None or value < 1:
        raise argparse.ArgumentTypeError(f"{text[:40]} is not a positive integer")
    return value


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


def _check_out(path, what):
    """Refuse --out unless it ends in .npz or .mat and a file can be written there, before the work."""
    if not path.lower().endswith((".npz", ".mat")):
        raise _Failure(f"error: --out {path}: a {what} file ends in .npz or .mat")
    try:
        check_writable(path)
    except OSError as e:
        raise _Failure(f"error: cannot write {path}: {e.strerror}") from None


def _solve(args):
    _check_out(args.out, "solution")
    params = _read_parameters(args)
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


def _solution(path):
    try:
        return load_solution(path)
    except SolutionFileError as e:
        raise _Failure(f"error: cannot read the solution {path}: {e}") from None


def _given(args, *names):
    # The options given on the command line, by the modules' names.
    return {name: getattr(args, name) for name in names if getattr(args, name) is not None}


def _simulate(args):
    _check_out(args.out, "paths")
    params = _read_parameters(args)
    paths = simulate(params, _solution(args.solution), **_given(args, "periods", "paths", "seed", "burn_in"))
    fields = {f.name: getattr(paths, f.name) for f in dataclasses.fields(paths)}
    if args.out.lower().endswith(".npz"):
        write = lambda f: np.savez(f, **fields)  # noqa: E731
    else:
        write = lambda f: scipy.io.savemat(f, fields, format="5")  # noqa: E731
    try:
        write_atomically(args.out, write)
    except OSError as e:
        raise _Failure(f"error: cannot write {args.out}: {e.strerror}", EXIT_NOT_WRITTEN) from None
    periods, count = paths.in_default.shape
    print(f"Paths written to {args.out} ({count} paths of {periods} periods).")
    return 0


def _read_paths(path):
    try:
        if path.lower().endswith(".npz"):
            with np.load(path) as data:
                values = {name: data[name] for name in data.files}
        else:
            values = scipy.io.loadmat(path)
    except Exception as e:  # every reader's own error for a damaged file
        raise _Failure(f"error: cannot read the paths {path}: {e}") from None
    # A .mat file holds the flags as numbers.
    fields = {f.name: values[f.name] for f in dataclasses.fields(Paths) if f.name in values}
    for name in ("in_default", "default_event", "reentry_event"):
        if name in fields:
            fields[name] = np.asarray(fields[name]) != 0
    return fields


def _moments(args):
    params = _read_parameters(args)
    solution = _solution(args.solution)
    data = _read_object(args.data) if args.data else None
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
        raise _Failure(f"error: --data {args.data}: {e.args[0]}") from None
    except OSError as e:
        raise _Failure(f"error: cannot write {e.filename}: {e.strerror}", EXIT_NOT_WRITTEN) from None
    return 0


def _baseline(args):
    json.dump(baseline_parameters(), sys.stdout, indent=2)
    sys.stdout.write("\n")
    return 0


def _parameters_argument(parser, help):
    parser.add_argument("params", help=help + "; - for standard input")
    parser.add_argument("--allow-unknown", action="store_true",
                        help="ignore keys that are no parameter (with a warning) instead of refusing the file")


def _parser():
    parser = _Parser(
        prog="python -m liquidity_vfi",
        description="Solve the liquidity model from a JSON parameter file, simulate a saved solution and print "
        "its moments.",
        epilog="Exit codes: 0 done (solve: converged), 1 the solver refused the parameters or failed, 2 bad "
        "command line or input, 3 solved but not converged (the solution is written), 4 the work was done but "
        "its file could not be written, 130 stopped by Ctrl-C.",
    )
    commands = parser.add_subparsers(dest="command", required=True, parser_class=_Parser)
    s = commands.add_parser(
        "solve",
        help="solve for a parameter file and write the solution",
        description="Solve for the parameters of a JSON object (the keys of the MATLAB structure; "
        "numbers and lists, Infinity for an infinite value) and write the solution as .npz or .mat.",
    )
    _parameters_argument(s, "JSON file of parameter keys, e.g. from the 'baseline' command")
    s.add_argument("--out", required=True, help="solution file, .npz or .mat (MATLAB/Octave: out = load(file))")
    s.add_argument("--device", type=float, default=0, help="0-based device (default 0)")
    s.add_argument("--display", type=float, default=0, help="progress line every N iterations (default 0: none)")
    s.add_argument("--threads", type=_thread_count, default=None,
                   help=f"OpenMP threads of the solve, 1 to {MAX_THREADS} (default: OpenMP's)")
    s.set_defaults(run=_solve)
    m = commands.add_parser(
        "simulate",
        help="simulate paths of a saved solution and write them",
        description="Simulate paths of a saved solution (each path from the stationary distribution) and write "
        "them as .npz or .mat (MATLAB/Octave: sim = load(file)).",
    )
    _parameters_argument(m, "JSON file of the parameters of the solution")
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
    _parameters_argument(t, "JSON file of the parameters of the solution")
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
