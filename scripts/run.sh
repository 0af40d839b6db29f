#!/usr/bin/env bash
# Builds everything (installing the dependencies first, as root) and starts
# the window program, build/win64/kelvaros.exe, under wine64 (zh_CN.UTF-8,
# so Wine's code page is 936 as on a Chinese Windows system). Arguments go
# to the program, e.g. `scripts/run.sh /j Z:\\tmp\\film-000`.
#
# Without an X display it runs on a virtual one (Xvfb) and says so; use
# KELVAROS_CLI=1 to run the Linux command-line program instead.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

bash scripts/build.sh

if [ "${KELVAROS_CLI:-0}" = 1 ]; then
  if [ $# -gt 0 ]; then exec build/native/kelvaros "$@"; fi
  exec build/native/kelvaros --help
fi

if [ ! -f build/win64/kelvaros.exe ]; then
  echo "run.sh: build/win64/kelvaros.exe was not built" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display; kelvaros.exe runs on a virtual display (Xvfb)." >&2
  echo "run.sh: run this from a desktop session to see the window; Ctrl-C ends it." >&2
fi
# The program keeps its own Wine prefix (build/wineprefix).
export KELVAROS_KEEP_WINEPREFIX=1
. scripts/wine-env.sh && kelvaros_wine_setup || exit 1
kelvaros_wine build/win64/kelvaros.exe "$@"
