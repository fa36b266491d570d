#!/usr/bin/env bash
# What a machine's cores give together, against what one solve on them gets:
# for each thread count T, T one-thread solves run side by side (one per
# core, pinned) and one solve on T threads (on the same cores). The ratio of
# a lone one-thread pass to the side-by-side passes is the efficiency the
# hardware allows (clock speed with many cores busy, the shared cache and
# memory); the solve's own efficiency is its T-thread pass against the lone
# one-thread pass, and "of what the cores give" divides the first into the
# second. Best of REPEATS seconds per pass (the passes alone) each.
#
# Usage: bench/all_cores.sh [baseline|large] [PASSES]
# Environment: THREADS (default "2 4 8 <nproc>"), REPEATS (default 3),
#   CORES (a list of core numbers to pin to, default 0 .. nproc - 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calibration=${1:-baseline}
passes=${2:-200}
threads_list=${THREADS:-"2 4 8 $(nproc)"}
repeats=${REPEATS:-3}
read -r -a cores <<<"${CORES:-$(seq -s ' ' 0 $(($(nproc) - 1)))}"

"$root/scripts/build.sh" -DLIQ_BUILD_BENCH=ON >/dev/null
bench="$root/build/bench/solve_benchmark"
per_pass() { awk '/seconds\/pass/ {print $2}'; }
best() { sort -g | head -1; }
worst() { sort -g | tail -1; }

# A lone one-thread solve on the first core.
lone=$(for _ in $(seq "$repeats"); do
  OMP_NUM_THREADS=1 taskset -c "${cores[0]}" "$bench" "$calibration" "$passes" | per_pass
done | best)
printf '%s, %d passes; one thread alone: %.5f s/pass\n' "$calibration" "$passes" "$lone"
printf '%7s %16s %12s %14s %12s %15s\n' threads "side by side s" "hardware" "T threads s" "solve eff" "of what it gives"
for t in $threads_list; do
  if [ "$t" -gt "${#cores[@]}" ]; then
    echo "THREADS: $t is more than the ${#cores[@]} cores given" >&2
    exit 2
  fi
  set_of=$(IFS=,; echo "${cores[*]:0:$t}")
  side="" team=""
  for _ in $(seq "$repeats"); do
    scratch=$(mktemp -d)
    for k in $(seq 0 $((t - 1))); do
      OMP_NUM_THREADS=1 taskset -c "${cores[$k]}" "$bench" "$calibration" "$passes" | per_pass >"$scratch/$k" &
    done
    wait
    # The slowest of the side-by-side solves: all of them ran at once.
    side+="$(cat "$scratch"/* | worst)"$'\n'
    rm -r "$scratch"
    team+="$(OMP_NUM_THREADS=$t taskset -c "$set_of" "$bench" "$calibration" "$passes" | per_pass)"$'\n'
  done
  s=$(printf '%s' "$side" | best)
  m=$(printf '%s' "$team" | best)
  awk -v t="$t" -v l="$lone" -v s="$s" -v m="$m" 'BEGIN {
    printf "%7d %16.5f %11.0f%% %14.5f %11.0f%% %14.0f%%\n", t, s, 100 * l / s, m, 100 * l / (t * m), 100 * s / (t * m) }'
done
