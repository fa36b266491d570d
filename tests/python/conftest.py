"""Fixtures of the Python package's tests: small calibrations and a way to run Octave beside them."""

import os

# Figures drawn in the tests need no display.
os.environ.setdefault("MPLBACKEND", "Agg")
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import liquidity_vfi as lv
from liquidity_vfi._solver import FIELDS

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("LIQ_BUILD_DIR", ROOT / "build"))


def small(**changes):
    """The baseline on a 5 x 2 x 12 grid (converges in about 2,000 fast iterations), with changes."""
    p = lv.baseline_parameters()
    p.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12)
    p.update(changes)
    return p


@pytest.fixture
def small_params():
    return small()


def assert_same_bits(a, b):
    """Every field of two solutions identical to the bit (NaN payloads and signed zeros too)."""
    for name in FIELDS:
        x, y = getattr(a, name), getattr(b, name)
        if isinstance(x, np.ndarray):
            assert x.dtype == y.dtype and x.shape == y.shape, name
            assert x.tobytes() == y.tobytes(), f"{name} differs"
        else:
            assert type(x) is type(y) and np.float64(x).tobytes() == np.float64(y).tobytes(), f"{name}: {x!r} != {y!r}"


def run_octave(script, cwd):
    """Runs `script` in octave-cli with the built CPU modules and the toolbox on the path; its stdout."""
    octave = shutil.which("octave-cli")
    modules = BUILD / "cpu"
    if octave is None or not (modules / "runLiquidityVfi.mex").exists():
        pytest.fail(f"needs octave-cli and the Octave modules in {modules} (bash scripts/build.sh)")
    result = subprocess.run(
        [octave, "--no-gui", "--norc", "--no-history", "--quiet", "--no-window-system",
         "--eval", f"addpath('{modules}', '{ROOT / 'toolbox'}'); {script}"],
        cwd=cwd, capture_output=True, text=True, timeout=600,
    )
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


def octave_small(changes=""):
    """Octave statements building the calibration of small() as p."""
    return f"p = baseline_parameters(); p.gridsize_tfp = 5; p.gridsize_mpr = 2; p.gridsize_b = 12; {changes}"
