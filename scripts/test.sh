#!/usr/bin/env bash
# Builds everything, installs the Python package into build/venv, and runs
# every test: GoogleTest and the Octave tests through ctest, the Python
# package's tests (pytest); then the sanitizer lane: the GoogleTest programs
# built in build-sanitize with AddressSanitizer and UndefinedBehaviorSanitizer
# and run again. Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLIQ_BUILD_TESTS=ON
# The Python package, as `pip install .` builds it: scikit-build-core drives
# the same CMakeLists.txt in build/pip.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)} \
  "$root/build/venv/bin/python" -m pip install -q --no-build-isolation --no-deps "$root"
status=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)") || status=1
# Two OpenMP threads per solve that sleep while they wait, as under ctest.
(cd "$root/build" && OMP_NUM_THREADS=2 OMP_WAIT_POLICY=PASSIVE "$root/build/venv/bin/python" -m pytest -q "$root/tests/python") ||
  status=1

# Any report (memory error, leak, undefined behaviour) aborts the test with a
# stack trace, and the test fails.
sanitize="$root/build-sanitize"
# -O1, as the sanitizers' documentation advises: the same checks in much less
# build time than at -O2.
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
  -DLIQ_BUILD_TESTS=ON -DLIQ_SANITIZE=ON \
  -DLIQ_WITH_OCTAVE=OFF -DLIQ_WITH_CUDA=OFF -DLIQ_BUILD_BENCH=OFF >/dev/null
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --build "$sanitize" -j "$(nproc)"
if ! (cd "$sanitize" && ctest --output-on-failure -j "$(nproc)"); then
  echo "test.sh: the sanitizer lane failed (build-sanitize; see the reports above)" >&2
  status=1
fi
exit $status
