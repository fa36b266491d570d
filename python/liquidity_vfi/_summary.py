"""The economic summary of a solve, as ``summarizeLiquiditySolution`` prints
and returns it: the same lines, the same numbers."""

import io
import math
import sys
import warnings

import numpy as np

from ._analysis import EdgeMassWarning, moments_to
from ._solver import LiquidityVfiError, NotConvergedWarning

_ERRORS = ("qH_ND", "qL_ND", "qH_D", "qL_D", "defprob", "CVD", "CVND")


def _g(x):
    # MATLAB's %g of what is no number.
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "Inf" if x > 0 else "-Inf"
    return "%g" % x


def _f(fmt, x):
    if math.isnan(x):
        return "NaN"
    if math.isinf(x):
        return "Inf" if x > 0 else "-Inf"
    return fmt % x


def summarize(solution, params, info=None, file=None):
    """Print and return the summary of a solution, as ``summarizeLiquiditySolution``.

    Parameters
    ----------
    solution : Solution
    params : mapping
        The parameters of the solve.
    info : ConvergenceInfo, optional
        ``solution.info``: with it the stop reason, where the last iteration
        changed most and any cycle are printed too.
    file : text stream, optional
        Where to print (default sys.stdout).

    Returns
    -------
    dict
        The printed numbers, with the keys of the toolbox's structure
        (``iter``, ``errors``, ``err_Q``, ``err_V``, ``converged``,
        ``q_riskfree``, ``tfp_index`` (1-based), ``debt_at_defprob``,
        ``spread_bp``, ..., the stationary mass at the edges of the grids
        ``mass_debt_top``, ``mass_tfp_low``, ``mass_tfp_high`` with
        ``edge_mass_note`` (why they could not be found, else "") and
        ``debt_grid_binds``, more than 1% of the mass at the top debt
        point: the verdict on the debt grid, with a warning line for each
        edge above 1%).
    """
    out = sys.stdout if file is None else file
    nb, nmpr, ny = solution.grid_sizes
    b = np.arange(nb) * (params["bmax"] / (nb - 1))
    errors = {name: getattr(solution, "err_" + name) for name in _ERRORS}

    def largest(values):
        return math.nan if any(math.isnan(v) for v in values) else max(values)

    s = {"errors": errors, "iter": solution.iter}
    s["err_Q"] = largest([errors[n] for n in _ERRORS[:5]])
    s["err_V"] = largest([errors["CVD"], errors["CVND"]])
    s["converged"] = s["err_Q"] <= params["errtolQ"] and s["err_V"] <= params["errtolV"]
    if info is not None:
        s["stop_reason"] = info.stop_reason
        s["cycle_period"] = info.cycle["period"]
    M = params["debt_m"]
    payment = M + (1 - M) * params["debt_z"]
    s["q_riskfree"] = payment / (M + params["r"])
    s["tfp_label"] = ["low", "median", "high"]
    s["tfp_index"] = [1, math.ceil(ny / 2), ny]
    t0 = [k - 1 for k in s["tfp_index"]]
    s["y_level"] = [float(solution.grid_y_nd[k]) for k in t0]
    s["mpr_index"] = math.ceil(nmpr / 2)
    im = s["mpr_index"] - 1
    s["mpr_level"] = float(solution.grid_mpr[im])
    qH = solution.shaped("qH_ND")
    s["qH_ND_zero_debt"] = [float(qH[0, im, k]) for k in t0]
    s["defprob_levels"] = [0.01, 0.10, params["max_def_prob"]]
    dp = solution.shaped("defprob")
    s["debt_at_defprob"] = [[math.nan] * 3 for _ in range(3)]
    for t, k in enumerate(t0):
        for level, threshold in enumerate(s["defprob_levels"]):
            above = np.flatnonzero(dp[:, im, k] > threshold)
            if above.size:
                s["debt_at_defprob"][t][level] = float(b[above[0]])
    spread_at = sorted(set(int(x) for x in np.floor(np.linspace(1, nb, 5) + 0.5)))
    s["spread_debt"] = [float(b[i - 1]) for i in spread_at]
    with np.errstate(divide="ignore", invalid="ignore"):
        spreads = 1e4 * ((1 + payment / qH - M) ** 4 - (1 + params["r"]) ** 4)
    spreads = np.where(qH > 0, spreads, np.inf)
    s["spread_bp"] = [[float(spreads[i - 1, im, k]) for i in spread_at] for k in t0]
    choice = solution.idx_bchoice
    s["n_states"] = nb * nmpr * ny
    s["share_infeasible"] = float(np.mean(choice == -1))
    s["share_at_bmax"] = float(np.mean(choice == nb - 1))

    lines = [f"Solution summary: {ny} TFP x {nmpr} mpr x {nb} debt points = {s['n_states']} states"]
    verdict = "converged" if s["converged"] else "NOT converged"
    lines.append(f"Iterations: {s['iter']}, {verdict} (price errors {_g(s['err_Q'])} vs errtolQ "
                 f"{_g(params['errtolQ'])}, value errors {_g(s['err_V'])} vs errtolV {_g(params['errtolV'])})")
    lines.append("Final errors:" + "".join(f" {n} {_g(errors[n])}" for n in _ERRORS))
    if info is not None:
        if info.stop_reason == "maxiters":
            reason = f"the iteration limit (maxiters = {int(params['maxiters'])})"
        else:
            reason = info.stop_reason
        c = info.largest_change[info.farthest]
        lines.append(f"Stopped: {reason} after {info.iterations} iterations in {info.seconds:.1f} s; farthest from "
                     f"its tolerance: {info.farthest}, largest change {_g(c['change'])} at debt {_g(c['debt'])} "
                     f"(mpr point {c['mpr_index']}, TFP point {c['tfp_index']}), {c['above_tolerance']} states "
                     "above the tolerance")
        if info.cycle["found"]:
            lines.append(f"The errors repeat with period {info.cycle['period']} over the last "
                         f"{info.cycle['window']} iterations: more iterations will not help")
    lines.append(f"Profiles at mpr point {s['mpr_index']} of {nmpr} (mpr = {_g(s['mpr_level'])}) and TFP points "
                 f"low/median/high (output {' '.join('%.4g' % y for y in s['y_level'])})")
    lines.append("Risk-free price (M+(1-M)z)/(M+r): %.6f" % s["q_riskfree"])
    lines.append("qH_ND at zero debt:" + "".join(
        f" {label} {_f('%.6f', q)} ({_f('%.4f', q / s['q_riskfree'])} of risk-free)"
        for label, q in zip(s["tfp_label"], s["qH_ND_zero_debt"])))
    lines.append("Debt where the next-period default probability first exceeds:")
    levels = s["defprob_levels"]
    lines.append("  %-8s%18s%18s%18s" % ("TFP", "%s%%" % _g(100 * levels[0]), "%s%%" % _g(100 * levels[1]),
                                         "%s%% (cap)" % _g(100 * levels[2])))
    for label, row in zip(s["tfp_label"], s["debt_at_defprob"]):
        lines.append("  %-8s" % label + "".join("%18s" % "none on the grid" if math.isnan(v) else "%18.4f" % v
                                                for v in row))
    lines.append("Annualised spread of qH_ND over the risk-free rate (basis points) at debt:")
    lines.append("  %-8s%s" % ("TFP", "".join("%12.4f" % d for d in s["spread_debt"])))
    for label, row in zip(s["tfp_label"], s["spread_bp"]):
        lines.append("  %-8s%s" % (label, "".join("%12s" % _f("%.1f", v) for v in row)))
    n = s["n_states"]
    lines.append("States with no feasible debt choice: %.2f%% (%d of %d)"
                 % (100 * s["share_infeasible"], round(s["share_infeasible"] * n), n))
    lines.append("States choosing the top of the debt grid: %.2f%% (%d of %d)"
                 % (100 * s["share_at_bmax"], round(s["share_at_bmax"] * n), n))
    lines += _edge_masses(s, solution, params)
    out.write("\n".join(lines) + "\n")
    return s


