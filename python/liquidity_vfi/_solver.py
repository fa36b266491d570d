"""One solve and one grid inspection from Python, with the modules' refusals.

The extension ``_core`` runs the same read and solve as the MEX modules; this
layer checks the call as the modules do, turns a parameter mapping into the
values the reader takes, and raises the modules' errors and warnings.
"""

import dataclasses
import numbers
import threading
import warnings
from collections.abc import Mapping

import numpy as np

from . import _core
from ._tables import check_fields, field_names, fields_of_extents, fields_of_kind

# The result's fields, in the order of the MEX module's structure.
FIELDS = field_names("solution")
SCALAR_FIELDS = fields_of_kind("solution", "count", "real")
STATE_FIELDS = fields_of_extents("solution", "debt", "mpr", "tfp")


class LiquidityVfiError(Exception):
    """A refusal of the solver, with the MEX module's identifier and message.

    Attributes
    ----------
    identifier : str
        ``module:Mnemonic``, e.g. ``"runLiquidityVfi:ReadParms"``.
    message : str
        The module's message, e.g. ``"Error reading parameters."``; the
        reason (which key, which check) has been printed on stdout before.
    """

    def __init__(self, identifier, message):
        super().__init__(message)
        self.identifier = identifier
        self.message = message

    def __repr__(self):
        return f"{type(self).__name__}({self.identifier!r}, {self.message!r})"


def refusal(module, mnemonic_and_message):
    """The LiquidityVfiError of ``module`` for a (mnemonic, message) pair of the extension."""
    mnemonic, message = mnemonic_and_message
    return LiquidityVfiError(f"{module}:{mnemonic}", message)


class Interrupted(KeyboardInterrupt):
    """A call stopped by Ctrl-C, with the module's ``identifier``
    (``"<module>:Interrupted"``) and ``message``, every array of the call
    released. A KeyboardInterrupt, so that ``except Exception`` does not
    swallow it."""

    def __init__(self, identifier, message):
        super().__init__(message)
        self.identifier = identifier
        self.message = message


class SolveInterrupted(Interrupted):
    """A solve stopped by Ctrl-C (``"runLiquidityVfi:Interrupted"``)."""


class NotConvergedWarning(UserWarning):
    """A solve stopped at the iteration limit, or an analysis of a solution
    that did not converge; ``identifier`` is ``<module>:NotConverged``."""

    def __init__(self, message, identifier):
        super().__init__(message)
        self.identifier = identifier


class UnknownParameterWarning(UserWarning):
    """A parameter key that the reader does not know and ignores.

    ``identifier`` is ``"runLiquidityVfi:UnknownParameter"`` (or
    ``"inspectLiquidityGrids:UnknownParameter"``), as the modules warn.
    Silence it with ``warnings.simplefilter("ignore", UnknownParameterWarning)``.
    """

    def __init__(self, message, identifier):
        super().__init__(message)
        self.identifier = identifier


@dataclasses.dataclass(eq=False)
class ConvergenceInfo:
    """How a solve's iteration went: the module's ``info`` structure.

    ``stop_reason`` is ``"converged"`` or ``"maxiters"``; ``error_history``
    has one row per pass with the seven errors in the order of the result's
    ``err_*`` fields; ``largest_change`` maps each quantity to where its last
    change was largest (``state``, ``debt_index``, ``mpr_index`` and
    ``tfp_index`` are 1-based, as in MATLAB) and how many states exceed the
    tolerance; ``cycle`` says whether the last passes' errors repeat.
    ``strategy`` names the strategy that solved; ``route`` lists its solves
    (each a dict with ``purpose``, ``moved``, ``start``, ``iterations``,
    ``converged``, ``seconds``); ``plain_converged`` says whether the plain
    solve of the calibration converged (for the robust strategy: at a fixed
    point). For the robust strategy ``converged`` means that the result
    passed the fixed-point check.
    """

    converged: bool
    stop_reason: str
    iterations: int
    seconds: float
    error_history: np.ndarray
    farthest: str
    largest_change: dict
    cycle: dict
    strategy: str = "plain"
    route: list = dataclasses.field(default_factory=list)
    plain_converged: bool = False


