"""The moments table of a paper, model next to data, as ``liquidityMomentsTable``,
``printLiquidityMoments`` and ``exportLiquidityMoments`` write it: the same
rows, cells, text, LaTeX and CSV."""

import dataclasses
import math
import re
import sys
from collections.abc import Mapping

from ._analysis import Moments, SpreadDecomposition

# (key, label, scale, format) of the pooled moments, the moments of samples
# (keys cycle_<name>) and the spread's parts.
_POOLED = (
    ("defaults_per_year", "Defaults per year, all periods (%)", 100, "%.2f"),
    ("defaults_per_year_access", "Defaults per year of market access (%)", 100, "%.2f"),
    ("share_default", "Share of periods in default (%)", 100, "%.2f"),
    ("default_spell_years", "Mean default spell (years)", 1, "%.2f"),
    ("mean_debt_output", "Debt / annual output, face value (%)", 100, "%.2f"),
    ("mean_debt_output_market", "Debt / annual output, market value (%)", 100, "%.2f"),
    ("spread_mean_bp", "Mean spread (bp)", 1, "%.1f"),
    ("spread_std_bp", "Std. dev. of spread (bp)", 1, "%.1f"),
    ("consumption_vol_rel", "Std(log c) / std(log y)", 1, "%.3f"),
    ("corr_spread_output", "Corr(spread, log y)", 1, "%.3f"),
    ("corr_tb_output", "Corr(tb/y, log y)", 1, "%.3f"),
    ("liquidity_discount", "Mean liquidity discount 1 - qL/qH (%)", 100, "%.3f"),
)
_CYCLE = (
    ("sd_y", "Std(log y), cycle (%)", 100, "%.2f"),
    ("sd_c_over_sd_y", "Std(log c) / std(log y), cycle", 1, "%.3f"),
    ("sd_tb", "Std(tb/y), cycle (%)", 100, "%.2f"),
    ("corr_c_y", "Corr(log c, log y), cycle", 1, "%.3f"),
    ("corr_tb_y", "Corr(tb/y, log y), cycle", 1, "%.3f"),
    ("corr_spread_y", "Corr(spread, log y), cycle", 1, "%.3f"),
    ("corr_spread_tb", "Corr(spread, tb/y), cycle", 1, "%.3f"),
    ("spread_mean_bp", "Mean spread, samples (bp)", 1, "%.1f"),
    ("spread_sd_bp", "Std(spread), cycle (bp)", 1, "%.1f"),
    ("debt_output", "Debt / annual output, face, samples (%)", 100, "%.2f"),
    ("debt_output_market", "Debt / annual output, market, samples (%)", 100, "%.2f"),
)
_PARTS = (
    ("default_bp", "Spread: default risk (bp)", 1, "%.1f"),
    ("risk_premium_bp", "Spread: risk premium (bp)", 1, "%.1f"),
    ("liquidity_bp", "Spread: illiquidity (bp)", 1, "%.1f"),
    ("total_bp", "Spread: sum of the parts (bp)", 1, "%.1f"),
)
_SCALES = {**{k: s for k, _, s, _ in _POOLED}, **{"cycle_" + k: s for k, _, s, _ in _CYCLE},
           **{k: s for k, _, s, _ in _PARTS}}
_VALUES = ("exact", "simulated", "se", "median", "sd", "data", "difference")
# The printed columns: field and header.
_COLUMNS = (("exact", "Exact"), ("simulated", "Simulated"), ("se", "s.e."), ("data", "Data"),
            ("difference", "Model - Data"), ("median", "Samples: median (sd)"))


@dataclasses.dataclass
class TableRow:
    """One row: its ``key`` (the name a data mapping uses), ``label``,
    ``format`` and values in the units of the label (NaN where the table has
    no entry); ``difference`` is model - data, the simulated value where
    there is one, else the exact one."""

    key: str
    label: str
    format: str
    exact: float = math.nan
    simulated: float = math.nan
    se: float = math.nan
    median: float = math.nan
    sd: float = math.nan
    data: float = math.nan
    difference: float = math.nan


@dataclasses.dataclass
class MomentsTable:
    """The rows of a moments table, its title and the notes that say what
    the columns rest on."""

    rows: list
    title: str
    notes: list

    def to_frame(self):
        """The rows as a pandas DataFrame indexed by key."""
        import pandas as pd

        return pd.DataFrame([dataclasses.asdict(r) for r in self.rows]).set_index("key")


