#!/usr/bin/env bash
# Builds everything (installing the dependencies first, as root) and starts
# the program: the Windows program under wine64 when it has been built and a
# display is there; otherwise the command-line program's help.
#
# Usage: scripts/run.sh [arguments for the program]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

bash scripts/build.sh

if [ -f build/win64/kelvaros.exe ] && [ -n "${DISPLAY:-}" ]; then
  . scripts/wine-env.sh
  kelvaros_wine build/win64/kelvaros.exe "$@"
elif [ $# -gt 0 ]; then
  exec build/native/kelvaros "$@"
else
  exec build/native/kelvaros --help
fi