def _edge_masses(s, solution, params):
    """The stationary mass at the edges of the grids into `s`, and its lines.

    The masses and their warning's text come from the exact moments, their
    console lines held back; the verdict on the debt grid rests on the mass,
    not on the states choosing bmax.
    """
    s.update(mass_debt_top=math.nan, mass_tfp_low=math.nan, mass_tfp_high=math.nan, edge_mass_note="")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("ignore", NotConvergedWarning)
        warnings.simplefilter("always", EdgeMassWarning)
        try:
            m = moments_to(io.StringIO(), params, solution)
            s.update(mass_debt_top=m.mass_debt_top, mass_tfp_low=m.mass_tfp_low, mass_tfp_high=m.mass_tfp_high)
        except LiquidityVfiError as e:
            s["edge_mass_note"] = f"{e.identifier}: {e.message}"
    s["debt_grid_binds"] = s["mass_debt_top"] > 0.01
    if s["edge_mass_note"]:
        return [f"Stationary mass at the grid edges: not available ({s['edge_mass_note']})"]
    lines = ["Stationary mass at the top debt point: %.2f%%; at the lowest and highest TFP point: %.2f%%, %.2f%%"
             % (100 * s["mass_debt_top"], 100 * s["mass_tfp_low"], 100 * s["mass_tfp_high"])]
    lines += [f"warning: {w.message}" for w in caught if isinstance(w.message, EdgeMassWarning)]
    return lines
