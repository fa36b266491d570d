#!/usr/bin/env bash
# Ctrl-C in a real Octave session: starts octave-cli on sigint_target.m, sends
# SIGINT once the solve is in its loop, and checks that the call raised
# runLiquidityVfi:Interrupted within a few seconds and that a second solve in
# the same session ran to convergence.
#
# usage: sigint_solve.sh OCTAVE_CLI MODULE_DIR TOOLBOX_DIR SCRIPT_DIR DISPLAY_INTERVAL
set -u
octave=$1 modules=$2 toolbox=$3 scripts=$4 display=$5
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$octave" --no-gui --norc --quiet --no-window-system \
  --eval "addpath('$modules', '$toolbox', '$scripts'); sigint_target($display)" >"$log" 2>&1 &
pid=$!

fail() {
  echo "FAIL: $*"
  echo "--- octave output (last lines) ---"
  tail -n 20 "$log"
  kill -KILL "$pid" 2>/dev/null
  exit 1
}

# Waits up to $2 seconds for a line matching $1 in the log.
wait_for() {
  local pattern=$1 limit=$2 start=$SECONDS
  until grep -q -- "$pattern" "$log"; do
    kill -0 "$pid" 2>/dev/null || fail "octave ended before printing '$pattern'"
    (( SECONDS - start < limit )) || fail "no '$pattern' within $limit s"
    sleep 0.05
  done
}

if [ "$display" -ge 1 ]; then
  wait_for '^iter 3,' 120          # the loop runs and prints
else
  wait_for '^SOLVING' 120
  sleep 2                          # the silent solve is well into its loop
fi
sent=$(date +%s.%N)
kill -INT "$pid"
wait_for '^CAUGHT' 30
caught=$(date +%s.%N)
wait "$pid"
status=$?

seconds=$(awk -v a="$caught" -v b="$sent" 'BEGIN { printf "%.3f", a - b }')
echo "display $display: $(grep '^MESSAGE' "$log" | sed 's/^MESSAGE //')"
echo "display $display: the error reached the script $seconds s after SIGINT"

grep -q '^CAUGHT runLiquidityVfi:Interrupted$' "$log" || fail "not the identifier runLiquidityVfi:Interrupted"
grep -q '^MESSAGE .*Interrupted by the user at iteration [0-9][0-9]*;' "$log" || fail "no iteration in the message"
awk -v s="$seconds" 'BEGIN { exit !(s < 5) }' || fail "stopping took $seconds s"
grep -q '^SECOND converged after [0-9]* iterations$' "$log" || fail "the second solve did not run to convergence"
[ "$status" -eq 0 ] || fail "octave exited with status $status"
echo "PASS"
