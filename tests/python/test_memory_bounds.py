"""Requests beyond the memory a process may take are refused with the module's identifier before anything
is allocated, in Python and in Octave: a process under an 8 GiB address-space limit asks for the paths of
1e8 periods (8.5 GiB)."""

import resource
import shutil
import subprocess
import sys

import pytest

from conftest import BUILD, ROOT

LIMIT = 8 << 30


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


PYTHON = """
import contextlib, io, warnings, liquidity_vfi as lv
warnings.simplefilter("ignore", lv.NotConvergedWarning)
p = lv.baseline_parameters()
p.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12, maxiters=20)
with contextlib.redirect_stdout(io.StringIO()):
    out = lv.solve(p, threads=2)
print("FITS", lv.simulate(p, out, periods=1000, paths=1000).iy.shape)
try:
    lv.simulate(p, out, periods=1000, paths=100000)
    print("ALLOCATED")
except lv.LiquidityVfiError as e:
    print("REFUSED", e.identifier, e.message)
"""

OCTAVE = """
p = baseline_parameters(); p.gridsize_tfp = 5; p.gridsize_mpr = 2; p.gridsize_b = 12; p.maxiters = 20;
warning('off', 'all');
evalc('out = runLiquidityVfi(p, 0, 0);');
sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 1000));
printf('FITS (%d, %d)\\n', size(sim.iy));
try
  sim = simulateLiquidityModel(p, out, struct('periods', 1000, 'paths', 100000));
  printf('ALLOCATED\\n');
catch err
  printf('REFUSED %s %s\\n', err.identifier, strtrim(err.message));
end
"""


def command(host):
    if host == "python":
        return [sys.executable, "-c", PYTHON]
    octave = shutil.which("octave-cli")
    if octave is None or not (BUILD / "cpu" / "simulateLiquidityModel.mex").exists():
        pytest.fail(f"needs octave-cli and the Octave modules in {BUILD / 'cpu'} (bash scripts/build.sh)")
    return [octave, "--no-gui", "--norc", "--no-history", "--quiet", "--no-window-system",
            "--eval", f"addpath('{BUILD / 'cpu'}', '{ROOT / 'toolbox'}'); {OCTAVE}"]


@pytest.mark.parametrize("host", ["python", "octave"])
def test_paths_beyond_the_memory_left_are_refused_before_they_are_allocated(host):
    result = subprocess.run(command(host), capture_output=True, text=True, timeout=120, preexec_fn=limited)
    lines = result.stdout.splitlines()
    assert "FITS (1000, 1000)" in lines, result.stdout + result.stderr
    refused = [line for line in lines if line.startswith("REFUSED")]
    assert refused, result.stdout + result.stderr
    assert refused[0].startswith("REFUSED simulateLiquidityModel:OutOfMemory ")
    assert "The paths need 8.48 GiB of host memory (1000 periods x 100000 paths, 91 bytes each)" in refused[0]
