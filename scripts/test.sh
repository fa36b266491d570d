#!/usr/bin/env bash
# Builds everything and runs every test: GoogleTest and the Octave tests,
# through ctest; then the sanitizer lane: the GoogleTest programs built in
# build-sanitize with AddressSanitizer and UndefinedBehaviorSanitizer and run
# again. Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLIQ_BUILD_TESTS=ON
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")

# Any report (memory error, leak, undefined behaviour) aborts the test with a
# stack trace, and the test fails.
sanitize="$root/build-sanitize"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIQ_BUILD_TESTS=ON -DLIQ_SANITIZE=ON \
  -DLIQ_WITH_OCTAVE=OFF -DLIQ_WITH_CUDA=OFF -DLIQ_BUILD_BENCH=OFF >/dev/null
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --build "$sanitize" -j "$(nproc)"
if ! (cd "$sanitize" && ctest --output-on-failure -j "$(nproc)"); then
  echo "test.sh: the sanitizer lane failed (build-sanitize; see the reports above)" >&2
  exit 1
fi
