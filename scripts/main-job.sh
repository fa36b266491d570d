#!/usr/bin/env bash
# The main job: solves the baseline calibration on the CPU backend in Octave
# and prints the progress, the result and an economic summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLIQ_BUILD_TESTS=OFF
cd "$root/build"
octave-cli --no-gui --norc --quiet --no-window-system \
  --eval "addpath('$root/build/cpu', '$root/examples'); main_job"
