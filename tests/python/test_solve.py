"""solve and inspect_grids from Python: the result, the console, how values are read, warnings, the GIL."""

import io
import re
import threading
import time
import warnings

import numpy as np
import pytest

import liquidity_vfi as lv
from liquidity_vfi._solver import FIELDS, solve_to
from conftest import assert_same_bits, small


def test_result_has_the_modules_fields_and_grid_shaped_views():
    p = small(maxiters=40)
    out = lv.solve(p, threads=2)
    nb, nmpr, ny = 12, 2, 5
    n = nb * nmpr * ny
    assert list(out.fields()) == list(FIELDS)
    sizes = {"prob_y": ny * ny, "prob_mpr": nmpr * nmpr, "prob_RN_y_mpr_ynext": ny * nmpr * ny,
             "grid_y_nd": ny, "grid_y_d": ny, "grid_mpr": nmpr}
    for name, value in out.fields().items():
        if name in ("iter",) or name.startswith("err_"):
            continue
        assert value.dtype == np.float64 and value.shape == (sizes.get(name, n),), name
    assert out.iter == 41 and out.grid_sizes == (nb, nmpr, ny)
    assert out.converged is False  # stopped at maxiters + 1 iterations

    # The (debt, mpr, TFP) view is MATLAB's reshape, 0-based, and no copy.
    q = out.shaped("qH_ND")
    assert q.shape == (nb, nmpr, ny) and np.shares_memory(q, out.qH_ND)
    assert q[2, 1, 3] == out.qH_ND[2 + nb * (1 + nmpr * 3)]
    # Transitions: [now, next] (and [TFP now, mpr now, TFP next]), rows sum to 1.
    np.testing.assert_allclose(out.shaped("prob_y").sum(axis=1), 1, atol=1e-12)
    np.testing.assert_allclose(out.shaped("prob_RN_y_mpr_ynext").sum(axis=2), 1, atol=1e-12)
    assert out.shaped("prob_y")[1, 4] == out.prob_y[1 * ny + 4]
    idx = out.idx_bchoice
    assert np.all(idx == np.round(idx)) and idx.min() >= -1 and idx.max() <= nb - 1
    with pytest.raises(ValueError):
        out.shaped("grid_mpr")


def test_console_lines_reach_python_stdout_or_the_chosen_stream(capsys):
    lv.solve(small(maxiters=40), display=20, threads=2)
    out = capsys.readouterr().out
    assert "Parameters satisfy checks.\nRunning with CPU device 0 of 1.\n" in out
    assert re.search(r"iter 20, err\(defprob\)=\S+, err\(qs\)=\S+, err\(CVD\)=\S+, err\(CVND\)=\S+\. \S+ seconds elapsed\.",
                     out)
    assert "Program stopped after 41 iterations." in out

    stream = io.StringIO()
    solve_to(stream, small(maxiters=40), display=20, threads=2)
    assert capsys.readouterr().out == ""
    assert "Program stopped after 41 iterations." in stream.getvalue()


# Values the reader takes as the number 5 (truncated toward zero, as in MATLAB).
FIVE = [5, 5.0, np.int32(5), np.float32(5), [5], np.array([[5.0]]), 5.9, np.array([5], dtype=object)]
# Values the MEX view calls unusable, and what the reader then prints.
UNUSABLE = [
    ("5", "Unable to read parameter gridsize_tfp\n"),
    (True, "Unable to read parameter gridsize_tfp\n"),
    (5 + 0j, "Unable to read parameter gridsize_tfp\n"),
    (None, "Unable to read parameter gridsize_tfp\n"),
    ({"value": 5}, "Unable to read parameter gridsize_tfp\n"),
    ([[5, 5], [5]], "Unable to read parameter gridsize_tfp\n"),
    ([5, 5], "Unable to read parameter gridsize_tfp: expected a scalar, got 2 elements.\n"),
]


