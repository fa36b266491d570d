#!/usr/bin/env bash
# Seconds per pass on all cores while stress-ng holds half of them, for an
# earlier commit's build and this one, alternating, best of REPEATS; and the
# same without the competing load, in the same run.
# Usage: bench/under_load.sh [COMMIT] [PASSES]   (needs stress-ng)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-eb7818a}
passes=${2:-200}
repeats=${REPEATS:-3}
cores=$(nproc)
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (apt-get install stress-ng)"; exit 1; }
"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
old="$root/build/old-$commit"
"$root/tests/reference/build_old.sh" "$commit" "$old"
new_bench="$root/build/bench/solve_benchmark"
old_bench="$old/build/src/bench/solve_benchmark"

per_pass() { OMP_NUM_THREADS=$cores "$1" baseline "$passes" | awk '/seconds\/iter/ {print $2}'; }
measure() {
  local o="" n=""
  for _ in $(seq "$repeats"); do
    o+="$(per_pass "$old_bench")"$'\n'
    n+="$(per_pass "$new_bench")"$'\n'
  done
  printf '%-28s %10.5f %10.5f %6.2fx\n' "$1" "$(printf '%s' "$o" | sort -g | head -1)" \
    "$(printf '%s' "$n" | sort -g | head -1)" \
    "$(awk -v a="$(printf '%s' "$o" | sort -g | head -1)" -v b="$(printf '%s' "$n" | sort -g | head -1)" 'BEGIN {print a / b}')"
}

printf '%-28s %10s %10s %7s\n' "baseline, $cores threads" "old s/pass" "new s/pass" ratio
measure "no competing load"
stress-ng --cpu $((cores / 2)) --timeout 3600s >/dev/null 2>&1 &
stress=$!
trap 'kill $stress 2>/dev/null || true' EXIT
sleep 2
measure "stress-ng on $((cores / 2)) cores"
