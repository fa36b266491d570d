"""How soon a Ctrl-C stops each long call: a real SIGINT at a random moment into the call (0.1 to 0.6 s), in
a Python process (tests/python/interrupt_child.py) and in octave-cli (tests/octave/sigint_call.sh), several
times each; prints the best, median and worst seconds from the signal to the error.

usage: OMP_NUM_THREADS=1 build/venv/bin/python bench/interrupt_latency.py [REPEATS]   (default 5)
With many threads some calls end before the signal is sent, and the run stops there.
Needs the Octave modules in build/cpu and the launcher build/tests/default_sigint (bash scripts/build.sh).
"""

import pathlib
import random
import re
import select
import signal
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from test_interrupts import CALLS, CHILD  # noqa: E402 - the test's own table of calls

OCTAVE_TARGETS = {"policy of a large grid": "policy", "distribution": "distribution", "exact moments": "moments",
                  "many paths": "paths", "a long burn-in": "burn_in"}


def python_latency(call, calibration, delay):
    child = subprocess.Popen([sys.executable, str(CHILD), call, calibration], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().startswith("READY")
        time.sleep(delay)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        ready, _, _ = select.select([child.stdout], [], [], 30)
        line = child.stdout.readline() if ready else ""
        assert line.startswith("CAUGHT"), line
        return time.monotonic() - sent
    finally:
        child.kill()
        child.wait()


def octave_latency(target):
    result = subprocess.run(["bash", str(ROOT / "tests/octave/sigint_call.sh"), "octave-cli",
                             str(ROOT / "build/tests/default_sigint"), str(ROOT / "build/cpu"), str(ROOT / "toolbox"),
                             str(ROOT / "tests/octave"), target], capture_output=True, text=True, timeout=300)
    found = re.search(r"the error reached the script ([0-9.]+) s after SIGINT", result.stdout)
    assert found and "PASS" in result.stdout, result.stdout
    return float(found.group(1))


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    rng = random.Random(1)
    print(f"{'call':26s} {'host':7s} {'best':>7s} {'median':>7s} {'worst':>7s}  (seconds from SIGINT to the error)")
    for case, call, calibration, _ in CALLS:
        for host in ("python", "octave"):
            if host == "python":
                times = [python_latency(call, calibration, rng.uniform(0.1, 0.6)) for _ in range(repeats)]
            else:
                times = [octave_latency(OCTAVE_TARGETS[case]) for _ in range(repeats)]
            print(f"{case:26s} {host:7s} {min(times):7.3f} {statistics.median(times):7.3f} {max(times):7.3f}",
                  flush=True)


if __name__ == "__main__":
    main()
