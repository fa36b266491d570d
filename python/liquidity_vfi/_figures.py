"""The toolbox's figures in matplotlib, with the same content: the solution,
the convergence record, a simulated path, the default map, the event study
and the spread decomposition. Each function draws on a new
``matplotlib.figure.Figure`` (no pyplot state), saves it as a PNG when given a
file, and returns it. The foot of every figure names the calibration: the
keys of the parameters that differ from the baseline."""

import math

import matplotlib
import numpy as np
from matplotlib.figure import Figure

from ._baseline import baseline_parameters

_BLUE, _GREEN, _RED = (0.00, 0.35, 0.80), (0.10, 0.60, 0.20), (0.85, 0.20, 0.10)
_GREY = (0.45, 0.45, 0.45)
_REFERENCE = (0.4, 0.4, 0.4)
_CAP_BP = 3000


def calibration_caption(params):
    """One line naming the calibration: the keys of the baseline whose values
    ``params`` changes, in the baseline's order ("Calibration: the baseline"
    when none), cut after about 190 characters with the number of keys left."""
    changed = []
    for key, base in baseline_parameters().items():
        if key not in params:
            continue
        value = np.atleast_1d(np.asarray(params[key], dtype=np.float64))
        if value.shape == np.atleast_1d(base).shape and np.array_equal(value, np.atleast_1d(base)):
            continue
        text = "%g" % value[0] if value.size == 1 else "[" + " ".join("%g" % v for v in value) + "]"
        changed.append(f"{key} = {text}")
    if not changed:
        return "Calibration: the baseline"
    text = "Calibration: the baseline with"
    for k, item in enumerate(changed):
        rest = len(changed) - k - 1
        if k > 0 and len(text) + len(item) > 190 - 20 * (rest > 0):
            return f"{text} and {rest + 1} more keys"
        text += ("," if k > 0 else "") + " " + item
    return text


def _figure(width_px, height_px):
    return Figure(figsize=(width_px / 100, height_px / 100), dpi=100)


def _finish(fig, params, file, font_size=10):
    fig.text(0.02, 0.012, calibration_caption(params), fontsize=font_size - 1, color=(0.25, 0.25, 0.25))
    if file is not None:
        fig.savefig(file, dpi=100)
    return fig