check_fields(ConvergenceInfo, "info")


@dataclasses.dataclass(eq=False)
class Solution:
    """The result of :func:`solve`: the 23 fields of the MEX module's structure.

    Scalars are ``iter`` (int) and the seven final errors (float); every other
    field is a 1-D float64 numpy array in the module's storage order (debt
    fastest, then mpr, then TFP for the n = nb*nmpr*ny state fields).
    ``idx_bchoice`` holds 0-based debt indices as doubles, -1 where no choice
    is feasible. :meth:`shaped` gives grid-shaped views. ``info`` is the
    convergence record (:class:`ConvergenceInfo`); ``converged`` says whether
    every price and default-probability error is within errtolQ and both
    value-function errors within errtolV. ``params`` holds the parameters
    the solve read, a number or a list of numbers per key: the analysis
    functions refuse a solution whose ``params`` differ from theirs in a key
    of the model. A solution loaded from a file that holds neither has both
    None (``converged`` too).
    """

    iter: int
    err_qH_ND: float
    err_qL_ND: float
    err_qH_D: float
    err_qL_D: float
    err_defprob: float
    err_CVD: float
    err_CVND: float
    CVD: np.ndarray
    CVND: np.ndarray
    qH_ND: np.ndarray
    qL_ND: np.ndarray
    qH_D: np.ndarray
    qL_D: np.ndarray
    defprob: np.ndarray
    defthresh: np.ndarray
    idx_bchoice: np.ndarray
    prob_y: np.ndarray
    prob_mpr: np.ndarray
    prob_RN_y_mpr_ynext: np.ndarray
    grid_y_nd: np.ndarray
    grid_y_d: np.ndarray
    grid_mpr: np.ndarray
    # Not fields of the module's structure: its second output, and the
    # parameters the solve read (each key's number, or list of numbers).
    # Files keep both; None for a solution of a file that holds none.
    info: ConvergenceInfo = None
    params: dict = None

    @property
    def converged(self):
        """The solver's own test on the last pass; None without ``info``."""
        return None if self.info is None else self.info.converged

    def __repr__(self):
        nb, nmpr, ny = self.grid_sizes
        return (f"Solution(iter={self.iter}, nb={nb}, nmpr={nmpr}, ny={ny}, "
                f"err_defprob={self.err_defprob:g}, err_CVD={self.err_CVD:g}, err_CVND={self.err_CVND:g})")

    @property
    def grid_sizes(self):
        """(nb, nmpr, ny): debt, mpr and TFP grid points."""
        ny = self.grid_y_nd.size
        nmpr = self.grid_mpr.size
        return self.CVD.size // (ny * nmpr), nmpr, ny

    def shaped(self, name):
        """A view of field ``name`` shaped by grid point (no copy).

        Parameters
        ----------
        name : str
            A state field (``"qH_ND"``, ``"CVND"``, ...), ``"prob_y"``,
            ``"prob_mpr"`` or ``"prob_RN_y_mpr_ynext"``.

        Returns
        -------
        numpy.ndarray
            State fields: (nb, nmpr, ny), element [ib, impr, iy] at debt
            point ib, mpr point impr and TFP point iy (as
            ``reshape(out.X, nb, nmpr, ny)`` in MATLAB, 0-based).
            ``prob_y``: (ny, ny), [i, j] the probability of TFP point j next
            given i now (rows sum to 1); ``prob_mpr`` likewise (nmpr, nmpr).
            ``prob_RN_y_mpr_ynext``: (ny, nmpr, ny), [i, k, j] the risk-neutral
            probability of TFP point j next given TFP point i and mpr point k
            now.
        """
        nb, nmpr, ny = self.grid_sizes
        values = getattr(self, name)
        if name in STATE_FIELDS:
            return values.reshape((nb, nmpr, ny), order="F")
        shapes = {"prob_y": (ny, ny), "prob_mpr": (nmpr, nmpr), "prob_RN_y_mpr_ynext": (ny, nmpr, ny)}
        if name not in shapes:
            raise ValueError(f"{name} is not a state field or a transition matrix")
        return values.reshape(shapes[name])

    def fields(self):
        """The fields as a dict in the module's order."""
        return {name: getattr(self, name) for name in FIELDS}


