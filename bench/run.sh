#!/usr/bin/env bash
# Builds and runs the CPU benchmarks: the solve of the baseline and of the
# large calibration on one thread and on all cores; then, on two cores, the
# baseline's exact policy, stationary distribution and 1,000 paths of 1,000
# periods; last, warm starts over a short sweep near the baseline, on all
# cores. (bench/compare.sh compares the cost of a solve with another
# commit's.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
for calibration in baseline large; do
  for threads in 1 "$(nproc)"; do
    OMP_NUM_THREADS=$threads "$root/build/bench/solve_benchmark" "$calibration"
    echo
  done
done
OMP_NUM_THREADS=2 taskset -c 0,1 "$root/build/bench/simulation_benchmark"
OMP_NUM_THREADS=$(nproc) "$root/build/bench/warm_start_benchmark"
