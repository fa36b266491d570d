"""The statistics a paper reports, from Python against Octave and a well-kept
library: the detrending against statsmodels' HP filter, the moments of
samples, the event study, the spread decomposition, the moments table, its
exports and the summary equal to the modules' and the toolbox's to the bit
and the character, every figure drawn with matplotlib, and the command
line's simulate and moments."""

import io
import json
import subprocess
import sys

import numpy as np
import pytest
import scipy.io
from statsmodels.tsa.filters.hp_filter import hpfilter

import liquidity_vfi as lv
from conftest import octave_small, run_octave, small

SERIES = {
    "random_walk": np.cumsum(np.random.default_rng(3).normal(0.004, 0.02, 120)),
    "cycle_on_a_trend": 0.3 + 0.002 * np.arange(200) + 0.02 * np.sin(0.4 * np.arange(200)),
    "short": np.array([0.1, -0.2, 0.05, 0.3, 0.0]),
}


@pytest.mark.parametrize("name", SERIES)
@pytest.mark.parametrize("lamb", [1600.0, 100.0, 129600.0])
def test_the_hp_cycle_is_statsmodels_hpfilter(name, lamb):
    x = SERIES[name]
    cycle, _ = hpfilter(x, lamb=lamb)
    np.testing.assert_allclose(lv.detrend(x, "hp", lamb), cycle, rtol=0, atol=1e-10 * (1 + lamb / 1600))


def test_a_line_is_its_own_trend_and_none_leaves_the_series():
    line = -1.5 + 0.013 * np.arange(120)
    for method in ("hp", "linear"):
        np.testing.assert_allclose(lv.detrend(line, method), 0, atol=1e-10)
    x = SERIES["random_walk"]
    assert np.array_equal(lv.detrend(x, "none"), x)
    with pytest.raises(ValueError):
        lv.detrend(x, "bandpass")


OPTIONS = dict(sample_length=40, detrend="linear", exclude_after_reentry=4)
DATA = {"spread_mean_bp": 815, "cycle_corr_tb_y": -0.6, "liquidity_bp": 20}


@pytest.fixture(scope="module")
def octave_statistics(tmp_path_factory):
    """Octave's solution of small(), its paths and what the toolbox makes of them, read from .mat and text files."""
    folder = tmp_path_factory.mktemp("statistics")
    run_octave(
        octave_small()
        + """
        [out, info] = runLiquidityVfi(p, 0, 0, struct());
        sim = simulateLiquidityModel(p, out, struct('periods', 300, 'paths', 60, 'seed', 8));
        exact = liquidityMoments(p, out);
        mc = liquidityMoments(p, out, sim, struct('sample_length', 40, 'detrend', 'linear', 'exclude_after_reentry', 4));
        ev = liquidityEventStudy(p, out, sim, 6);
        d = liquiditySpreadDecomposition(p, out);
        data = struct('spread_mean_bp', 815, 'cycle_corr_tb_y', -0.6, 'liquidity_bp', 20);
        table = printLiquidityMoments(exact, mc, data, d);
        exportLiquidityMoments('table.tex', exact, mc, data, d);
        exportLiquidityMoments('table.csv', exact, mc, data, d);
        summary = evalc('summarizeLiquiditySolution(out, p, info);');
        save('-v7', 'out.mat', '-struct', 'out');
        save('-v7', 'sim.mat', '-struct', 'sim');
        save('-v7', 'stats.mat', 'mc', 'ev', 'd', 'table', 'summary');
        """,
        cwd=folder,
    )
    return folder, lv.load_solution(folder / "out.mat"), scipy.io.loadmat(folder / "sim.mat")


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes(order="F") == b.tobytes(order="F")


