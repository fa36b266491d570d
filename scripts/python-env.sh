#!/usr/bin/env bash
# Makes the Python virtual environment build/venv (Debian's Python refuses
# system-wide pip installs) and installs scripts/python-requirements.txt into
# it from PyPI; nothing to do when it is up to date.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
venv="$root/build/venv"
requirements="$root/scripts/python-requirements.txt"
[ -x "$venv/bin/python" ] || python3 -m venv "$venv"
if ! cmp -s "$requirements" "$venv/requirements.txt"; then
  "$venv/bin/python" -m pip install -q --upgrade pip
  "$venv/bin/python" -m pip install -q -r "$requirements"
  cp "$requirements" "$venv/requirements.txt"
fi
