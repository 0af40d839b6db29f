#!/usr/bin/env bash
# Runs the window program's tests: build/win64/tests/ui/ui_tests.exe drives
# build/win64/kelvaros.exe under wine64 and Xvfb (scripts/wine-env.sh), then
# the screenshots it took become docs/screenshots/*.png.
#
#   tests/ui/run.sh [gtest arguments...]     e.g. --gtest_filter='Startup.*'
#
# Environment:
#   KELVAROS_APP        the window program (default build/win64/kelvaros.exe)
#   KELVAROS_CLI_EXE    the console program that makes sets for some tests
#                       (default build/win64/kelvaros-cli.exe)
#   KELVAROS_UI_TESTS   the test binary (default build/win64/tests/ui/ui_tests.exe)
#   KELVAROS_UI_KEEP=1  keep every test's scratch folder under /tmp (failed
#                       tests keep theirs anyway)
#   KELVAROS_UI_PNG     where the screenshots go as PNG files (default
#                       docs/screenshots)
#   KELVAROS_WINE_SID=1 run under the sid chroot's Wine (scripts/wine-sid),
#                       e.g. build/win32's programs and tests
#
# Started by scripts/test.sh it reuses that run's Wine set-up; started by
# hand it sets Wine up itself. Prints the test results and exits non-zero
# when a test failed or the binaries are missing.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [ -z "${KELVAROS_WINE_OWNER:-}" ]; then
  # shellcheck source=../../scripts/wine-env.sh
  . "$repo/scripts/wine-env.sh" || { echo "tests/ui: cannot set up Wine"; exit 1; }
fi

tests=${KELVAROS_UI_TESTS:-$repo/build/win64/tests/ui/ui_tests.exe}
export KELVAROS_APP=${KELVAROS_APP:-$repo/build/win64/kelvaros.exe}
export KELVAROS_CLI_EXE=${KELVAROS_CLI_EXE:-$repo/build/win64/kelvaros-cli.exe}
for f in "$tests" "$KELVAROS_APP" "$KELVAROS_CLI_EXE"; do
  if [ ! -f "$f" ]; then
    echo "tests/ui: $f is missing (bash scripts/build.sh win64)"
    exit 1
  fi
done

# Without a window manager Wine draws the windows' own title bars, so the
# screenshots show captions. A setting of this test prefix only.
"$KELVAROS_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null 2>&1
# A program that crashes ends with its exception code (and a backtrace on
# stderr) instead of waiting in Wine's crash dialog.
"$KELVAROS_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1

shots=$(dirname "$tests")/shots
rm -rf "$shots"
mkdir -p "$shots"
export KELVAROS_UI_SHOTS=$shots

# A generous guard against a hung run, not a time check.
(cd "$(dirname "$tests")" && timeout 3600 "$KELVAROS_WINE" "$tests" --gtest_color=no "$@")
rc=$?
[ $rc -eq 124 ] && echo "tests/ui: ui_tests.exe did not finish within an hour"

if compgen -G "$shots/*.bmp" > /dev/null; then
  png=${KELVAROS_UI_PNG:-$repo/docs/screenshots}
  mkdir -p "$png"
  if ! python3 "$here/bmp2png.py" "$png" "$shots"/*.bmp; then
    echo "tests/ui: the screenshots could not be converted"
    rc=1
  fi
fi
exit $rc
