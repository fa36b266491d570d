#!/usr/bin/env bash
# The cost of a solve in this tree against another commit (default: main),
# measured side by side: builds the other commit's solve_benchmark in
# build/ref, then runs the two in turn, ROUNDS times each, and prints the best
# wall time of each and their ratio. The machine may be shared: only the
# ratio of the best times means much.
#
# usage: bench/compare.sh [REF] [baseline|large] [ITERATIONS] [ROUNDS]
#   defaults: main baseline 300 5; OMP_NUM_THREADS sets the threads of both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:-main}
calibration=${2:-baseline}
iterations=${3:-300}
rounds=${4:-5}

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLIQ_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target solve_benchmark >/dev/null
src="$root/build/ref/src"
rm -rf "$src"
mkdir -p "$src"
git -C "$root" archive "$ref" | tar -x -C "$src"
cmake -S "$src" -B "$root/build/ref/build" -DCMAKE_BUILD_TYPE=Release -DLIQ_WITH_OCTAVE=OFF -DLIQ_WITH_CUDA=OFF \
  -DLIQ_BUILD_TESTS=OFF -DLIQ_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build/ref/build" -j "$(nproc)" --target solve_benchmark >/dev/null

wall() { "$1" "$calibration" "$iterations" | awk '/^wall seconds/ { print $3 }'; }
best_ref="" best_here=""
for ((r = 1; r <= rounds; ++r)); do
  t_ref=$(wall "$root/build/ref/build/bench/solve_benchmark")
  t_here=$(wall "$root/build/bench/solve_benchmark")
  echo "round $r: $ref $t_ref s, this tree $t_here s"
  best_ref=$(awk -v a="$t_ref" -v b="$best_ref" 'BEGIN { print (b == "" || a < b) ? a : b }')
  best_here=$(awk -v a="$t_here" -v b="$best_here" 'BEGIN { print (b == "" || a < b) ? a : b }')
done
awk -v a="$best_ref" -v b="$best_here" -v ref="$ref" -v n="$iterations" -v c="$calibration" 'BEGIN {
  printf "%s, %d iterations, best of each: %s %.3f s, this tree %.3f s; this tree / %s = %.3f\n", c, n, ref, a, b, ref, b / a }'
