"""A solution saved as .npz (numpy) or .mat (MATLAB), so it moves between Python and MATLAB/Octave.

A file holds the 23 fields of the module's result, and beside them the
parameters the solution was solved with (``params``) and its convergence
record (``info``) when the solution has them. A save never leaves a
half-written file in place of a good one: it writes a temporary file in the
same folder and renames it over the target. A load checks every field
before it returns anything: its name, dtype, shape and values.
"""

import dataclasses
import json
import os
import secrets

import numpy as np
import scipy.io

from . import _core
from ._solver import FIELDS, SCALAR_FIELDS, STATE_FIELDS, ConvergenceInfo, Solution

# The arrays the solver iterates: finite in every solution; one error each.
_ITERATED = ("CVD", "CVND", "qH_ND", "qL_ND", "qH_D", "qL_D", "defprob")
_ERRORS = tuple(name for name in SCALAR_FIELDS if name != "iter")


class SolutionFileError(ValueError):
    """A file that holds no usable solution, or a solution that cannot be saved.

    The message names the file and what is wrong with it: a suffix other
    than ``.npz`` or ``.mat``, a file that cannot be read or is damaged, a
    missing field, a field of another dtype or size, or values no solve
    returns (NaN or infinities in the iterated arrays or the grids, debt
    choices off the grid).
    """


def _suffix(path):
    suffix = os.path.splitext(os.fspath(path))[1].lower()
    if suffix not in (".npz", ".mat"):
        raise SolutionFileError(f"{os.fspath(path)}: a solution file ends in .npz or .mat")
    return suffix


def _vector(name, value, where):
    """Field ``name`` as a 1-D float64 array, refusing what is no real number vector."""
    if value is None:
        raise SolutionFileError(f"{where}: field {name} is missing (None)")
    a = np.asarray(value)
    if a.dtype.kind == "c":
        raise SolutionFileError(f"{where}: field {name} is complex; a solution is real")
    if a.dtype.kind not in "fiu":
        raise SolutionFileError(f"{where}: field {name} holds {a.dtype} values, not real numbers")
    if sum(d > 1 for d in a.shape) > 1:
        raise SolutionFileError(f"{where}: field {name} is a {'x'.join(map(str, a.shape))} array, not a vector")
    return a.astype(np.float64).reshape(-1)


def _checked(values, where):
    """The 23 fields of ``values`` (name -> array-like) as Solution takes them, after every check."""
    missing = [name for name in FIELDS if name not in values]
    if missing:
        raise SolutionFileError(f"{where} is no solution: it lacks {', '.join(missing)}")
    v = {name: _vector(name, values[name], where) for name in FIELDS}

    def refuse(why):
        raise SolutionFileError(f"{where}: {why}")

    for name in SCALAR_FIELDS:
        if v[name].size != 1:
            refuse(f"field {name} has {v[name].size} elements; it is a scalar")
    ny, nmpr, n = v["grid_y_nd"].size, v["grid_mpr"].size, v["CVD"].size
    if ny < 2 or nmpr < 1 or n % (ny * nmpr) != 0 or n // (ny * nmpr) < 2:
        refuse(f"{n} states do not fit {ny} TFP and {nmpr} mpr points with at least 2 debt points")
    nb = n // (ny * nmpr)
    sizes = dict.fromkeys(STATE_FIELDS, n)
    sizes.update(prob_y=ny * ny, prob_mpr=nmpr * nmpr, prob_RN_y_mpr_ynext=ny * ny * nmpr, grid_y_nd=ny, grid_y_d=ny,
                 grid_mpr=nmpr)
    for name, size in sizes.items():
        if v[name].size != size:
            refuse(f"field {name} has {v[name].size} elements; the grids of the file give {size}")
    for name in _ITERATED + tuple(sizes.keys() - set(STATE_FIELDS)):
        if not np.all(np.isfinite(v[name])):
            refuse(f"field {name} holds NaN or an infinity")
    if np.any(np.isnan(v["defthresh"])):
        refuse("field defthresh holds NaN")
    k = v["idx_bchoice"]
    if not np.all((k >= -1) & (k < nb) & (k == np.floor(k))):
        refuse(f"field idx_bchoice holds values that are no debt index from -1 to {nb - 1}")
    iter_ = v["iter"][0]
    if not (iter_ >= 0 and iter_ == np.floor(iter_) and iter_ < 2**31):
        refuse(f"field iter is {iter_:g}, not an iteration count")
    for name in SCALAR_FIELDS:
        if name != "iter" and v[name][0] < 0:
            refuse(f"field {name} is {v[name][0]:g}; a change is not negative")
    # In the module's order, scalars as Solution holds them.
    return {name: (int(v[name][0]) if name == "iter" else float(v[name][0])) if name in SCALAR_FIELDS else v[name]
            for name in FIELDS}


