"""The baseline calibration, read from the toolbox's own baseline_parameters.m.

The package installs a copy of toolbox/baseline_parameters.m and reads its
assignments, so that MATLAB, Octave and Python share one source of the
baseline values.
"""

import re
from importlib import resources

# p.KEY = VALUE;  with VALUE a number or a row [a b ...] (commas allowed).
_ASSIGNMENT = re.compile(r"^\s*p\.(\w+)\s*=\s*([^;%]*);")


def parse_parameter_assignments(text):
    """The ``p.KEY = VALUE;`` lines of a MATLAB parameter function, in order.

    Scalars become floats and bracketed rows lists of floats; ``Inf`` and
    ``NaN`` read as in MATLAB. Raises ValueError for a value that is no number.
    """
    values = {}
    for line in text.splitlines():
        m = _ASSIGNMENT.match(line)
        if not m:
            continue
        key, value = m.group(1), m.group(2).strip()
        words = value.strip("[]").replace(",", " ").split()
        try:
            numbers = [float(w) for w in words]
        except ValueError:
            raise ValueError(f"p.{key} is not a number or a row of numbers: {value}") from None
        values[key] = numbers if value.startswith("[") else numbers[0]
    return values


def baseline_parameters():
    """The baseline calibration of ``toolbox/baseline_parameters.m``, every key.

    Returns
    -------
    dict
        Key -> float, or list of floats for the per-regime weights. A fresh
        dict on every call: change it freely.

    Examples
    --------
    >>> p = baseline_parameters()
    >>> p["gridsize_tfp"] = 11
    """
    text = resources.files(__package__).joinpath("baseline_parameters.m").read_text(encoding="utf-8")
    return parse_parameter_assignments(text)
