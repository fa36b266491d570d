#!/usr/bin/env bash
# The main job: solves the baseline calibration on the CPU backend in Octave
# and prints the progress, the result, an economic summary and the table of
# its exact moments; writes the figure build/liquidity_solution.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target liq_octave_cpu_modules
cd "$root/build"
octave-cli --no-gui --norc --no-history --quiet --no-window-system \
  --eval "addpath('$root/build/cpu', '$root/toolbox', '$root/examples'); main_job"