def _plain(value):
    """A value of ``info`` or ``params`` as JSON and MATLAB take it: lists for arrays, Python scalars."""
    if isinstance(value, dict):
        return {str(k): _plain(x) for k, x in value.items()}
    if isinstance(value, (np.ndarray, list, tuple)):
        return np.asarray(value).tolist()
    if isinstance(value, np.generic):
        return value.item()
    return value


def _records(plain):
    """A list of records (``info.route``) from JSON or a MATLAB structure array: one record reads back as a
    structure, an empty text as an empty array."""
    items = [plain] if isinstance(plain, dict) else list(plain)
    def value(x):
        if isinstance(x, np.ndarray) and x.size == 0 and x.dtype.kind in "UO":
            return ""
        return _plain(x)
    return [{str(k): value(x) for k, x in r.items()} for r in items]


def _info_of(plain, where):
    """A ConvergenceInfo from the plain form a file holds (JSON from .npz, structures from .mat)."""
    kinds = {name: kind for name, kind, _ in _core.output_fields("info")}
    if not isinstance(plain, dict) or sorted(plain) != sorted(kinds):
        raise SolutionFileError(f"{where}: its info is no convergence record")
    convert = {"flag": bool, "count": int, "real": float, "text": str, "record": _plain, "records": _records,
               "reals": lambda x: np.asarray(x, dtype=np.float64).reshape(-1, len(_ERRORS))}
    try:
        return ConvergenceInfo(**{name: convert[kinds[name]](x) for name, x in plain.items()})
    except (TypeError, ValueError) as e:
        raise SolutionFileError(f"{where}: its info is damaged ({e})") from None


def _params_of(plain, where):
    """The parameters a file holds, as :attr:`Solution.params` holds them."""
    if not isinstance(plain, dict):
        raise SolutionFileError(f"{where}: its params are no mapping of parameter keys")
    params = {}
    for key, x in plain.items():
        a = np.asarray(x)
        if a.dtype.kind not in "fiu" or a.size == 0:
            raise SolutionFileError(f"{where}: parameter {key} holds no real numbers")
        a = a.astype(np.float64).reshape(-1)
        params[str(key)] = float(a[0]) if a.size == 1 else a.tolist()
    return params


def _temporary(path):
    """A new file beside ``path``, opened for writing: (file object, its path). The mode follows the umask."""
    folder, name = os.path.split(os.path.abspath(os.fspath(path)))
    while True:
        temporary = os.path.join(folder, f".{name}.{secrets.token_hex(4)}.tmp")
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
        except FileExistsError:
            continue
        return os.fdopen(fd, "wb"), temporary


def check_writable(path):
    """Raise OSError unless a file can be written at ``path``: creates and removes a temporary file beside
    it, as a save does."""
    if os.path.isdir(path):
        raise IsADirectoryError(21, "Is a directory", os.fspath(path))
    f, temporary = _temporary(path)
    f.close()
    os.unlink(temporary)


