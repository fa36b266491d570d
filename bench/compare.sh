#!/usr/bin/env bash
# Side-by-side benchmark of an earlier commit's build and this tree's build
# on the same machine, in one run: for each calibration and thread count the
# two builds alternate, three times, and the best seconds per pass of each
# are compared. With TOGETHER=1 the two builds run at the same time instead,
# in each repeat, so that both meet the same load of a busy machine.
#
# Usage: bench/compare.sh [COMMIT] [PASSES_BASELINE] [PASSES_LARGE]
#   COMMIT defaults to eb7818a (the solver before the CPU speed work).
# Environment: THREADS (default "1 2 <nproc>"), REPEATS (default 3),
#   TOGETHER (default 0), OMP_WAIT_POLICY is left as it is (unset: the
#   OpenMP default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-eb7818a}
passes_baseline=${2:-200}
passes_large=${3:-40}
threads_list=${THREADS:-"1 2 $(nproc)"}
repeats=${REPEATS:-3}
together=${TOGETHER:-0}

"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
old="$root/build/old-$commit"
"$root/tests/reference/build_old.sh" "$commit" "$old"
new_bench="$root/build/bench/solve_benchmark"
old_bench="$old/build/src/bench/solve_benchmark"

per_pass() { OMP_NUM_THREADS=$1 "$2" "$3" "$4" | awk '/seconds\/iter/ {print $2}'; }
best() { sort -g | head -1; }

printf '%-10s %7s %12s %12s %7s %9s %9s\n' calibration threads "old s/pass" "new s/pass" ratio "old eff" "new eff"
for calibration in baseline large; do
  passes=$passes_baseline
  [ "$calibration" = large ] && passes=$passes_large
  old_one="" new_one=""
  for threads in $threads_list; do
    old_runs="" new_runs=""
    for _ in $(seq "$repeats"); do
      if [ "$together" = 1 ]; then
        scratch=$(mktemp -d)
        per_pass "$threads" "$old_bench" "$calibration" "$passes" >"$scratch/old" &
        per_pass "$threads" "$new_bench" "$calibration" "$passes" >"$scratch/new" &
        wait
        old_runs+="$(cat "$scratch/old")"$'\n'
        new_runs+="$(cat "$scratch/new")"$'\n'
        rm -r "$scratch"
      else
        old_runs+="$(per_pass "$threads" "$old_bench" "$calibration" "$passes")"$'\n'
        new_runs+="$(per_pass "$threads" "$new_bench" "$calibration" "$passes")"$'\n'
      fi
    done
    o=$(printf '%s' "$old_runs" | best)
    n=$(printf '%s' "$new_runs" | best)
    [ "$threads" = 1 ] && old_one=$o new_one=$n
    awk -v c="$calibration" -v t="$threads" -v o="$o" -v n="$n" -v o1="$old_one" -v n1="$new_one" 'BEGIN {
      oe = o1 == "" ? "-" : sprintf("%.0f%%", 100 * o1 / (t * o));
      ne = n1 == "" ? "-" : sprintf("%.0f%%", 100 * n1 / (t * n));
      printf "%-10s %7d %12.5f %12.5f %6.2fx %9s %9s\n", c, t, o, n, o / n, oe, ne }'
  done
done