check_fields(Solution, "solution", extra=("info", "params"))


@dataclasses.dataclass(eq=False)
class Grids:
    """What :func:`inspect_grids` returns: the five arrays of inspectLiquidityGrids.

    ``P_y`` and ``Q_y_mpr_ynext`` are stored as ``prob_y`` and
    ``prob_RN_y_mpr_ynext`` of a :class:`Solution` (see :meth:`Solution.shaped`).
    """

    grid_mpr: np.ndarray
    grid_y_nd: np.ndarray
    P_y: np.ndarray
    P_mpr: np.ndarray
    Q_y_mpr_ynext: np.ndarray


check_fields(Grids, "grids")


def _values(value):
    """The value as a contiguous 1-D float64 array, or None when it is no real number array.

    Numbers, (nested) lists and numpy arrays of integers or floats are taken;
    strings, booleans, complex numbers, None and other objects are what the
    MEX view calls an unusable field.
    """
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        return None
    # Python integers beyond int64 become an object array; beyond a double,
    # no number at all.
    if a.dtype.kind == "O" and all(isinstance(x, numbers.Real) and not isinstance(x, bool) for x in a.flat):
        try:
            a = a.astype(np.float64)
        except OverflowError:
            return None
    if a.dtype.kind not in "iuf":
        return None
    return np.ascontiguousarray(a, dtype=np.float64).reshape(-1)


def _kind(value):
    """What a value the reader cannot take holds, in the words of the MEX hosts, for its message."""
    if value is None:
        return "None"
    if isinstance(value, str):
        return "char"
    if isinstance(value, Mapping):
        return "struct"
    if _is_complex(value):
        return "complex double"
    try:
        if np.asarray(value).dtype.kind == "b":
            return "logical"
    except (TypeError, ValueError):
        pass
    return type(value).__name__


def _field(key, value):
    values = _values(value)
    return str(key), values, "" if values is not None else _kind(value)


def parameter_fields(params, module, position=0):
    """The reader's view of ``params``: (key, values or None, what a value it cannot take holds) in the
    mapping's order.

    Raises ``<module>:InputNotStruc`` unless ``params`` is a mapping, naming
    the module's argument ``position`` (None: its only one).
    """
    if not isinstance(params, Mapping):
        raise refusal(module, _core.input_not_structure(position))
    return [_field(key, value) for key, value in params.items()]


def warn_unknown_parameters(names, module, stacklevel=3):
    """One UnknownParameterWarning per name that is no key, naming the nearest key."""
    for _, _, text in _core.unknown_parameters(list(names)):
        warnings.warn(UnknownParameterWarning(text, f"{module}:UnknownParameter"), stacklevel=stacklevel)


def _is_complex(value):
    try:
        return np.iscomplexobj(value)
    except (TypeError, ValueError):
        return False


def _real_scalar(value, position):
    """A device or display argument as the module takes it: one real number.

    As for the module, anything but a (real or complex) number array is
    InputNotDouble, and a complex value or another count than one element
    InputNotScalar.
    """
    a = _values(value)
    if a is None and not _is_complex(value):
        raise refusal("runLiquidityVfi", _core.input_not_number(position))
    if a is None or a.size != 1:
        raise refusal("runLiquidityVfi", _core.input_not_real_scalar(position))
    return float(a[0])


# The most threads a call may ask for: more than any machine has cores, and
# few enough that the threads' stacks always fit.
MAX_THREADS = _core.max_threads()