def moments_table(*records):
    """The moments table of any of the exact moments, the moments of paths,
    a :class:`SpreadDecomposition` and a mapping of data moments, in any
    order (None is skipped), as ``liquidityMomentsTable``.

    Data keys are the rows' keys in the units of the moments (fractions,
    basis points): the names of :class:`Moments`, ``cycle_<name>`` for the
    moments of samples, and the decomposition's parts.

    Returns
    -------
    MomentsTable

    Raises
    ------
    KeyError
        For a data key that no row has.
    """
    exact = simulated = decomposition = None
    data = {}
    for r in records:
        if r is None:
            continue
        if isinstance(r, Moments):
            if r.source == "paths":
                simulated = r
            else:
                exact = r
        elif isinstance(r, SpreadDecomposition):
            decomposition = r
        elif isinstance(r, Mapping):
            data = r
        else:
            raise TypeError(f"not moments, a decomposition or data: {r!r}")
    rows = []
    for name, label, scale, fmt in _POOLED:
        row = TableRow(name, label, fmt)
        if exact is not None:
            row.exact = scale * getattr(exact, name)
        if simulated is not None:
            row.simulated = scale * getattr(simulated, name)
            row.se = scale * simulated.se[name]
        rows.append(row)
    if simulated is not None:
        s = simulated.samples
        for name, label, scale, fmt in _CYCLE:
            rows.append(TableRow("cycle_" + name, label, fmt, simulated=scale * s.mean[name], se=scale * s.se[name],
                                 median=scale * s.median[name], sd=scale * s.sd[name]))
    if decomposition is not None:
        for name, label, scale, fmt in _PARTS:
            rows.append(TableRow(name, label, fmt, exact=scale * getattr(decomposition, name)))
    by_key = {r.key: r for r in rows}
    for key, value in data.items():
        if key not in _SCALES:
            raise KeyError(f"no row of the table has the key {key}")
        if key in by_key:
            by_key[key].data = _SCALES[key] * value
    for r in rows:
        model = r.exact if math.isnan(r.simulated) else r.simulated
        r.difference = model - r.data

    notes = []
    if exact is not None:
        notes.append("Exact: expectations under the stationary distribution.")
    if simulated is not None:
        notes.append(f"Simulated: {int(simulated.periods)} periods pooled, with jackknife standard errors across "
                     "paths.")
        s = simulated.samples
        if s.detrend == "hp":
            how = "HP filter, lambda %g" % s.hp_lambda
        elif s.detrend == "linear":
            how = "linear trends"
        else:
            how = "no detrending"
        notes.append(f"Samples: {s.samples} samples of {s.sample_length} periods of market access (the first "
                     f"{s.exclude_after_reentry} periods back in the market left out); {how}; the mean across samples "
                     "with its s.e., the median and sd.")
    if decomposition is not None:
        notes.append("Spread parts: prices with the policy held fixed (the model's own spread %.1f bp)."
                     % decomposition.model_bp)
    return MomentsTable(rows, "Moments of the model", notes)


def _table(records):
    if len(records) == 1 and isinstance(records[0], MomentsTable):
        return records[0]
    return moments_table(*records)


def _number(fmt, x):
    # As the toolbox writes what is no number.
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "Inf" if x > 0 else "-Inf"
    return fmt % x


def _cells(t):
    columns = [(name, head) for name, head in _COLUMNS if any(not math.isnan(getattr(r, name)) for r in t.rows)]
    header = ["Moment"] + [head for _, head in columns]
    cells = []
    for r in t.rows:
        line = [r.label]
        for name, _ in columns:
            value = getattr(r, name)
            if name == "median":
                blank = math.isnan(value) and math.isnan(r.sd)
                line.append("" if blank else f"{_number(r.format, value)} ({_number(r.format, r.sd)})")
            else:
                line.append("" if math.isnan(value) else _number(r.format, value))
        cells.append(line)
    return header, cells


def format_moments(*records):
    """The text of :func:`print_moments`."""
    t = _table(records)
    header, cells = _cells(t)
    widths = [2 + max(len(row[c]) for row in [header] + cells) for c in range(len(header))]

    def line(row):
        text = "".join(v.ljust(w) if c == 0 else v.rjust(w) for c, (v, w) in enumerate(zip(row, widths)))
        return "  " + text.rstrip()

    lines = [t.title, line(header)] + [line(r) for r in cells] + ["  " + n for n in t.notes]
    return "\n".join(lines) + "\n"


def print_moments(*records, file=None):
    """Print the moments as a paper's table, as ``printLiquidityMoments``.

    Parameters
    ----------
    *records
        A :class:`MomentsTable`, or what :func:`moments_table` takes: the
        exact moments, the moments of paths, a decomposition and a mapping
        of data moments, in any order.
    file : text stream, optional
        Where to print (default sys.stdout).

    The columns: Exact, Simulated with its standard error, Data and Model -
    Data, and with samples their median and sd; a column without any entry
    is left out. Shares, frequencies, debt to output and the liquidity
    discount are in percent.
    """
    (sys.stdout if file is None else file).write(format_moments(*records))


def _escaped(text):
    return re.sub(r"([%&_#$])", r"\\\1", text)


def export_moments(path, *records):
    """Write the moments table to ``path`` as ``exportLiquidityMoments``: a
    LaTeX tabular for ``.tex``, one line per row with the values as numbers
    for ``.csv``.

    Raises
    ------
    ValueError
        For another extension.
    """
    t = _table(records)
    path = str(path)
    if path.lower().endswith(".tex"):
        header, cells = _cells(t)
        lines = ["\\begin{tabular}{l" + "r" * (len(header) - 1) + "}", "\\toprule",
                 " & ".join(_escaped(h) for h in header) + " \\\\", "\\midrule"]
        lines += [" & ".join(_escaped(c) for c in row) + " \\\\" for row in cells]
        lines.append("\\bottomrule")
        lines += ["\\multicolumn{%d}{l}{\\footnotesize %s} \\\\" % (len(header), _escaped(n)) for n in t.notes]
        lines.append("\\end{tabular}")
    elif path.lower().endswith(".csv"):
        names = ("exact", "simulated", "se", "data", "difference", "median", "sd")
        lines = ["key,moment," + ",".join(names)]
        for r in t.rows:
            values = ["" if math.isnan(getattr(r, n)) else "%.10g" % getattr(r, n) for n in names]
            lines.append(f'{r.key},"{r.label}",' + ",".join(values))
    else:
        raise ValueError(f"the file must end in .tex or .csv: {path}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
