"""A solution saved as .npz (numpy) or .mat (MATLAB), so it moves between Python and MATLAB/Octave."""

import os

import numpy as np
import scipy.io

from ._solver import FIELDS, SCALAR_FIELDS, Solution


def _suffix(path):
    suffix = os.path.splitext(os.fspath(path))[1].lower()
    if suffix not in (".npz", ".mat"):
        raise ValueError(f"{os.fspath(path)}: a solution file ends in .npz or .mat")
    return suffix


def save_solution(solution, path):
    """Write ``solution`` to ``path``, a ``.npz`` or ``.mat`` file.

    The ``.mat`` file (MATLAB 5 format) holds the 23 fields of the module's
    result as double column vectors, so that ``out = load('file.mat')`` in
    MATLAB or Octave gives the structure ``runLiquidityVfi`` returns. The
    ``.npz`` file holds the same arrays, scalars as 0-d arrays.
    """
    fields = solution.fields()
    if _suffix(path) == ".npz":
        with open(path, "wb") as f:
            np.savez(f, **fields)
        return
    columns = {name: np.asarray(value, dtype=np.float64).reshape(-1, 1) for name, value in fields.items()}
    scipy.io.savemat(path, columns, format="5", oned_as="column")


def load_solution(path):
    """Read a solution written by :func:`save_solution`, or by MATLAB/Octave.

    A ``.mat`` file from MATLAB or Octave must be of version 7 or older
    (Octave: ``save('-v7', 'file.mat', '-struct', 'out')``). Fields beyond the
    23 are ignored; a missing one is a ValueError.
    """
    if _suffix(path) == ".npz":
        with np.load(path) as data:
            values = {name: data[name] for name in data.files}
    else:
        values = scipy.io.loadmat(path)
    missing = [name for name in FIELDS if name not in values]
    if missing:
        raise ValueError(f"{os.fspath(path)} is no solution: it lacks {', '.join(missing)}")
    out = {}
    for name in FIELDS:
        v = np.asarray(values[name], dtype=np.float64).reshape(-1)
        if name in SCALAR_FIELDS:
            out[name] = int(v[0]) if name == "iter" else float(v[0])
        else:
            out[name] = np.ascontiguousarray(v)
    return Solution(**out)