def test_samples_events_and_decomposition_equal_the_modules_to_the_bit(octave_statistics):
    folder, solution, sim = octave_statistics
    theirs = scipy.io.loadmat(folder / "stats.mat", squeeze_me=True, struct_as_record=False)
    paths = lv.simulate(small(), solution, periods=300, paths=60, seed=8)
    for name in lv.Paths.__dataclass_fields__:
        assert same_bits(getattr(paths, name), sim[name]), name

    mc = lv.moments(small(), solution, paths, **OPTIONS)
    s = theirs["mc"].samples
    assert (mc.samples.sample_length, mc.samples.detrend, mc.samples.exclude_after_reentry) == (40, "linear", 4)
    assert mc.samples.samples == s.samples > 10
    for statistic in ("count", "mean", "median", "sd", "se"):
        for name, value in getattr(mc.samples, statistic).items():
            assert same_bits(value, getattr(getattr(s, statistic), name)), (statistic, name)

    ev = lv.event_study(small(), solution, paths, 6)
    assert ev.events == theirs["ev"].events > 0 and same_bits(np.ravel(ev.offset), theirs["ev"].offset)
    for name in ("spread_bp", "output", "debt_output", "consumption", "trade_balance"):
        for field in ("mean", "quantiles", "count"):
            ours = np.asarray(getattr(getattr(ev, name), field))
            assert same_bits(ours.reshape(np.shape(getattr(getattr(theirs["ev"], name), field))),
                             getattr(getattr(theirs["ev"], name), field)), (name, field)

    d = lv.spread_decomposition(small(), solution)
    for name in ("default_bp", "risk_premium_bp", "liquidity_bp", "total_bp", "model_bp"):
        assert same_bits(getattr(d, name), getattr(theirs["d"], name)), name
    for name, value in d.state.items():
        assert same_bits(value, getattr(theirs["d"].state, name)), name
    for name, value in d.qH.items():
        assert same_bits(value, getattr(theirs["d"].qH, name)), name


def test_the_table_its_exports_and_the_summary_are_the_toolboxs(octave_statistics, tmp_path):
    folder, solution, _ = octave_statistics
    theirs = scipy.io.loadmat(folder / "stats.mat", squeeze_me=True, struct_as_record=False)
    paths = lv.simulate(small(), solution, periods=300, paths=60, seed=8)
    records = (lv.moments(small(), solution), lv.moments(small(), solution, paths, **OPTIONS), DATA,
               lv.spread_decomposition(small(), solution))
    printed = io.StringIO()
    lv.print_moments(*records, file=printed)
    assert printed.getvalue() == theirs["table"]
    for suffix in ("tex", "csv"):
        lv.export_moments(tmp_path / f"table.{suffix}", *records)
        assert (tmp_path / f"table.{suffix}").read_text() == (folder / f"table.{suffix}").read_text(), suffix
    table = lv.moments_table(*records)
    row = {r.key: r for r in table.rows}
    assert row["spread_mean_bp"].data == 815 and row["liquidity_bp"].difference == pytest.approx(
        records[3].liquidity_bp - 20)
    assert list(table.to_frame().columns) == ["label", "format", "exact", "simulated", "se", "median", "sd", "data",
                                              "difference"]
    with pytest.raises(KeyError, match="no row of the table has the key spread"):
        lv.moments_table(records[0], {"spread": 1})
    with pytest.raises(ValueError):
        lv.export_moments(tmp_path / "table.txt", *records)

    summary = io.StringIO()
    s = lv.summarize(solution, small(), solution_info(), file=summary)
    # The seconds of the solve are its own; the rest is the toolbox's text.
    ours = summary.getvalue().splitlines()
    toolbox = theirs["summary"].splitlines()
    assert [line for line in ours if not line.startswith("Stopped:")] == [
        line for line in toolbox if not line.startswith("Stopped:")]
    assert s["converged"] and s["tfp_index"] == [1, 3, 5]


def solution_info():
    return lv.solve(small(), threads=2).info


@pytest.fixture(scope="module")
def drawn():
    p = small()
    out = lv.solve(p, threads=2)
    paths = lv.simulate(p, out, periods=120, paths=20, seed=2)
    return p, out, paths


# (name, draw, width and height in pixels, panels)
FIGURES = [
    ("solution", lambda p, out, paths, f: lv.plot_solution(out, p, f), 1400, 900, 6),
    ("convergence", lambda p, out, paths, f: lv.plot_convergence(out.info, p, f), 1100, 600, 1),
    ("path", lambda p, out, paths, f: lv.plot_path(paths, p, 2, f), 1200, 900, 3),
    ("default_map", lambda p, out, paths, f: lv.plot_default_map(p, out, None, f), 1400, 650, 2),
    ("event_study", lambda p, out, paths, f: lv.plot_event_study(lv.event_study(p, out, paths, 5), p, f), 1400, 850,
     6),
    ("decomposition", lambda p, out, paths, f: lv.plot_spread_decomposition(lv.spread_decomposition(p, out), p, f),
     1400, 600, 2),
]