def thread_count(threads, module):
    """The OpenMP threads of a call of ``module`` as the extension takes them: 0 keeps OpenMP's count.

    Anything but an integer from 1 to MAX_THREADS is ``<module>:BadThreads``.
    """
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, numbers.Integral)
                                or not 1 <= threads <= MAX_THREADS):
        raise LiquidityVfiError(f"{module}:BadThreads",
                                f"threads must be an integer from 1 to {MAX_THREADS}, got {threads!r}.")
    return int(threads or 0)


def solved_parameters(fields):
    """The parameters a solve read from ``fields`` (parameter_fields), as :attr:`Solution.params` holds them."""
    known = set(_core.parameter_keys())
    return {key: (float(v[0]) if v.size == 1 else v.tolist()) for key, v, _ in fields if key in known and v is not None}


def solve(params, device=0, display=0, initial_guess=None, *, threads=None, strategy="plain", start=None):
    """Solve the model for one parameter mapping, as ``runLiquidityVfi`` does.

    Parameters
    ----------
    params : mapping
        The keys of the MATLAB parameter structure (see
        :func:`baseline_parameters`), each a number, a list or a numpy array.
        Keys that are not parameters are ignored with an
        :class:`UnknownParameterWarning`.
    device : number
        0-based device, truncated toward zero; the CPU build has device 0.
    display : number
        At least 1: print the parameters and a progress line every
        ``display`` iterations on stdout while the solve runs; below 1 only
        the checks' verdict and the device line.
    initial_guess : Solution or mapping, optional
        Start from these seven arrays CVD, CVND, qH_ND, qL_ND, qH_D, qL_D and
        defprob (a previous solution of the same grid will do) instead of
        zeros: a warm start.
    threads : int, optional
        OpenMP threads of this solve, from 1 to :data:`MAX_THREADS` (1024;
        default: OpenMP's, usually every core). Results are identical for
        every thread count.
    strategy : {"plain", "robust", "fast"}
        ``"plain"``: the damped iteration from zero (or ``initial_guess``).
        ``"robust"``: the plain solve first, kept bit for bit when it
        converges at a fixed point (a plain solve from it converges within
        two passes); otherwise, within four times the passes the plain
        solve may take (more only while a continuation makes progress),
        continuation from ``start``, then ``params`` under each schedule of
        a fixed damping portfolio (other ``UpdateWeightOld*`` weights), each
        from zero and ended early when its errors stall; then, within twice
        the plain solve's passes of its own, going on from where those
        solves stopped, the one closest to the tolerances first, under each
        one's second-regime weights; then, within twice the plain solve's
        passes of its own, from the anchor: ``params`` with every economic
        key at its baseline value (grids and settings kept) solved from
        zero and, when that is a fixed point, continued to ``params``; then,
        within four times the plain solve's passes of their own (twice for
        each), along the edges: for each economic key ``params`` moves from
        the anchor, where it moves two or more, the anchor with that key
        alone at its value in ``params``, solved and continued in the same
        way. The damped iteration has the same fixed points under any
        weights: the first result that a plain solve of ``params`` itself
        confirms as a fixed point is returned, with the parameters of
        ``params``. The result depends on ``params`` and ``start`` alone. ``"fast"``: the plain
        solve (no acceleration measured was faster).
    start : (params0, solution0), optional
        The robust strategy's explicit start: a calibration of the same
        grid and its solution (``opts.StartFrom`` in MATLAB).

    Returns
    -------
    Solution
        With its convergence record ``info``. A solve that stops at the
        iteration limit warns with :class:`NotConvergedWarning`
        (``runLiquidityVfi:NotConverged``: how far from the tolerance, where,
        and whether the errors cycle) and still returns its last iterate.

    Raises
    ------
    LiquidityVfiError
        With the module's identifier: ``runLiquidityVfi:InputNotStruc``,
        ``:InputNotDouble``, ``:InputNotScalar`` for a bad call,
        ``:ReadParms`` for a missing or unusable key, ``:SolveModel`` when the
        checks fail or the device does not exist, ``:InitialGuess`` for a
        guess of the wrong grid or fields, ``:BadThreads`` for a thread count
        that is no integer from 1 to MAX_THREADS, ``:Strategy`` for an unknown
        strategy, ``:StartFrom`` for a bad start (or a start with another
        strategy than robust; ``:InitialGuess`` for ``initial_guess`` with
        the robust one). The reason is printed first.
    SolveInterrupted
        Ctrl-C during the solve (on the main thread): it stops at its next
        pass with ``runLiquidityVfi:Interrupted``, having released
        everything.

    Examples
    --------
    >>> p = baseline_parameters()
    >>> p.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12)
    >>> out = solve(p, display=100)
    >>> q = out.shaped("qH_ND")   # q[ib, impr, iy]
    """
    return solve_to(None, params, device, display, initial_guess, threads=threads, strategy=strategy, start=start)


