#!/usr/bin/env bash
# Ctrl-C in a real Octave session: starts octave-cli on sigint_target.m (with
# SIGINT at its default disposition, through the launcher, whatever this
# script inherited), sends SIGINT once the call is well under way, and checks
# that the call raised its module's Interrupted error within a few seconds
# and that a second call in the same session ran normally.
#
# usage: sigint_call.sh OCTAVE_CLI LAUNCHER MODULE_DIR TOOLBOX_DIR SCRIPT_DIR TARGET
#   TARGET: solve, solve_display (a progress line every pass), policy,
#   distribution, moments, paths, burn_in (see sigint_target.m)
set -u
octave=$1 launcher=$2 modules=$3 toolbox=$4 scripts=$5 target=$6
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$launcher" "$octave" --no-gui --norc --no-history --quiet --no-window-system \
  --eval "addpath('$modules', '$toolbox', '$scripts'); sigint_target('$target')" >"$log" 2>&1 &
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

if [ "$target" = solve_display ]; then
  wait_for '^iter 3,' 120          # the loop runs and prints
else
  wait_for '^READY' 120
  sleep 1                          # well into the call
fi
sent=$(date +%s.%N)
kill -INT "$pid"
wait_for '^CAUGHT' 10
caught=$(date +%s.%N)
wait_for '^SECOND' 60
wait "$pid"
status=$?

seconds=$(awk -v a="$caught" -v b="$sent" 'BEGIN { printf "%.3f", a - b }')
echo "$target: $(grep '^MESSAGE' "$log" | sed 's/^MESSAGE //')"
echo "$target: the error reached the script $seconds s after SIGINT"

module=$(grep '^MODULE' "$log" | sed 's/^MODULE //')
grep -q "^CAUGHT $module:Interrupted\$" "$log" || fail "not the identifier $module:Interrupted"
grep -q '^MESSAGE .*Interrupted by the user' "$log" || fail "not the module's message"
grep -q '^SECOND ' "$log" || fail "the second call did not run"
[ "$status" -eq 0 ] || fail "octave exited with status $status"
echo "PASS"
