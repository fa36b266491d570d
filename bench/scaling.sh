#!/usr/bin/env bash
# How the cost of a pass grows with the grid: seconds per pass (the passes
# alone, without reading, allocation and the policy; best of
# REPEATS) for nb = 50, 100, 200, 400 at ny = 21, nmpr = 3 and for
# ny = 11, 21, 41 at nb = 100, nmpr = 3, with the exponent of a least-squares
# fit of log(seconds) on log(size); then one pass of the largest grid the
# checks admit (256 x 32 x 512), with its peak memory.
# Environment: THREADS (default 4), PASSES (default 30), REPEATS (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
threads=${THREADS:-4}
passes=${PASSES:-30}
repeats=${REPEATS:-2}
"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
bench="$root/build/bench/solve_benchmark"

per_pass() {
  for _ in $(seq "$repeats"); do
    OMP_NUM_THREADS=$threads "$bench" grid "$@" "$passes" | awk '/seconds\/pass/ {print $2}'
  done | sort -g | head -1
}
fit() { awk '{ x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
  END { printf "fitted exponent %.2f\n", (n * sxy - sx * sy) / (n * sxx - sx * sx) }'; }

echo "threads $threads, $passes passes"
rows=""
for nb in 50 100 200 400; do rows+="$nb $(per_pass 21 3 "$nb")"$'\n'; done
printf 'nb (ny 21, nmpr 3), s/pass\n%s' "$rows"
printf '%s' "$rows" | fit
rows=""
for ny in 11 21 41; do rows+="$ny $(per_pass "$ny" 3 100)"$'\n'; done
printf 'ny (nb 100, nmpr 3), s/pass\n%s' "$rows"
printf '%s' "$rows" | fit
echo "largest grid, 256 x 32 x 512 (4,194,304 states), one pass on $(nproc) threads:"
OMP_NUM_THREADS=$(nproc) "$bench" grid 256 32 512 1 | grep -E 'states|wall seconds|seconds/pass|peak memory'