def write_atomically(path, write):
    """Call ``write(f)`` on a temporary file beside ``path`` and rename it over ``path`` once it is written
    and flushed to the disk: a write that fails (a full disk, an interruption) leaves an earlier file at
    ``path`` as it was, and no temporary file behind."""
    f, temporary = _temporary(path)
    try:
        with f:
            write(f)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def save_solution(solution, path):
    """Write ``solution`` to ``path``, a ``.npz`` or ``.mat`` file, atomically.

    The ``.mat`` file (MATLAB 5 format, compressed) holds the 23 fields of
    the module's result as double column vectors, so that
    ``out = load('file.mat')`` in MATLAB or Octave gives the structure
    ``runLiquidityVfi`` returns, and beside them the structures ``params``
    (the parameters of the solve) and ``info`` (its convergence record) when
    the solution has them. The ``.npz`` file holds the same arrays, scalars
    as 0-d arrays, and ``params`` and ``info`` as JSON text.

    The file is written under a temporary name in the same folder and then
    renamed over ``path``: a save that fails (a full disk, an interruption)
    leaves any earlier file at ``path`` as it was.

    Raises
    ------
    SolutionFileError
        For a suffix other than ``.npz`` or ``.mat``, or a solution whose
        fields would make a file that :func:`load_solution` refuses.
    OSError
        When the file cannot be written.
    """
    where = f"{os.fspath(path)} (not written)"
    suffix = _suffix(path)
    fields = _checked(solution.fields(), where)
    extra = {}
    if solution.params is not None:
        extra["params"] = _plain(solution.params)
    if solution.info is not None:
        extra["info"] = _plain(dataclasses.asdict(solution.info))
    if suffix == ".npz":
        texts = {name: np.array(json.dumps(value)) for name, value in extra.items()}
        write_atomically(path, lambda f: np.savez(f, **fields, **texts))
    else:
        columns = {name: np.asarray(value, dtype=np.float64).reshape(-1, 1) for name, value in fields.items()}
        write_atomically(path, lambda f: scipy.io.savemat(f, {**columns, **extra}, format="5", oned_as="column",
                                                          do_compression=True))


def _read(path, suffix):
    if suffix == ".npz":
        with np.load(path, allow_pickle=False) as data:
            values = {name: data[name] for name in data.files}
        extra = {name: json.loads(str(values.pop(name))) for name in ("params", "info") if name in values}
        return values, extra
    values = scipy.io.loadmat(path, simplify_cells=True)
    extra = {name: values.pop(name) for name in ("params", "info") if name in values}
    return values, extra


def load_solution(path):
    """Read a solution written by :func:`save_solution`, or by MATLAB/Octave.

    A ``.mat`` file from MATLAB or Octave must be of version 7 or older
    (Octave: ``save('-v7', 'file.mat', '-struct', 'out')``). Fields beyond the
    23 (and ``params`` and ``info``) are ignored. The solution's ``params``
    and ``info`` are those the file holds, None when it holds none.

    Raises
    ------
    SolutionFileError
        For every file that holds no usable solution: one that cannot be read
        (missing, unreadable, damaged, of another format), lacks a field, or
        holds a field of another dtype (complex, text) or size, or values no
        solve returns. The message names the file and the field.
    """
    where = os.fspath(path)
    suffix = _suffix(path)
    try:
        values, extra = _read(path, suffix)
    except OSError as e:
        raise SolutionFileError(f"{where}: cannot read it: {e.strerror or e}") from e
    except Exception as e:  # every reader's own error for a damaged file
        raise SolutionFileError(f"{where}: cannot read it as a {suffix} file ({type(e).__name__}: {e})") from e
    out = _checked(values, where)
    out["params"] = _params_of(extra["params"], where) if "params" in extra else None
    out["info"] = _info_of(extra["info"], where) if "info" in extra else None
    return Solution(**out)