@pytest.mark.parametrize("value", FIVE, ids=repr)
def test_numbers_lists_and_arrays_read_as_the_same_value(value, capsys):
    grids = lv.inspect_grids(small(gridsize_tfp=value))
    assert grids.grid_y_nd.size == 5 and grids.P_y.size == 25
    assert "gridsize_tfp: 5\n" in capsys.readouterr().out


@pytest.mark.parametrize("value, console", UNUSABLE, ids=lambda v: repr(v)[:20])
def test_values_that_are_no_real_numbers_are_unusable_fields(value, console, capsys):
    with pytest.raises(lv.LiquidityVfiError) as raised:
        lv.inspect_grids(small(gridsize_tfp=value))
    assert (raised.value.identifier, raised.value.message) == ("inspectLiquidityGrids:ReadParms",
                                                                "Error reading parameters.")
    assert capsys.readouterr().out == console


def test_inspect_grids_gives_the_solvers_grids_and_grids_the_solver_refuses():
    out = lv.solve(small(maxiters=0), threads=2)
    g = lv.inspect_grids(small())
    for ours, theirs in [("grid_mpr", "grid_mpr"), ("grid_y_nd", "grid_y_nd"), ("P_y", "prob_y"),
                         ("P_mpr", "prob_mpr"), ("Q_y_mpr_ynext", "prob_RN_y_mpr_ynext")]:
        assert np.array_equal(getattr(g, ours), getattr(out, theirs)), ours
    assert lv.inspect_grids(small(gridsize_tfp=300)).grid_y_nd.size == 300
    with pytest.raises(lv.LiquidityVfiError, match="Input must be a structure.") as raised:
        lv.inspect_grids([("beta", 0.9)])
    assert raised.value.identifier == "inspectLiquidityGrids:InputNotStruc"


def test_unknown_key_warns_with_the_identifier_and_the_solve_goes_on():
    with pytest.warns(lv.UnknownParameterWarning) as caught:
        out = lv.solve(small(prob_liqshok=0.1, maxiters=0), threads=2)
    assert [str(w.message) for w in caught] == [
        "Unknown parameter prob_liqshok is ignored; did you mean prob_liqshock?"]
    assert caught[0].message.identifier == "runLiquidityVfi:UnknownParameter"
    assert caught[0].filename == __file__  # attributed to the caller's line
    assert out.iter == 1
    with pytest.warns(lv.UnknownParameterWarning) as caught:
        lv.inspect_grids(small(bmx=1))
    assert caught[0].message.identifier == "inspectLiquidityGrids:UnknownParameter"


@pytest.mark.parametrize("call, identifier", [
    (lambda p: lv.solve(p, True), "runLiquidityVfi:InputNotDouble"),  # a logical, not a number
    (lambda p: lv.solve(p, None), "runLiquidityVfi:InputNotDouble"),
    (lambda p: lv.solve(p, 0, np.array([1.0, 2.0])), "runLiquidityVfi:InputNotScalar"),
])
def test_python_values_of_the_call_arguments_are_refused_as_in_matlab(call, identifier):
    with pytest.raises(lv.LiquidityVfiError) as raised:
        call(small())
    assert raised.value.identifier == identifier


@pytest.mark.parametrize("threads", [0, -1, 1.5, True])
def test_threads_must_be_a_positive_integer(threads):
    with pytest.raises(ValueError, match="threads"):
        lv.solve(small(), threads=threads)


def test_results_do_not_depend_on_the_thread_count():
    assert_same_bits(lv.solve(small(), threads=1), lv.solve(small(), threads=2))


def test_the_gil_is_released_while_a_solve_runs():
    # The main thread keeps running Python while another thread solves; with
    # the GIL held it would wait for the whole solve.
    p = small(gridsize_b=30)
    done = threading.Event()
    worker = threading.Thread(target=lambda: (solve_to(io.StringIO(), p, threads=1), done.set()))
    ticks = 0
    worker.start()
    while not done.is_set():
        time.sleep(0.005)
        ticks += 1
    worker.join()
    assert ticks >= 20