def _guess_fields(guess):
    if isinstance(guess, Solution):
        guess = guess.fields()
    if not isinstance(guess, Mapping):
        raise refusal("runLiquidityVfi", _core.guess_not_structure("initial_guess", "a mapping"))
    return [_field(key, value) for key, value in guess.items()]


def _start_fields(start):
    if start is None:
        return None
    if not isinstance(start, tuple) or len(start) != 2 or not isinstance(start[0], Mapping):
        raise refusal("runLiquidityVfi", _core.start_not_pair())
    return parameter_fields(start[0], "runLiquidityVfi"), _guess_fields(start[1])


def solve_to(stream, params, device=0, display=0, initial_guess=None, *, threads=None, strategy="plain",
             start=None):
    """:func:`solve` with its console lines written to ``stream`` (None: sys.stdout).

    Only the calling thread's lines are redirected, so concurrent solves in
    one process keep their lines apart.
    """
    fields = parameter_fields(params, "runLiquidityVfi")
    device = _real_scalar(device, 1)
    display = _real_scalar(display, 2)
    threads = thread_count(threads, "runLiquidityVfi")
    start_fields = _start_fields(start)
    guess = None if initial_guess is None else _guess_fields(initial_guess)
    warn_unknown_parameters([name for name, _, _ in fields], "runLiquidityVfi", stacklevel=4)
    identifier, message, out, warning = _core.solve(
        fields, device, display, threads, stream, guess,
        threading.current_thread() is threading.main_thread(), strategy if isinstance(strategy, str) else "",
        start_fields)
    if identifier == "runLiquidityVfi:Interrupted":
        raise SolveInterrupted(identifier, message)
    if identifier:
        raise LiquidityVfiError(identifier, message)
    if warning:
        warnings.warn(NotConvergedWarning(warning, "runLiquidityVfi:NotConverged"), stacklevel=3)
    out["info"] = ConvergenceInfo(**out["info"])
    out["params"] = solved_parameters(fields)
    return Solution(**out)


def inspect_grids(params):
    """The grids and transition matrices the solver would build, without solving.

    Prints the parameter report, as ``inspectLiquidityGrids`` does, and runs
    no plausibility checks: grids the solver refuses can be inspected too, up
    to 256 MiB of arrays.

    Returns
    -------
    Grids

    Raises
    ------
    LiquidityVfiError
        ``inspectLiquidityGrids:InputNotStruc`` unless ``params`` is a
        mapping; ``inspectLiquidityGrids:ReadParms`` ("Error reading
        parameters.") after the reader has printed why it failed.
    """
    fields = parameter_fields(params, "inspectLiquidityGrids", position=None)
    warn_unknown_parameters([name for name, _, _ in fields], "inspectLiquidityGrids")
    identifier, message, out, _ = _core.inspect_grids(fields)
    if identifier:
        raise LiquidityVfiError(identifier, message)
    return Grids(**out)
