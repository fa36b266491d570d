#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks, then the Python environment build/venv from PyPI
# (scripts/python-env.sh). Runs as root (or through sudo when it is available).
set -euo pipefail

packages=(cmake make g++ octave liboctave-dev libgtest-dev python3 python3-dev python3-venv gnuplot-nox
  fonts-freefont-otf librandom123-dev libeigen3-dev libnlopt-dev)
# Thrust ships with the CUDA toolkit; without one, Debian's package provides it.
if [ ! -f /usr/local/cuda/include/cccl/thrust/extrema.h ]; then
  packages+=(libthrust-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/python-env.sh"
