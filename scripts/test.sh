#!/usr/bin/env bash
# Builds everything and runs every test: GoogleTest and the Octave tests,
# through ctest. Exits non-zero when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLIQ_BUILD_TESTS=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