def _spread(q, params):
    # The annualised spread of a price, +inf where it is not positive.
    M, z, r = params["debt_m"], params["debt_z"], params["r"]
    q = np.asarray(q, dtype=np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        s = 1e4 * ((1 + (M + (1 - M) * z) / q - M) ** 4 - (1 + r) ** 4)
    return np.where(q > 0, s, np.inf)


def _finite(v):
    v = np.array(v, dtype=np.float64)
    v[~np.isfinite(v)] = np.nan
    return v


def _spread_limits(values):
    # The toolbox's axis of spreads: capped at 3000 bp when lower spreads lie
    # below it; None when no spread is finite.
    finite = np.concatenate([v[np.isfinite(v)] for v in values])
    if finite.size == 0:
        return None, False
    low, high = min(0.0, finite.min()), finite.max()
    capped = high > _CAP_BP and finite.min() < _CAP_BP
    return (low, _CAP_BP if capped else max(low + 100, 1.05 * high)), capped


def _grid_b(params):
    nb = int(params["gridsize_b"])
    return np.arange(nb) * (params["bmax"] / (nb - 1))


def plot_solution(solution, params, file=None):
    """Six panels of a solution, as ``plotLiquiditySolution``: at the middle
    mpr point ``ceil(nmpr / 2)`` and the low, median and high TFP points
    (blue, green, red; solid high-valuation, dashed low-valuation holders),
    (a) good-standing prices with the risk-free price, (b) their spreads,
    (c) next-period default probabilities with the cap on new borrowing,
    (d) the debt policy at the mean shock, (e) prices in default, (f) the
    liquidity discount. The title gives the solver's verdict.

    Returns
    -------
    matplotlib.figure.Figure
    """
    nb, nmpr, ny = solution.grid_sizes
    b = _grid_b(params)
    im = math.ceil(nmpr / 2) - 1
    tfp = [0, math.ceil(ny / 2) - 1, ny - 1]
    colours = (_BLUE, _GREEN, _RED)
    names = ("low", "median", "high")
    y = solution.grid_y_nd
    qH, qL = solution.shaped("qH_ND"), solution.shaped("qL_ND")
    M = params["debt_m"]
    q_free = (M + (1 - M) * params["debt_z"]) / (M + params["r"])
    fig = _figure(1400, 900)
    grid = fig.add_gridspec(2, 3, left=0.06, right=0.98, bottom=0.1, top=0.8, hspace=0.38, wspace=0.28)
    axes = [fig.add_subplot(grid[k // 3, k % 3]) for k in range(6)]
    x_next = "next-period debt b' (face value)"

    ax = axes[0]
    for t, c in zip(tfp, colours):
        ax.plot(b, qH[:, im, t], "-", color=c, lw=2)
        ax.plot(b, qL[:, im, t], "--", color=c, lw=1.5)
    ax.axhline(q_free, ls=":", color=_REFERENCE, lw=1.5, label="risk-free price %.3f" % q_free)
    ax.legend(loc="best", fontsize=9)
    ax.set(xlabel=x_next, ylabel="price per unit of face value", title="(a) Bond price in good standing")

    ax = axes[1]
    curves = []
    for t, c in zip(tfp, colours):
        sH, sL = _finite(_spread(qH[:, im, t], params)), _finite(_spread(qL[:, im, t], params))
        ax.plot(b, sH, "-", color=c, lw=2)
        ax.plot(b, sL, "--", color=c, lw=1.5)
        curves += [sH, sL]
    limits, capped = _spread_limits(curves)
    if limits is None:
        ax.set_ylim(0, 100)
        ax.text(0.5, 0.5, "no finite spread: every price here is 0", ha="center", transform=ax.transAxes)
        ax.set_title("(b) Spread over the risk-free rate")
    else:
        ax.set_ylim(*limits)
        ax.set_title("(b) Spread over the risk-free rate" + (" (axis capped at %d bp)" % _CAP_BP if capped else ""))
    ax.set(xlabel=x_next, ylabel="annualised spread (basis points)")

    ax = axes[2]
    dp = solution.shaped("defprob")
    for t, c in zip(tfp, colours):
        ax.plot(b, 100 * dp[:, im, t], "-", color=c, lw=2)
    ax.axhline(100 * params["max_def_prob"], ls=":", color=_REFERENCE, lw=1.5,
               label="cap on new borrowing %g%%" % (100 * params["max_def_prob"]))
    ax.set_ylim(0, 100)
    ax.legend(loc="best", fontsize=9)
    ax.set(xlabel=x_next, ylabel="next-period default probability (%)", title="(c) Default probability next period")

    ax = axes[3]
    choice = solution.shaped("idx_bchoice")
    for t, c in zip(tfp, colours):
        k = choice[:, im, t]
        ax.plot(b, np.where(k >= 0, b[np.maximum(k, 0).astype(int)], np.nan), "-", color=c, lw=2)
    ax.plot(b[[0, -1]], b[[0, -1]], ":", color=_REFERENCE, lw=1.5, label="45-degree line")
    ax.plot(b[[0, -1]], (1 - M) * b[[0, -1]], "-.", color=(0.55, 0.55, 0.55), lw=1, label="(1-M) b: no new issue")
    ax.set_ylim(b[0], b[-1])
    ax.legend(loc="best", fontsize=9)
    ax.set(xlabel="current debt b (face value)", ylabel="chosen debt b' (face value)",
           title="(d) Debt policy at the mean m shock")

    ax = axes[4]
    for t, c in zip(tfp, colours):
        ax.plot(b, solution.shaped("qH_D")[:, im, t], "-", color=c, lw=2)
        ax.plot(b, solution.shaped("qL_D")[:, im, t], "--", color=c, lw=1.5)
    ax.set(xlabel="debt in default b (face value)", ylabel="price per unit of face value",
           title="(e) Bond price in default")

    ax = axes[5]
    for t, c in zip(tfp, colours):
        h = qH[:, im, t]
        with np.errstate(divide="ignore", invalid="ignore"):
            discount = np.where(h > 0, 1 - qL[:, im, t] / h, np.nan)
        ax.plot(b, 100 * discount, "-", color=c, lw=2)
    ax.set(xlabel=x_next, ylabel="liquidity discount 1 - $q^L/q^H$ (%)", title="(f) Liquidity discount in good standing")
    for ax in axes:
        ax.set_xlim(b[0], b[-1])
        ax.grid(True, alpha=0.4)

    handles = [ax.plot([], [], "-", color=c, lw=2)[0] for c in colours]
    handles += [ax.plot([], [], "-", color=_GREY, lw=2)[0], ax.plot([], [], "--", color=_GREY, lw=1.5)[0]]
    labels = [f"{n} TFP (y = {y[t]:.3f})" for n, t in zip(names, tfp)]
    labels += ["high-valuation holders ($q^H$)", "low-valuation holders ($q^L$)"]
    fig.legend(handles, labels, loc="upper center", ncol=3, bbox_to_anchor=(0.55, 0.935), fontsize=11)
    fig.text(0.04, 0.9, f"mpr point {im + 1} of {nmpr}\n(mpr = {solution.grid_mpr[im]:g})", fontsize=11)
    if solution.converged:
        status, colour = f"Converged in {solution.iter} iterations", (0, 0.45, 0)
    else:
        err_q = max(solution.err_qH_ND, solution.err_qL_ND, solution.err_qH_D, solution.err_qL_D, solution.err_defprob)
        err_v = max(solution.err_CVD, solution.err_CVND)
        status = (f"NOT CONVERGED after {solution.iter} iterations: errors {err_q:.2g} (prices, errtolQ "
                  f"{params['errtolQ']:g}) and {err_v:.2g} (values, errtolV {params['errtolV']:g})")
        colour = (0.8, 0, 0)
    fig.suptitle(status, color=colour, fontsize=13, fontweight="bold", y=0.985)
    return _finish(fig, params, file)


def plot_convergence(info, params, file=None):
    """The error history of a solve on a log scale, as
    ``plotLiquidityConvergence``: the seven errors per iteration, the
    tolerances and the start of each damping regime; the title gives the
    verdict and any cycle.

    Returns
    -------
    matplotlib.figure.Figure
    """
    names = ("qH_ND", "qL_ND", "qH_D", "qL_D", "defprob", "CVD", "CVND")
    styles = ("-", "--", "-", "--", "-", "-", "--")
    colours = (_BLUE, _BLUE, (0.45, 0.25, 0.70), (0.45, 0.25, 0.70), _RED, (0.10, 0.55, 0.20), (0.10, 0.55, 0.20))
    errors = np.array(info.error_history, dtype=np.float64)
    errors[errors <= 0] = np.nan
    passes = np.arange(1, errors.shape[0] + 1)
    fig = _figure(1100, 600)
    ax = fig.add_axes((0.08, 0.12, 0.68, 0.8))
    for k in range(7):
        ax.semilogy(passes, errors[:, k], styles[k], color=colours[k], lw=1.5, label=names[k])
    tq, tv = params["errtolQ"], params["errtolV"]
    if tq > 0:
        ax.axhline(tq, ls=":", color=(0.3, 0.3, 0.3), lw=1.5,
                   label=f"errtolQ = errtolV = {tq:g}" if tv == tq else f"errtolQ = {tq:g}")
    if tv > 0 and tv != tq:
        ax.axhline(tv, ls=":", color=(0.1, 0.55, 0.2), lw=1.5, label=f"errtolV = {tv:g}")
    for start in np.atleast_1d(params["UpdateRegimeIter"]) + 1:
        if 1 < start <= passes[-1]:
            ax.axvline(start, ls="--", color=(0.5, 0.5, 0.5), lw=1)
    ax.set_xlim(0, max(passes[-1], 2))
    ax.set(xlabel="iteration", ylabel="largest absolute change")
    ax.grid(True, alpha=0.4)
    ax.legend(loc="center left", bbox_to_anchor=(1.02, 0.5), fontsize=9)
    if info.converged:
        verdict, colour = f"Converged in {info.iterations} iterations ({info.seconds:.1f} s)", (0, 0.45, 0)
    else:
        verdict = (f"NOT CONVERGED: {info.iterations} iterations, the limit; {info.farthest} farthest from its "
                   "tolerance")
        colour = (0.8, 0, 0)
    if info.cycle["found"]:
        verdict += f"; errors repeat with period {info.cycle['period']}"
    ax.set_title(verdict, color=colour, fontweight="bold")
    return _finish(fig, params, file, 9)


def _shade_spells(ax, spell):
    edges = np.diff(np.concatenate([[0], spell.astype(int), [0]]))
    for start, stop in zip(np.flatnonzero(edges == 1), np.flatnonzero(edges == -1) - 1):
        ax.axvspan(start + 0.5, stop + 1.5, color=(0.85, 0.85, 0.85), lw=0)


def plot_path(paths, params, path=1, file=None):
    """One simulated path (1-based column ``path``), as ``plotLiquidityPath``:
    (a) output, (b) debt over four times output, (c) the spread of the chosen
    issue, with every period in default shaded grey.

    Returns
    -------
    matplotlib.figure.Figure
    """
    count = paths.in_default.shape[1]
    if not (isinstance(path, (int, np.integer)) and 1 <= path <= count):
        raise ValueError(f"path must be a column of the paths, 1 to {count}")
    j = path - 1
    t = np.arange(1, paths.in_default.shape[0] + 1)
    y = paths.output[:, j]
    series = ((y, "output", "(a) Output"),
              (100 * paths.debt[:, j] / (4 * y), "debt / annual output (%)", "(b) Debt to annual output"),
              (_finite(paths.spread_bp[:, j]), "annualised spread (bp)", "(c) Spread of the chosen issue"))
    fig = _figure(1200, 900)
    axes = fig.subplots(3, 1, gridspec_kw=dict(left=0.1, right=0.97, bottom=0.1, top=0.95, hspace=0.35))
    for ax, (v, label, heading) in zip(axes, series):
        _shade_spells(ax, paths.in_default[:, j])
        ax.plot(t, v, "-", color=_BLUE, lw=1.5)
        ax.set_xlim(t[0] - 0.5, t[-1] + 0.5)
        ax.set(ylabel=label, title=heading)
        ax.grid(True, alpha=0.4)
    axes[-1].set_xlabel(f"period (path {path}; grey: in default)")
    return _finish(fig, params, file)


def plot_default_map(params, solution, impr=None, file=None):
    """Heat maps of the default probability, as ``plotLiquidityDefaultMap``:
    (a) this period (the exact policy) against the current debt over four
    times output and log TFP, (b) next period (``defprob``) against the
    chosen debt; at mpr point ``impr`` (1-based; default ``ceil(nmpr / 2)``).
    The plane beyond the debt grid is grey, apart from the white of a zero
    probability.

    Returns
    -------
    matplotlib.figure.Figure
    """
    from ._analysis import policy

    nb, nmpr, ny = solution.grid_sizes
    impr = math.ceil(nmpr / 2) if impr is None else impr
    if not (isinstance(impr, (int, np.integer)) and 1 <= impr <= nmpr):
        raise ValueError(f"impr must be an mpr point from 1 to {nmpr}")
    k = impr - 1
    pol = policy(params, solution)
    b = _grid_b(params)
    y = solution.grid_y_nd
    debt_output = 100 * b[:, None] / (4 * y[None, :])
    log_tfp = np.broadcast_to(np.log(y)[None, :], debt_output.shape)
    maps = ((pol.defprob_now[:, k, :], "current debt / annual output (%)", "(a) Default probability this period"),
            (solution.shaped("defprob")[:, k, :], "chosen debt / annual output (%)",
             "(b) Default probability next period"))
    fig = _figure(1400, 650)
    axes = fig.subplots(1, 2, gridspec_kw=dict(left=0.06, right=0.97, bottom=0.17, top=0.92, wspace=0.25))
    cmap = matplotlib.colormaps["hot_r"]
    for ax, (values, xlabel, heading) in zip(axes, maps):
        ax.set_facecolor((0.72, 0.72, 0.72))
        image = ax.pcolormesh(debt_output, log_tfp, 100 * values, shading="gouraud", cmap=cmap, vmin=0, vmax=100)
        ax.set_xlim(0, debt_output.max())
        ax.set_ylim(np.log(y[0]), np.log(y[-1]))
        ax.set(xlabel=xlabel + "; grey: beyond the debt grid", ylabel="log TFP",
               title=f"{heading} (mpr point {impr} of {nmpr}, mpr = {solution.grid_mpr[k]:g})")
        fig.colorbar(image, ax=ax, label="probability (%)")
    return _finish(fig, params, file)


def _band(ax, x, lo, hi, colour):
    ok = np.isfinite(lo) & np.isfinite(hi)
    ax.fill_between(x, np.where(ok, lo, np.nan), np.where(ok, hi, np.nan), color=colour, lw=0)


def plot_event_study(ev, params, file=None):
    """The event study of ``event_study``, as ``plotLiquidityEventStudy``:
    (a) spread, (b) output, (c) debt to annual output, (d) consumption, (e)
    the trade balance, each the mean (line) and median (dashed) across the
    events within the 25-75 % (dark) and 5-95 % (light) bands; (f) the number
    of events with a value at each offset.

    Returns
    -------
    matplotlib.figure.Figure
    """
    series = (("spread_bp", 1, "spread (bp)", "(a) Spread of the chosen issue"),
              ("output", 1, "output", "(b) Output"),
              ("debt_output", 100, "debt / annual output (%)", "(c) Debt to annual output"),
              ("consumption", 1, "consumption", "(d) Consumption"),
              ("trade_balance", 100, "trade balance / output (%)", "(e) Trade balance"))
    x = np.ravel(ev.offset)
    fig = _figure(1400, 850)
    axes = fig.subplots(2, 3, gridspec_kw=dict(left=0.06, right=0.98, bottom=0.11, top=0.88, hspace=0.35,
                                               wspace=0.28)).ravel()
    for ax, (name, scale, label, heading) in zip(axes, series):
        s = getattr(ev, name)
        q = scale * np.asarray(s.quantiles)
        _band(ax, x, q[:, 0], q[:, 4], (0.82, 0.88, 0.97))
        _band(ax, x, q[:, 1], q[:, 3], (0.58, 0.70, 0.92))
        ax.plot(x, scale * np.ravel(s.mean), "-", color=_BLUE, lw=2)
        ax.plot(x, q[:, 2], "--", color=_BLUE, lw=1)
        ax.axvline(0, ls=":", color=(0.3, 0.3, 0.3), lw=1.2)
        ax.set(ylabel=label, title=heading)
    ax = axes[5]
    ax.plot(x, np.ravel(ev.output.count), "-", color=_BLUE, lw=2, label="every series but the spread")
    ax.plot(x, np.ravel(ev.spread_bp.count), "--", color=_RED, lw=1.5, label="the spread")
    ax.set_ylim(0, max(1.0, 1.05 * float(np.max(ev.output.count))))
    ax.legend(loc="lower center", fontsize=9)
    ax.set(ylabel="events with a value", title="(f) Events at each offset")
    for ax in axes:
        ax.set_xlim(x[0], max(x[-1], x[0] + 1))
        ax.set_xlabel("periods from the default")
        ax.grid(True, alpha=0.4)
    fig.suptitle(f"{ev.events} defaults: mean (line), median (dashed), 25-75% band (dark), 5-95% band (light)",
                 fontsize=12, fontweight="bold")
    return _finish(fig, params, file)


def plot_spread_decomposition(d, params, file=None):
    """The decomposition of ``spread_decomposition``, as
    ``plotLiquiditySpreadDecomposition``: (a) the mean spread at the issued
    debt as the sum of default risk, risk premium and illiquidity; (b) the
    spreads of the three pricings against next-period debt at the middle mpr
    point and the median TFP point.

    Returns
    -------
    matplotlib.figure.Figure
    """
    colours = (_BLUE, _GREEN, _RED)
    parts = (d.default_bp, d.risk_premium_bp, d.liquidity_bp)
    fig = _figure(1400, 600)
    axes = fig.subplots(1, 2, gridspec_kw=dict(left=0.07, right=0.97, bottom=0.15, top=0.9, wspace=0.25))
    ax = axes[0]
    base = 0.0
    for value, colour, name in zip(parts, colours, ("default risk", "risk premium", "illiquidity")):
        ax.bar([1.0], [value], bottom=[base], width=0.8, color=colour)
        ax.text(1.5, base + value / 2, f"{name} {value:.1f} bp", va="center", fontsize=11)
        base += value
    top = np.cumsum(parts)
    ax.set_xlim(0, 3)
    ax.set_ylim(min(0.0, top.min()), max(1.0, 1.1 * top.max()))
    ax.set_xticks([])
    ax.grid(True, alpha=0.4)
    ax.set(ylabel="mean spread at the issued debt (bp)",
           title=f"(a) Mean spread {d.total_bp:.1f} bp (the model's own: {d.model_bp:.1f} bp)")
    ax = axes[1]
    nb, nmpr, ny = np.shape(d.qH["full"])
    b = _grid_b(params)
    im, iy = math.ceil(nmpr / 2) - 1, math.ceil(ny / 2) - 1
    st = d.state
    curves = ((st["default_bp"][:, im, iy], "physical, no frictions: default risk"),
              (st["default_bp"][:, im, iy] + st["risk_premium_bp"][:, im, iy],
               "risk-neutral, no frictions: + risk premium"),
              (st["total_bp"][:, im, iy], "full model: + illiquidity"))
    values = [_finite(v) for v, _ in curves]
    for v, (_, label), colour in zip(values, curves, colours):
        ax.plot(b, v, "-", color=colour, lw=2, label=label)
    limits, _ = _spread_limits(values)
    ax.set_ylim(*(limits or (0, 100)))
    ax.set_xlim(b[0], b[-1])
    ax.grid(True, alpha=0.4)
    ax.legend(loc="upper left", fontsize=10)
    ax.set(xlabel="next-period debt b' (face value)", ylabel="annualised spread (bp)",
           title=f"(b) Spreads at mpr point {im + 1} of {nmpr} and TFP point {iy + 1} of {ny}")
    return _finish(fig, params, file, 11)
