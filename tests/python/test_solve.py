"""solve and inspect_grids from Python: the result, the console, how values are read, warnings, the GIL."""

import io
import re
import subprocess
import sys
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
    with pytest.warns(lv.NotConvergedWarning, match=r"^Not converged after 41 iterations \(maxiters = 40\)") as w:
        out = lv.solve(p, threads=2)
    assert w[0].message.identifier == "runLiquidityVfi:NotConverged" and w[0].filename == __file__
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
    assert out.converged is False and out.info.stop_reason == "maxiters" and out.info.iterations == 41
    assert out.info.error_history.shape == (41, 7)
    assert out.info.error_history[-1].tolist() == [out.err_qH_ND, out.err_qL_ND, out.err_qH_D, out.err_qL_D,
                                                   out.err_defprob, out.err_CVD, out.err_CVND]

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


@pytest.mark.filterwarnings("ignore::liquidity_vfi.NotConvergedWarning")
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
# Values the MEX view calls unusable, and what the reader then prints: what
# the key takes and what it was given, in the MEX hosts' words.
UNUSABLE = [
    ("5", "expected a real double scalar, got char."),
    (True, "expected a real double scalar, got logical."),
    (np.array([True]), "expected a real double scalar, got logical."),
    (5 + 0j, "expected a real double scalar, got complex double."),
    (None, "expected a real double scalar, got None."),
    ({"value": 5}, "expected a real double scalar, got struct."),
    ([[5, 5], [5]], "expected a real double scalar, got list."),
    ([5, 5], "expected a scalar, got 2 elements."),
    ([], "expected a scalar, got 0 elements."),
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
    assert capsys.readouterr().out == f"Unable to read parameter gridsize_tfp: {console}\n"


@pytest.mark.filterwarnings("ignore::liquidity_vfi.NotConvergedWarning")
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


@pytest.mark.filterwarnings("ignore::liquidity_vfi.NotConvergedWarning")
def test_unknown_key_warns_with_the_identifier_and_the_solve_goes_on():
    with pytest.warns(lv.UnknownParameterWarning) as caught:
        out = lv.solve(small(prob_liqshok=0.1, maxiters=0), threads=2)
    caught = [w for w in caught if w.category is lv.UnknownParameterWarning]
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


@pytest.mark.parametrize("threads", [0, -1, 1.5, True, lv.MAX_THREADS + 1, 100000, 2**31 - 1])
def test_threads_must_be_an_integer_within_the_cap(threads):
    with pytest.raises(lv.LiquidityVfiError) as raised:
        lv.solve(small(), threads=threads)
    assert raised.value.identifier == "runLiquidityVfi:BadThreads"
    assert raised.value.message == f"threads must be an integer from 1 to 1024, got {threads!r}."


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


def test_a_solution_is_a_warm_start_and_a_guess_of_another_grid_is_refused():
    out = lv.solve(small(), threads=2)
    again = lv.solve(small(), initial_guess=out, threads=2)
    assert again.converged and again.iter == 1
    with pytest.raises(lv.LiquidityVfiError) as raised:
        lv.solve(small(gridsize_b=13), initial_guess=out, threads=2)
    assert raised.value.identifier == "runLiquidityVfi:InitialGuess" and "initial_guess" in raised.value.message
    with pytest.raises(lv.LiquidityVfiError, match="initial_guess must be a mapping") as raised:
        lv.solve(small(), initial_guess=[1.0], threads=2)
    assert raised.value.identifier == "runLiquidityVfi:InitialGuess"


# The child sets Python's own SIGINT handler: started with SIGINT ignored (a
# background job), it would otherwise ignore the signal and solve forever.
CTRL_C = """
import os, signal, sys, threading
signal.signal(signal.SIGINT, signal.default_int_handler)
import liquidity_vfi as lv
p = lv.baseline_parameters()
p.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12, errtolV=0, errtolQ=0, maxiters=10**8)
# The first progress line arms a Ctrl-C to this process; the solve never converges.
class Lines:
    def write(self, text):
        if text.startswith("iter "):
            threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
            Lines.write = lambda self, text: None
        return len(text)
    def flush(self):
        pass
sys.stdout, stdout = Lines(), sys.stdout
try:
    lv.solve(p, display=1000, threads=1)
except lv.SolveInterrupted as e:
    sys.stdout = stdout
    print(e.identifier, isinstance(e, KeyboardInterrupt), e.message.startswith("Interrupted by the user at iteration"))
q = dict(p, errtolV=1e-6, errtolQ=1e-6, maxiters=4000)
print("again", lv.solve(q, threads=1).converged)
"""


def test_ctrl_c_stops_a_solve_and_the_next_one_runs():
    result = subprocess.run([sys.executable, "-c", CTRL_C], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert (lines[0], lines[-1]) == ("runLiquidityVfi:Interrupted True True", "again True"), result.stdout
