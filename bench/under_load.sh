#!/usr/bin/env bash
# Seconds per pass on all cores while stress-ng holds half of them, for an
# earlier commit's build and this one, alternating, best of REPEATS; and the
# same without the competing load, in the same run, for three grid sizes.
# Usage: bench/under_load.sh [COMMIT] [PASSES] [PASSES_LARGE]   (needs stress-ng)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-eb7818a}
passes=${2:-200}
passes_large=${3:-30}
repeats=${REPEATS:-3}
cores=$(nproc)
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (apt-get install stress-ng)"; exit 1; }
"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
old="$root/build/old-$commit"
"$root/tests/reference/build_old.sh" "$commit" "$old"
new_bench="$root/build/bench/solve_benchmark"
old_bench="$old/build/src/bench/solve_benchmark"

# Calibrations: a 5 x 2 x 12 grid (120 states, where a thread per core has
# almost nothing to do), the baseline and the 51 x 5 x 200 grid.
per_pass() { OMP_NUM_THREADS=$cores "$@" | awk '/seconds\/iter/ {print $2}'; }
best() { printf '%s' "$1" | sort -g | head -1; }
measure() {
  local label=$1
  shift
  local o="" n=""
  for _ in $(seq "$repeats"); do
    o+="$(per_pass "$old_bench" "$@")"$'\n'
    n+="$(per_pass "$new_bench" "$@")"$'\n'
  done
  awk -v l="$label" -v a="$(best "$o")" -v b="$(best "$n")" 'BEGIN {printf "%-44s %10.5f %10.5f %6.2fx\n", l, a, b, a / b}'
}
calibrations() {
  measure "$1, 120 states" grid 5 2 12 "$passes"
  measure "$1, baseline" baseline "$passes"
  measure "$1, 51 x 5 x 200" large "$passes_large"
}

printf '%-44s %10s %10s %7s\n' "$cores threads" "old s/pass" "new s/pass" ratio
calibrations "no competing load"
stress-ng --cpu $((cores / 2)) --timeout 3600s >/dev/null 2>&1 &
stress=$!
trap 'kill $stress 2>/dev/null || true' EXIT
sleep 2
calibrations "stress-ng on $((cores / 2)) cores"
