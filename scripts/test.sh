#!/usr/bin/env bash
# Builds everything, installs the Python package into build/venv, and runs
# every test: GoogleTest and the Octave tests through ctest, then the Python
# package's tests (pytest). Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLIQ_BUILD_TESTS=ON
# The Python package, as `pip install .` builds it: scikit-build-core drives
# the same CMakeLists.txt in build/pip.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)} \
  "$root/build/venv/bin/python" -m pip install -q --no-build-isolation --no-deps "$root"
cd "$root/build"
status=0
ctest --output-on-failure -j "$(nproc)" || status=1
# Two OpenMP threads per solve that sleep while they wait, as under ctest.
OMP_NUM_THREADS=2 OMP_WAIT_POLICY=PASSIVE "$root/build/venv/bin/python" -m pytest -q "$root/tests/python" || status=1
exit $status
