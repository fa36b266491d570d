"""The package's record classes against the extension's output tables.

Each output of the modules (a solve's result and ``info``, the grids, the
policy, the distribution, the paths and the moments) has one table of fields
in the extension, which the MEX modules and this package both walk. The
classes here must hold the same fields in the same order: a class that does
not is an ImportError naming the field, so the two cannot drift apart.
"""

import dataclasses

from . import _core


def field_names(output):
    """The field names of ``output`` ("solution", "info", ...) in the modules' order."""
    return tuple(name for name, _, _ in _core.output_fields(output))


def fields_of_kind(output, *kinds):
    """The names of the fields of ``output`` of these kinds ("real", "reals", ...)."""
    return tuple(name for name, kind, _ in _core.output_fields(output) if kind in kinds)


def fields_of_extents(output, *extents):
    """The names of the array fields of ``output`` whose extents are ``extents`` ("debt", "mpr", "tfp")."""
    return tuple(name for name, _, shape in _core.output_fields(output) if tuple(shape) == extents)


def check_fields(cls, output, extra=()):
    """Raise ImportError unless dataclass ``cls``, less the fields ``extra``, has the fields of ``output``."""
    ours = [f.name for f in dataclasses.fields(cls) if f.name not in extra]
    theirs = list(field_names(output))
    for k in range(max(len(ours), len(theirs))):
        mine = ours[k] if k < len(ours) else None
        table = theirs[k] if k < len(theirs) else None
        if mine != table:
            if table is None:
                why = f"field {mine!r} is none of the extension's"
            elif mine is None:
                why = f"the extension's field {table!r} is missing"
            else:
                why = f"field {k} is {mine!r}, the extension's is {table!r}"
            raise ImportError(f"liquidity_vfi.{cls.__name__} does not match the extension's {output} fields: {why}")
    return cls
