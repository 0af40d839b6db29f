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
#                       build/screenshots/FLAVOUR, FLAVOUR-sid under the sid
#                       Wine; scripts/refresh-screenshots.sh copies the
#                       win64 ones into docs/screenshots)
#   KELVAROS_WINE_SID=1 run under the sid chroot's Wine (scripts/wine-sid),
#                       e.g. build/win32's programs and tests
#   KELVAROS_PAR2       par2 as the Linux side of Wine finds it (default
#                       /usr/bin/par2; under the sid Wine, a copy of it)
#   KELVAROS_UI_HIGH_DPI=0|1  the second pass at 144 DPI (below): off / on
#                       (default: on when no gtest arguments are given)
#   KELVAROS_UI_ENGLISH=0|1  the English pass (below): off / on (default: on
#                       when no gtest arguments are given, in the first part
#                       of a sharded run only)
#   KELVAROS_UI_LANGUAGE=en  the whole run in English, with the arguments given
#                       (e.g. --gtest_filter='Layout.*:English.*')
#   KELVAROS_UI_SHARD=I/N  the I-th of N parts of the tests, in both passes
#                       (gtest's sharding); its screenshots are taken in
#                       shots-I. scripts/test.sh runs the parts side by side,
#                       each in its own prefix (the DPI is the prefix's) on
#                       its own display.
#
# A run without arguments ends with a second pass at 144 DPI (Wine's
# LogPixels, as a display at 150 %): the layout checks and the screenshots
# again (NAME-144dpi.png). The prefix is set back to 96 DPI afterwards. Then
# the English pass: the programs with an English interface language
# (LC_MESSAGES=en_US.UTF-8, scripts/wine64's KELVAROS_WINE_MESSAGES; the
# code page stays 936) and the tests that hold in either language or are
# about the English texts, at 96 and the layout and screenshots at 144 DPI
# (NAME-en.png, NAME-en-144dpi.png).
#
# Started by scripts/test.sh it reuses that run's Wine set-up; started by
# hand it sets Wine up itself. Prints the test results and exits non-zero
# when a test failed or the binaries are missing.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [ -z "${KELVAROS_WINE_OWNER:-}" ]; then
  # shellcheck source=../../scripts/wine-env.sh
  . "$repo/scripts/wine-env.sh" && kelvaros_wine_setup || { echo "tests/ui: cannot set up Wine"; exit 1; }
fi

tests=${KELVAROS_UI_TESTS:-$repo/build/win64/tests/ui/ui_tests.exe}
# The interface language of every program Wine runs from here on.
[ "${KELVAROS_UI_LANGUAGE:-}" != en ] || export KELVAROS_WINE_MESSAGES=en_US.UTF-8
export KELVAROS_APP=${KELVAROS_APP:-$repo/build/win64/kelvaros.exe}
export KELVAROS_CLI_EXE=${KELVAROS_CLI_EXE:-$repo/build/win64/kelvaros-cli.exe}
for f in "$tests" "$KELVAROS_APP" "$KELVAROS_CLI_EXE"; do
  if [ ! -f "$f" ]; then
    echo "tests/ui: $f is missing (bash scripts/build.sh win64)"
    exit 1
  fi
done

# The programs' manifests, read from their resource trees: those driven
# here, and the shipped i686 ones where they are built (this may be a
# machine that cannot run them).
manifest_rc=0
bin=$(dirname "$KELVAROS_APP")
python3 "$here/check_manifest.py" window "$KELVAROS_APP" $(ls "$bin/kelvaros-joiner.exe" 2> /dev/null) ||
  manifest_rc=1
python3 "$here/check_manifest.py" console "$KELVAROS_CLI_EXE" || manifest_rc=1
if [ "$bin" != "$repo/build/win32" ] && [ -f "$repo/build/win32/kelvaros.exe" ]; then
  python3 "$here/check_manifest.py" window "$repo/build/win32/kelvaros.exe" \
    $(ls "$repo/build/win32/kelvaros-joiner.exe" 2> /dev/null) || manifest_rc=1
  [ ! -f "$repo/build/win32/kelvaros-cli.exe" ] ||
    python3 "$here/check_manifest.py" console "$repo/build/win32/kelvaros-cli.exe" || manifest_rc=1
fi

# Without a window manager Wine draws the windows' own title bars, so the
# screenshots show captions. A setting of this test prefix only.
"$KELVAROS_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null 2>&1
# A program that crashes ends with its exception code (and a backtrace on
# stderr) instead of waiting in Wine's crash dialog.
"$KELVAROS_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1

# The screen's DPI for the programs started from now on (Wine reads it at
# each program's start).
set_dpi() {
  "$KELVAROS_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    > /dev/null 2>&1
}
set_dpi 96

