#!/usr/bin/env bash
# Builds and runs the CPU benchmark: the baseline and the large calibration,
# on one thread and on all cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
for calibration in baseline large; do
  for threads in 1 "$(nproc)"; do
    OMP_NUM_THREADS=$threads "$root/build/bench/solve_benchmark" "$calibration"
    echo
  done
done
