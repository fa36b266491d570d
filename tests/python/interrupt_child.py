"""The child of test_interrupts.py (and bench/interrupt_latency.py): solves a calibration, prints READY, runs
one call until a SIGINT stops it, prints what it raised, then runs a short call to show the process goes on.

usage: interrupt_child.py CALL CALIBRATION, both Python expressions (CALL of lv, p and out; CALIBRATION a dict
of changes to the baseline). It sets Python's own SIGINT handler: a process started in the background inherits
SIGINT ignored, and what it tests must not depend on that.
"""
import contextlib
import io
import signal
import sys
import warnings

signal.signal(signal.SIGINT, signal.default_int_handler)

import liquidity_vfi as lv  # noqa: E402 - after the handler, as the package's import takes a while
warnings.simplefilter("ignore", lv.NotConvergedWarning)
p = lv.baseline_parameters()
p.update(eval(sys.argv[2]))
with contextlib.redirect_stdout(io.StringIO()):
    out = lv.solve(p)
call = eval("lambda: " + sys.argv[1])
print("READY", flush=True)
try:
    call()
    print("FINISHED", flush=True)
except lv.Interrupted as e:
    print("CAUGHT", e.identifier, e.message, flush=True)
except KeyboardInterrupt:
    print("KEYBOARD", flush=True)
small = lv.baseline_parameters()
small.update(gridsize_tfp=5, gridsize_mpr=2, gridsize_b=12, maxiters=20)
with contextlib.redirect_stdout(io.StringIO()):
    again = lv.simulate(small, lv.solve(small), periods=3, paths=2)
print("AFTER", again.iy.shape, flush=True)
