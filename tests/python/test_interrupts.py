"""Ctrl-C in every long call: a real SIGINT to a Python process in the middle of a policy, a distribution,
moments or a simulation raises Interrupted with the module's identifier, and the process goes on."""

import os
import pathlib
import select
import signal
import subprocess
import sys
import time

import pytest

CHILD = pathlib.Path(__file__).with_name("interrupt_child.py")

SMALL = "dict(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12, maxiters=20)"
SLOW_CHAIN = "dict(maxiters=100, rho_tfp=0.998)"  # some 40,000 iterations of the chain
LARGE = "dict(gridsize_tfp=64, gridsize_mpr=8, gridsize_b=256, maxiters=0)"  # passes asked inside

# (case, the call, the calibration, the module): each call runs for seconds.
CALLS = [
    ("policy of a large grid", "lv.policy(p, out)", LARGE, "liquidityPolicy"),
    ("distribution", "lv.distribution(p, out)", SLOW_CHAIN, "liquidityDistribution"),
    ("exact moments", "lv.moments(p, out)", SLOW_CHAIN, "liquidityMoments"),
    ("many paths", "lv.simulate(p, out, periods=200, paths=200000)", SMALL, "simulateLiquidityModel"),
    ("a long burn-in", "lv.simulate(p, out, periods=1, paths=1, burn_in=50000000)", SMALL,
     "simulateLiquidityModel"),
]


def read_line(child, seconds):
    ready, _, _ = select.select([child.stdout], [], [], seconds)
    return child.stdout.readline() if ready else ""


@pytest.mark.parametrize("case, call, calibration, module", CALLS, ids=[c[0] for c in CALLS])
def test_sigint_stops_the_call_with_its_interrupted_identifier(case, call, calibration, module):
    # Two threads, as ctest gives its tests: the calls then run for seconds however the test was started.
    child = subprocess.Popen([sys.executable, str(CHILD), call, calibration], stdout=subprocess.PIPE, text=True,
                             env={**os.environ, "OMP_NUM_THREADS": "2"})
    try:
        assert read_line(child, 120).startswith("READY")
        time.sleep(0.5)  # well into the call
        child.send_signal(signal.SIGINT)
        caught = read_line(child, 5)
        assert caught.startswith(f"CAUGHT {module}:Interrupted Interrupted by the user;"), caught
        assert read_line(child, 60).startswith("AFTER (3, 2)")
        assert child.wait(timeout=10) == 0
    finally:
        child.kill()
        child.wait()