@pytest.mark.parametrize("name, draw, width, height, panels", FIGURES, ids=[f[0] for f in FIGURES])
def test_every_figure_draws_its_panels_and_names_its_calibration(drawn, tmp_path, name, draw, width, height, panels):
    p, out, paths = drawn
    file = tmp_path / f"{name}.png"
    fig = draw(p, out, paths, file)
    header = file.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n"
    assert (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")) == (width, height)
    axes = [ax for ax in fig.axes if ax.get_label() != "<colorbar>"]
    assert len(axes) == panels
    assert all(ax.get_title() and ax.get_ylabel() for ax in axes)
    assert [t.get_text() for t in fig.texts if t.get_text().startswith("Calibration:")] == [
        "Calibration: the baseline with gridsize_tfp = 5, gridsize_mpr = 2, gridsize_b = 12"]


def test_the_solution_figure_keeps_its_colours_apart_and_says_when_no_spread_is_finite(drawn):
    p, out, _ = drawn
    fig = lv.plot_solution(out, p)
    legend = fig.legends[0]
    colours = [tuple(h.get_color()) if isinstance(h.get_color(), tuple) else h.get_color()
               for h in legend.legend_handles]
    assert len(set(map(str, colours))) == 4  # three TFP points and the holders' grey, used twice
    zero = lv.Solution(**{**out.fields(), "qH_ND": np.zeros_like(out.qH_ND), "qL_ND": np.zeros_like(out.qL_ND)})
    panel = lv.plot_solution(zero, p).axes[1]
    assert any("no finite spread" in t.get_text() for t in panel.texts)
    with pytest.raises(ValueError, match="path must be a column"):
        lv.plot_path(drawn[2], p, 21)


def run_cli(*args, cwd):
    return subprocess.run([sys.executable, "-m", "liquidity_vfi", *args], cwd=cwd, capture_output=True, text=True,
                          timeout=300)


def test_the_command_line_simulates_a_saved_solution_and_prints_its_moments(drawn, tmp_path):
    p, out, _ = drawn
    (tmp_path / "params.json").write_text(json.dumps(p))
    lv.save_solution(out, tmp_path / "solution.npz")
    (tmp_path / "data.json").write_text(json.dumps({"spread_mean_bp": 815}))
    result = run_cli("simulate", "params.json", "solution.npz", "--out", "paths.mat", "--periods", "80", "--paths",
                     "10", "--seed", "4", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert "Paths written to paths.mat (10 paths of 80 periods)." in result.stdout
    saved = scipy.io.loadmat(tmp_path / "paths.mat")
    assert same_bits(saved["debt"], lv.simulate(p, out, periods=80, paths=10, seed=4).debt)

    result = run_cli("moments", "params.json", "solution.npz", "--paths", "paths.mat", "--sample-length", "20",
                     "--decomposition", "--data", "data.json", "--latex", "t.tex", "--csv", "t.csv", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    paths = lv.simulate(p, out, periods=80, paths=10, seed=4)
    records = (lv.moments(p, out), {"spread_mean_bp": 815}, lv.moments(p, out, paths, sample_length=20),
               lv.spread_decomposition(p, out))
    assert lv.format_moments(*records) in result.stdout
    assert (tmp_path / "t.tex").read_text().startswith("\\begin{tabular}")
    assert (tmp_path / "t.csv").read_text().splitlines()[0] == "key,moment,exact,simulated,se,data,difference,median,sd"

    for args, fragment in ((("moments", "params.json", "missing.npz"), "cannot read the solution missing.npz"),
                           (("simulate", "params.json", "solution.npz", "--out", "paths.txt"), "a paths file ends in"),
                           (("moments", "params.json", "solution.npz", "--paths", "missing.npz"),
                            "cannot read the paths missing.npz")):
        result = run_cli(*args, cwd=tmp_path)
        assert result.returncode == 2 and fragment in result.stderr, result.stderr
