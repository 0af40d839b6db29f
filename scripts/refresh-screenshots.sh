#!/usr/bin/env bash
# Copies the window program's screenshots that the window tests took
# (build/screenshots/win64, both DPI passes, under Debian 12's wine64) into
# docs/screenshots, the ones the README shows. The test run itself never
# writes into the checkout.
#
#   scripts/refresh-screenshots.sh          after a test run (scripts/test.sh
#                                           or tests/ui/run.sh without arguments)
#   scripts/refresh-screenshots.sh --run    runs tests/ui/run.sh first
#
# Prints each picture that changed, was added or is no longer taken; the
# pictures no longer taken are left in docs/screenshots for you to remove.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
from=$repo/build/screenshots/win64
to=$repo/docs/screenshots

if [ "${1:-}" = --run ]; then
  rm -rf "$from"
  bash "$repo/tests/ui/run.sh" || { echo "refresh-screenshots: the window tests failed; nothing copied" >&2; exit 1; }
elif [ $# -gt 0 ]; then
  echo "usage: scripts/refresh-screenshots.sh [--run]" >&2
  exit 2
fi
if ! compgen -G "$from/*.png" > /dev/null; then
  echo "refresh-screenshots: no screenshots in $from: run the window tests first (or give --run)" >&2
  exit 1
fi
mkdir -p "$to"
changed=0
for png in "$from"/*.png; do
  name=$(basename "$png")
  if [ ! -f "$to/$name" ]; then
    echo "added    $name"
  elif ! cmp -s "$png" "$to/$name"; then
    echo "changed  $name"
  else
    continue
  fi
  cp "$png" "$to/$name"
  changed=$((changed + 1))
done
for png in "$to"/*.png; do
  [ -f "$from/$(basename "$png")" ] || echo "not taken any more: $(basename "$png")"
done
echo "refresh-screenshots: $changed picture(s) copied into docs/screenshots"