# The Linux programs a test starts (par2 checks the recovery files) run on
# Wine's side: under the sid chroot's Wine, inside the chroot, which has no
# par2. It gets a copy of this machine's (it runs on the chroot's newer C++
# and OpenMP libraries), in the build folder that scripts/wine-sid binds
# into the chroot, named by $KELVAROS_PAR2.
if [ "${KELVAROS_WINE_SID:-0}" = 1 ] && [ -z "${KELVAROS_PAR2:-}" ] && [ -x /usr/bin/par2 ]; then
  par2_copy=$(dirname "$tests")/linux/par2
  mkdir -p "$(dirname "$par2_copy")" && cp /usr/bin/par2 "$par2_copy" && export KELVAROS_PAR2=$par2_copy
fi

# The bitmaps the tests take, a folder per Wine and part: two runs of the
# same build side by side (wine64 and the sid Wine) never share one.
shots=$(dirname "$tests")/shots
[ "${KELVAROS_WINE_SID:-0}" = 1 ] && shots=$shots-sid
if [ -n "${KELVAROS_UI_SHARD:-}" ]; then
  export GTEST_SHARD_INDEX=$(( ${KELVAROS_UI_SHARD%/*} - 1 ))
  export GTEST_TOTAL_SHARDS=${KELVAROS_UI_SHARD#*/}
  shots=$shots-${KELVAROS_UI_SHARD%/*}
fi
rm -rf "$shots"
mkdir -p "$shots"
export KELVAROS_UI_SHOTS=$shots

# A generous guard against a hung run, not a time check. scripts/wine-test
# runs it once more when Wine itself did not start it.
(cd "$(dirname "$tests")" &&
  "$repo/scripts/wine-test" timeout 3600 "$KELVAROS_WINE" "$tests" --gtest_color=no "$@")
rc=$?
[ $rc -eq 124 ] && echo "tests/ui: ui_tests.exe did not finish within an hour"

high_dpi=${KELVAROS_UI_HIGH_DPI:-}
[ -n "$high_dpi" ] || { [ $# -eq 0 ] && high_dpi=1 || high_dpi=0; }
if [ "$high_dpi" = 1 ]; then
  echo "tests/ui: the layout checks and screenshots again at 144 DPI"
  set_dpi 144
  (cd "$(dirname "$tests")" &&
    "$repo/scripts/wine-test" timeout 1200 "$KELVAROS_WINE" "$tests" --gtest_color=no \
    --gtest_filter='Layout.*:Screenshots.*:SfxOptions.Screenshots:Joiner.PasswordPromptRefusesEmptyAndTooLongPasswords:Joiner.SetMadeOnTheSplitPageJoinsByItself:JoinerMissingPiece.AskedForUntilItIsBack:JoinerTexts.CommentFirstThenAgreementThenTheJoin')
  high_rc=$?
  set_dpi 96
  [ $high_rc -eq 0 ] || rc=$high_rc
fi
english=${KELVAROS_UI_ENGLISH:-}
if [ -z "$english" ]; then
  english=0
  if [ $# -eq 0 ] && [ "${KELVAROS_UI_LANGUAGE:-}" != en ]; then
    case ${KELVAROS_UI_SHARD:-1/1} in 1/*) english=1 ;; esac
  fi
fi
if [ "$english" = 1 ]; then
  # The tests written for either language, and the English ones (which a
  # Chinese run skips).
  english_tests='Layout.*:Keyboard.*:English.*:Screenshots.ThreePages:Screenshots.AFolderThatCannotBeMadeNamesTheCause:ExplorerMenu.VerbsAreEnglishOnAnEnglishSystem:Joiner.SameEnglishDialogsOnAnEnglishSystem'
  english_high_dpi='Layout.*:Screenshots.ThreePages:Screenshots.AFolderThatCannotBeMadeNamesTheCause'
  run_english() {
    (cd "$(dirname "$tests")" &&
      env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS KELVAROS_UI_LANGUAGE=en \
        KELVAROS_WINE_MESSAGES=en_US.UTF-8 \
        "$repo/scripts/wine-test" timeout 1200 "$KELVAROS_WINE" "$tests" --gtest_color=no "$@")
  }
  echo "tests/ui: the English pass (LC_MESSAGES=en_US.UTF-8)"
  run_english --gtest_filter="$english_tests" || rc=$?
  if [ "$high_dpi" = 1 ]; then
    echo "tests/ui: the English pass's layout checks and screenshots at 144 DPI"
    set_dpi 144
    run_english --gtest_filter="$english_high_dpi" || rc=$?
    set_dpi 96
  fi
fi
[ $manifest_rc -eq 0 ] || { echo "tests/ui: a program's manifest is wrong (above)"; [ $rc -ne 0 ] || rc=1; }

if compgen -G "$shots/*.bmp" > /dev/null; then
  flavour=$(basename "$(dirname "$(dirname "$(dirname "$tests")")")")
  [ "${KELVAROS_WINE_SID:-0}" = 1 ] && flavour=$flavour-sid
  png=${KELVAROS_UI_PNG:-$repo/build/screenshots/$flavour}
  mkdir -p "$png"
  if ! python3 "$here/bmp2png.py" "$png" "$shots"/*.bmp; then
    echo "tests/ui: the screenshots could not be converted"
    rc=1
  fi
fi
exit $rc
