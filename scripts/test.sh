#!/usr/bin/env bash
# Builds everything and runs every test suite, then prints one summary line,
# "N passed, N failed", counting suites (test binaries and test scripts).
# Exits non-zero when anything failed, a build included.
#
#   1. scripts/install-deps.sh (as root; KELVAROS_SKIP_DEPS=1 skips it)
#   2. scripts/build.sh for native, win32 and win64; win32 with its test
#      programs (KELVAROS_WIN32_TESTS=ON) only where this kernel runs
#      32-bit x86 code (scripts/sid-chroot.sh probe, asked first); a
#      flavour that fails to build counts as one failed suite, and whatever
#      of it did build is still tested. The asan lane (below) starts once
#      win32 is built.
#   3. the Wine prefixes, once per run: build/wineprefix for wine64 (on an
#      Xvfb display that scripts/wine-env.sh starts) and build/wineprefix-sid
#      for the sid chroot's Wine (scripts/wine-sid), on every machine; each
#      is copied for the window tests (build/wineprefix-ui-1 and -2,
#      build/wineprefix-sid-ui-32 and -64), which change the prefix's
#      registry (the DPI) while the other suites run, and which get an Xvfb
#      display each. KELVAROS_KEEP_WINEPREFIX=1 reuses them.
#   4. the suites, in lanes that run side by side, each lane's suites one
#      after another:
#        windows-wine64-1, windows-wine64-2
#                        tests/ui/run.sh on build/win64/kelvaros.exe, half
#                        of the tests each (KELVAROS_UI_SHARD), both passes
#                        (96 and 144 DPI); part 1 then the English pass (a
#                        compact set with an English interface language,
#                        about a minute: tests/ui/run.sh)
#        windows-sid-win32  tests/ui/run.sh on build/win32/kelvaros.exe under
#                        the sid Wine (where 32-bit code runs), with its
#                        English pass
#        windows-sid-win64  tests/ui/run.sh on build/win64/kelvaros.exe under
#                        the sid Wine, on every machine, with its English pass
#        wine64          the environment check (code page 936, CJK font,
#                        LZO under Wine), the win64 unit tests
#                        (build/win64/tests/unit/<layer>_tests.exe), and
#                        sets with Chinese names carried between
#                        build/win64/kelvaros-cli.exe and the Linux program
#                        (KELVAROS_CROSS_CLI)
#        wine64-cli      tests/cli/run.sh on build/win64/kelvaros-cli.exe
#        wine-sid        the sid Wine: where 32-bit code runs, its
#                        environment check, the win32 unit tests, tests/cli
#                        on build/win32/kelvaros-cli.exe, the Linux
#                        program's self-joining sets joined by the i686
#                        joiner program (tests/cli's sfx group), sets
#                        carried between the Linux program and
#                        build/win32/kelvaros-cli.exe; then, on every
#                        machine, the win64 unit tests under this Wine
#        native          the native unit tests (ctest, one suite a binary),
#                        those of transforms, recovery and core once more
#                        with every vector path off (KELVAROS_CPU_OFF=all),
#                        tests/cli/run.sh on build/native/kelvaros,
#                        tests/packages/run.sh (completion, cmake --install,
#                        the Debian package installed and removed as root,
#                        the Windows zip)
#        fuzz            build/fuzz (clang, libFuzzer; scripts/sanitize.sh),
#                        which replays the saved crashes and fuzzes each
#                        target for KELVAROS_FUZZ_SECONDS (default 15);
#                        started before the win64 build
#        asan            build/asan (g++, ASan+UBSan; scripts/sanitize.sh):
#                        the unit tests on it; started before the win64
#                        build
#        asan-cli        tests/cli on build/asan, once the asan lane has
#                        built it, beside the asan unit tests
#      The sanitizer flavours are built at low priority beside the win64
#      build, and at the normal one once it is done, beside the Wine suites (KELVAROS_SKIP_SANITIZERS=1 skips them).
#      Each lane writes build/lanes/<lane>.log; a line per finished suite
#      is printed as it finishes, and the lanes' logs one after another
#      when all are done, then each suite's time and the summary.
#      On a kernel that cannot run 32-bit x86 code (or with
#      KELVAROS_NO_I686=1, to try that path) the i686 suites are named as
#      not run, and count as one failed suite only with
#      KELVAROS_REQUIRE_I686=1. The window tests' screenshots go to
#      build/screenshots/ (scripts/refresh-screenshots.sh copies them into
#      docs/); nothing is written into the checkout outside build/.
#   A test program that Wine itself failed to start (no test output, only
#   Wine's own error) is run once more (scripts/wine-test); the summary
#   names the suite as retried. A failed suite whose output holds Wine's
#   own errors is named with the first of them.
#
# For working on this script (a run with any of these is not a whole test run):
#   KELVAROS_TEST_BUILDS="native win64"   the flavours to build (default all
#                        three); the others are tested as they are built
#   KELVAROS_TEST_LANES="wine64 native"   the lanes to run (default all)
#   KELVAROS_TEST_SUITES=REGEX            only the suites whose names match
#                        (grep -E), e.g. 'win64 core|tests/ui \(wine64'
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

t0=$(date +%s)
lanes_dir=$repo/build/lanes
rm -rf "$lanes_dir"
mkdir -p "$lanes_dir"
# Each shell's results, a line a suite: KIND<tab>SECONDS<tab>LANE<tab>I686<tab>NAME
# (KIND pass, fail, notrun or retried; I686 1 for the shipped i686 programs).
results=$lanes_dir/main.results
: > "$results"
lane=main
lane_log=
i686=0

record() {
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$lane" "$i686" "$3" >> "$results"
}

suite_wanted() {
  [ -z "${KELVAROS_TEST_SUITES:-}" ] || grep -qE -- "$KELVAROS_TEST_SUITES" <<< "$1"
}

suite_wanted_any() {
  local name
  for name; do
    suite_wanted "$name" && return 0
  done
  return 1
}

# run_suite NAME COMMAND...: one suite, counted by its exit status, in a
# lane (its output goes to the lane's log).
run_suite() {
  local name=$1 start rc seconds off wine_err
  shift
  if ! suite_wanted "$name"; then
    echo "==== skipped $name (KELVAROS_TEST_SUITES)"
    return 0
  fi
  echo
  echo "==== $name"
  off=$(stat -c %s "$lane_log")
  start=$(date +%s)
  "$@" 3>&-
  rc=$?
  seconds=$(( $(date +%s) - start ))
  # What the suite printed, to tell Wine's failures from the tests'.
  if tail -c +$((off + 1)) "$lane_log" | grep -aq '^wine-test: Wine did not start'; then
    record retried "$seconds" "$name"
  fi
  if [ $rc -eq 0 ]; then
    record pass "$seconds" "$name"
    echo "==== PASS $name (${seconds}s)"
    echo "[$lane] PASS $name (${seconds}s)" >&3
  else
    wine_err=$(tail -c +$((off + 1)) "$lane_log" | "$repo/scripts/wine-test" --wine-errors | head -n1)
    [ -z "$wine_err" ] || wine_err=" (Wine's own error in its output: $wine_err)"
    record fail "$seconds" "$name$wine_err"
    echo "==== FAIL $name (exit $rc, ${seconds}s)"
    echo "[$lane] FAIL $name (exit $rc, ${seconds}s)" >&3
  fi
  return $rc
}

fail_suite() {
  record fail 0 "$1"
  echo "==== FAIL $1"
  [ "$lane" = main ] || echo "[$lane] FAIL $1" >&3
}

not_run() {
  record notrun 0 "$1"
  echo "not run: $1"
}

# start_lane NAME FUNCTION [ARG...]: FUNCTION's suites in the background,
# its output in build/lanes/NAME.log.
lane_names=()
lane_pids=()
start_lane() {
  local name=$1 fn=$2
  shift 2
  if [ -n "${KELVAROS_TEST_LANES:-}" ] && [[ " $KELVAROS_TEST_LANES " != *" $name "* ]]; then
    not_run "lane $name (KELVAROS_TEST_LANES)"
    return 0
  fi
  lane_names+=("$name")
  (
    lane=$name
    lane_log=$lanes_dir/$name.log
    results=$lanes_dir/$name.results
    : > "$results"
    lane_start=$(date +%s)
    "$fn" "$@"
    echo $(( $(date +%s) - lane_start )) > "$lanes_dir/$name.seconds"
  ) > "$lanes_dir/$name.log" 2>&1 < /dev/null &
  lane_pids+=($!)
  echo "==== lane $name started: build/lanes/$name.log"
}
# descendants PID: PID and every process below it.
descendants() {
  local child
  echo "$1"
  for child in $(ps -o pid= --ppid "$1" 2> /dev/null); do
    descendants "$child"
  done
}
# lanes_to_normal_priority NAME...: the lanes' processes (a low-priority
# build among them) at the normal priority from now on; the processes they
# start later inherit it. Only root may raise a priority: for others the
# lanes stay as they are.
lanes_to_normal_priority() {
  local i name pids
  for name; do
    for i in "${!lane_names[@]}"; do
      [ "${lane_names[$i]}" = "$name" ] || continue
      pids=$(descendants "${lane_pids[$i]}")
      # shellcheck disable=SC2086
      renice -n 0 -p $pids > /dev/null 2>&1 || true
    done
  done
}
stop_lanes() {
  local pid
  for pid in "${lane_pids[@]+"${lane_pids[@]}"}"; do
    kill "$pid" 2> /dev/null
  done
  exit 130
}
trap stop_lanes INT TERM

# The suites' lines of every results file, in lane order.
all_results() {
  local name
  cat "$lanes_dir/main.results"
  for name in "${lane_names[@]+"${lane_names[@]}"}"; do
    cat "$lanes_dir/$name.results" 2> /dev/null
  done
}

summary() {
  local kind seconds where tag name passed=0 failed=0 name_ i686_ran=0
  echo
  echo "==== test.sh finished in $(( $(date +%s) - t0 ))s"
  if [ ${#lane_names[@]} -gt 0 ]; then
    echo "lanes (each one's time; they ran side by side):"
    for name_ in "${lane_names[@]}"; do
      echo "  $name_ $(cat "$lanes_dir/$name_.seconds" 2> /dev/null || echo '?')s"
    done
  fi
  echo "suites (lane, result, time):"
  while IFS=$'\t' read -r kind seconds where tag name; do
    case $kind in
      pass) printf '  %-15s PASS %5ss  %s\n' "$where" "$seconds" "$name" ;;
      fail) printf '  %-15s FAIL %5ss  %s\n' "$where" "$seconds" "$name" ;;
    esac
    [ "$tag" = 1 ] && [ "$kind" != notrun ] && i686_ran=1
  done < <(all_results)
  if [ "$i686_ran" = 1 ]; then
    echo "ran: the i686 suites under the sid chroot's Wine:"
    while IFS=$'\t' read -r kind seconds where tag name; do
      [ "$tag" = 1 ] || continue
      case $kind in
        pass) echo "  PASS ${seconds}s $name" ;;
        fail) echo "  FAIL ${seconds}s $name" ;;
      esac
    done < <(all_results)
  fi
  while IFS=$'\t' read -r kind seconds where tag name; do
    case $kind in
      pass) passed=$((passed + 1)) ;;
      fail) failed=$((failed + 1)) ;;
      notrun) echo "not run: $name" ;;
    esac
  done < <(all_results)
  while IFS=$'\t' read -r kind seconds where tag name; do
    [ "$kind" = retried ] &&
      echo "retried: $name (Wine did not start a test program; it ran once more)"
  done < <(all_results)
  while IFS=$'\t' read -r kind seconds where tag name; do
    [ "$kind" = fail ] && echo "failed: $name"
  done < <(all_results)
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

# 1. dependencies
if [ "${KELVAROS_SKIP_DEPS:-0}" != 1 ] && [ "$(id -u)" -eq 0 ]; then
  if ! bash scripts/install-deps.sh; then
    fail_suite "install-deps"
    summary
  fi
fi

# The unit tests and the command-line tests built with ASan and UBSan, built
# at low priority (nice) beside the win64 build.
lane_asan() {
  local layer start
  [ "${KELVAROS_SKIP_SANITIZERS:-0}" != 1 ] || return 0
  if ! suite_wanted_any "asan "{core,selfjoin,recovery,transforms,platform}_tests "tests/cli asan"; then
    touch "$lanes_dir/asan.unbuilt"
    return 0
  fi
  echo
  echo "==== build asan"
  start=$(date +%s)
  if bash scripts/sanitize.sh build-asan; then
    echo "[$lane] built asan ($(( $(date +%s) - start ))s)" >&3
    # tests/cli on it runs in the asan-cli lane from here on.
    touch "$lanes_dir/asan.built"
    for layer in core selfjoin recovery transforms platform; do
      run_suite "asan ${layer}_tests" bash scripts/sanitize.sh unit "$layer"
    done
  else
    touch "$lanes_dir/asan.unbuilt"
    fail_suite "build asan"
  fi
}

# tests/cli on build/asan, beside the asan unit tests once the asan lane
# (process ASAN_LANE_PID) has built it: the two are the run's last suites.
lane_asan_cli() {
  [ "${KELVAROS_SKIP_SANITIZERS:-0}" != 1 ] || return 0
  while [ ! -e "$lanes_dir/asan.built" ] && [ ! -e "$lanes_dir/asan.unbuilt" ]; do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 5
  done
  [ -e "$lanes_dir/asan.built" ] || return 0
  run_suite "tests/cli asan" bash scripts/sanitize.sh cli
}

# The fuzz targets (tests/fuzz/run.sh), each for a bounded time, built at
# low priority (nice) beside the win64 build.
lane_fuzz() {
  local target start
  [ "${KELVAROS_SKIP_SANITIZERS:-0}" != 1 ] || return 0
  suite_wanted_any "fuzz "{trailer,set_reader,join,pe_icon,packet_reader,lzo_expand,repair,sealed_open,sealed_reader} || return 0
  echo
  echo "==== build fuzz"
  start=$(date +%s)
  if bash scripts/sanitize.sh build-fuzz; then
    echo "[$lane] built fuzz ($(( $(date +%s) - start ))s)" >&3
    for target in trailer set_reader join pe_icon packet_reader lzo_expand repair sealed_open sealed_reader; do
      run_suite "fuzz $target" env KELVAROS_FUZZ_TARGETS=$target bash tests/fuzz/run.sh
    done
  else
    fail_suite "build fuzz"
  fi
}

# 2. builds. Unlike the suites, a build is only counted when it fails. Each
# flavour is built as far as it goes (make -k), so one broken target does
# not hide the other suites' results; the test binaries and programs are
# relinked first, so nothing left from an earlier build is run.
declare -A built
# Whether this kernel runs 32-bit x86 code is known before anything is
# configured: the win32 test programs are built only where they can run.
i686_runs=0
bash scripts/sid-chroot.sh probe && i686_runs=1
win32_tests=OFF
[ "$i686_runs" = 0 ] || win32_tests=ON
i686_cause="this kernel cannot run 32-bit x86 code (int 0x80 faults), so no Wine can run them here"
[ "${KELVAROS_NO_I686:-0}" != 1 ] || i686_cause="KELVAROS_NO_I686=1 says this kernel cannot run 32-bit x86 code"
i686_why="the i686 suites (win32 unit tests, tests/cli and tests/ui on build/win32, the Linux program's self-joining sets): $i686_cause; the win32 test programs were not built"
# Standard output of this script, for the lanes' one-line progress (the
# suites' programs do not get it: none may hold it open).
exec 3>&1
for flavour in native win32 win64; do
  if [ -z "${KELVAROS_TEST_BUILDS:-}" ] || grep -qw -- "$flavour" <<< "$KELVAROS_TEST_BUILDS"; then
    echo
    echo "==== build $flavour"
    start=$(date +%s)
    rm -f build/$flavour/tests/unit/*_tests build/$flavour/tests/unit/*_tests.exe \
          build/$flavour/kelvaros build/$flavour/*.exe
    if KELVAROS_SKIP_DEPS=1 KELVAROS_KEEP_GOING=1 KELVAROS_WIN32_TESTS=$win32_tests \
       bash scripts/build.sh "$flavour" 3>&-; then
      echo "==== build $flavour done in $(( $(date +%s) - start ))s"
    else
      fail_suite "build $flavour"
    fi
  fi
  # Configured: its tests run, and a binary that did not build fails.
  [ -f build/$flavour/CMakeCache.txt ] && built[$flavour]=1
  # The sanitizer flavours need only the i686 joiner program (build/win32)
  # from the builds: their lanes start here.
  if [ "$flavour" = win32 ]; then
    rm -f "$lanes_dir/asan.built" "$lanes_dir/asan.unbuilt"
    start_lane asan lane_asan
    if [[ " ${lane_names[*]} " == *" asan "* ]]; then
      start_lane asan-cli lane_asan_cli "${lane_pids[${#lane_pids[@]} - 1]}"
    fi
    start_lane fuzz lane_fuzz
  fi
done

# The sanitizer builds went at low priority beside the builds above, so as
# not to delay the Wine lanes; from here on every lane shares the machine
# alike, or the sanitizer lanes would wait for all the others to end and
# then run alone.
lanes_to_normal_priority asan asan-cli fuzz

# 3. Wine. LANG/LC_ALL are zh_CN.UTF-8 for Wine only: the other suites
# keep the caller's locale (tests/*/run.sh source wine-env.sh to get it).
saved_lang=${LANG-__unset__}
saved_lc_all=${LC_ALL-__unset__}
restore_locale() {
  if [ "$saved_lang" = __unset__ ]; then unset LANG; else export LANG="$saved_lang"; fi
  if [ "$saved_lc_all" = __unset__ ]; then unset LC_ALL; else export LC_ALL="$saved_lc_all"; fi
}

# sid_env runs a command with the environment scripts/wine-env.sh gives with
# KELVAROS_WINE_SID=1.
sid_env() {
  env KELVAROS_WINE_SID=1 KELVAROS_WINE="$repo/scripts/wine-sid" \
    KELVAROS_WINESERVER="$repo/scripts/wineserver-sid" \
    KELVAROS_SID_WINEPREFIX="$repo/build/wineprefix-sid" \
    WINEPREFIX="$repo/build/wineprefix-sid" "$@"
}
sid_prefix() {
  sid_env bash -c '. scripts/wine-env.sh && kelvaros_wine_env && kelvaros_wine_prefix'
}
sid_check() {
  sid_env bash -c '. scripts/wine-env.sh && kelvaros_wine_env && kelvaros_wine_check'
}

# copy_prefix FROM TO: the window tests' own copy of a new prefix (kept with
# KELVAROS_KEEP_WINEPREFIX=1 when it is there).
copy_prefix() {
  if [ "${KELVAROS_KEEP_WINEPREFIX:-0}" = 1 ] && [ -f "$2/.kelvaros-ready" ]; then
    return 0
  fi
  rm -rf "$2" && cp -a "$1" "$2"
}

wine_ready=
if [ -n "${built[win64]:-}" ]; then
  echo
  echo "==== wine prefix"
  if [ "${KELVAROS_KEEP_WINEPREFIX:-0}" != 1 ]; then
    rm -rf "$repo/build/wineprefix"
  fi
  # shellcheck source=wine-env.sh
  if . scripts/wine-env.sh && kelvaros_wine_setup 3>&-; then
    wine_ready=1
  else
    fail_suite "wine prefix"
  fi
  restore_locale
fi


# The sid chroot's Wine runs the win64 suites on every machine, and the
# shipped i686 programs where this kernel runs 32-bit code.
sid_ready=
sid_pid=
if [ -n "${built[win32]:-}" ] && [ "$i686_runs" = 0 ]; then
  if [ "${KELVAROS_REQUIRE_I686:-0}" = 1 ]; then
    fail_suite "$i686_why"
  else
    not_run "$i686_why"
  fi
fi
if [ -n "${built[win64]:-}" ] || { [ -n "${built[win32]:-}" ] && [ "$i686_runs" = 1 ]; }; then
  echo
  echo "==== sid Wine prefix"
  if [ "$(id -u)" -ne 0 ]; then
    fail_suite "sid Wine (scripts/wine-sid needs root)"
  elif ! bash scripts/sid-chroot.sh check; then
    fail_suite "sid chroot missing or broken (scripts/sid-chroot.sh install)"
  else
    if [ "${KELVAROS_KEEP_WINEPREFIX:-0}" != 1 ]; then
      rm -rf "$repo/build/wineprefix-sid"
    fi
    # Made while the wine64 prefix is copied (on this shell's display).
    sid_prefix > "$lanes_dir/sid-prefix.log" 2>&1 3>&- &
    sid_pid=$!
  fi
fi

# The win64 window tests in two parts side by side: the longest suite.
ui_parts="1 2"
if [ -n "$wine_ready" ]; then
  for part in $ui_parts; do
    if ! copy_prefix "$repo/build/wineprefix" "$repo/build/wineprefix-ui-$part"; then
      wine_ready=
      fail_suite "wine prefix (its copy for the window tests)"
      break
    fi
  done
fi
if [ -n "$sid_pid" ]; then
  if wait "$sid_pid" && copy_prefix "$repo/build/wineprefix-sid" "$repo/build/wineprefix-sid-ui-32" &&
     copy_prefix "$repo/build/wineprefix-sid" "$repo/build/wineprefix-sid-ui-64"; then
    sid_ready=1
  else
    cat "$lanes_dir/sid-prefix.log"
    fail_suite "sid Wine prefix"
  fi
fi

# An Xvfb display for each run of the window tests, started here one after
# another (two scripts starting theirs at once could pick the same one).
# Without wine-env.sh's functions tests/ui/run.sh starts its own.
xvfb_pids=()
# new_display VAR: VAR is set to a new display's name (left empty without
# wine-env.sh's functions: tests/ui/run.sh then starts its own Xvfb).
new_display() {
  local display=${DISPLAY-__unset__} pid=${KELVAROS_XVFB_PID-}
  declare -F kelvaros_start_xvfb > /dev/null || return 0
  if kelvaros_start_xvfb 2> /dev/null 3>&-; then
    printf -v "$1" %s "$DISPLAY"
    xvfb_pids+=("$KELVAROS_XVFB_PID")
  fi
  if [ "$display" = __unset__ ]; then unset DISPLAY; else DISPLAY=$display; fi
  KELVAROS_XVFB_PID=$pid
}

# 4. the lanes.

# The window tests (tests/ui/run.sh sets up Wine by itself: its own
# wineserver for its own prefix, on its own display).
# windows_wine64 PART: the PART-th of the tests.
declare -A ui_display
windows_wine64() {
  local display=${ui_display[$1]:-}
  env -u KELVAROS_WINE_OWNER -u DISPLAY -u KELVAROS_XVFB_PID \
    ${display:+DISPLAY=$display} KELVAROS_UI_SHARD="$1/$(wc -w <<< "$ui_parts")" \
    KELVAROS_WINEPREFIX="$repo/build/wineprefix-ui-$1" bash tests/ui/run.sh
}
lane_windows_wine64() {
  [ -f tests/ui/run.sh ] && [ -n "$wine_ready" ] || return 0
  run_suite "tests/ui (wine64, part $1 of $(wc -w <<< "$ui_parts"))" windows_wine64 "$1"
}

# The window tests under the sid chroot's Wine: the shipped i686 programs
# where this kernel runs them, and the win64 ones on every machine.
# windows_sid BITS: build/win32 (32) or build/win64 (64), each in its own
# prefix on its own display.
windows_sid() {
  local flavour=win$1 display
  [ "$1" = 32 ] && display=$sid_ui_display_32 || display=$sid_ui_display_64
  env -u KELVAROS_WINE_OWNER -u DISPLAY -u KELVAROS_XVFB_PID \
    ${display:+DISPLAY=$display} KELVAROS_WINE_SID=1 \
    KELVAROS_SID_WINEPREFIX="$repo/build/wineprefix-sid-ui-$1" \
    KELVAROS_UI_TESTS="$repo/build/$flavour/tests/ui/ui_tests.exe" \
    KELVAROS_APP="$repo/build/$flavour/kelvaros.exe" \
    KELVAROS_CLI_EXE="$repo/build/$flavour/kelvaros-cli.exe" \
    bash tests/ui/run.sh
}
lane_windows_sid() {
  [ -f tests/ui/run.sh ] && [ -n "$sid_ready" ] || return 0
  if [ "$1" = 32 ]; then
    [ -n "${built[win32]:-}" ] && [ "$i686_runs" = 1 ] || return 0
    i686=1
    run_suite "tests/ui win32 (sid Wine)" windows_sid 32
  else
    [ -n "${built[win64]:-}" ] || return 0
    run_suite "tests/ui win64 (sid Wine)" windows_sid 64
  fi
}

# A layer whose tests are not written yet has no binary to run.
unit_layers() {
  local layer
  for layer in core selfjoin transforms recovery platform; do
    compgen -G "tests/unit/$layer/*.cpp" > /dev/null && echo "$layer"
  done
}

# wine_unit_test FLAVOUR LAYER WINE: a unit test binary of build/FLAVOUR.
wine_unit_test() {
  local dir="build/$1/tests/unit" exe="$2_tests.exe"
  if [ ! -f "$dir/$exe" ]; then
    echo "$dir/$exe was not built"
    return 1
  fi
  # A generous guard against a hung program, not a time check.
  (cd "$dir" && "$repo/scripts/wine-test" timeout 1800 "$3" "./$exe")
}

# wine_unit_suites FLAVOUR LABEL WINE: build/FLAVOUR's unit tests under WINE.
wine_unit_suites() {
  local layer
  for layer in $(unit_layers); do
    run_suite "$1 ${layer}_tests ($2)" wine_unit_test "$1" "$layer" "$3"
  done
}

# wine_cli_suites FLAVOUR LABEL [WRAPPER...]: tests/cli on
# build/FLAVOUR/kelvaros-cli.exe, and sets with Chinese names carried
# between it and the Linux program, with the Wine that WRAPPER's
# environment names (wine64 without one).
wine_cli_suites() {
  local flavour=$1 label=$2
  shift 2
  [ -f tests/cli/run.sh ] || return 0
  run_suite "tests/cli $flavour ($label)" \
    "$@" env KELVAROS_CLI="build/$flavour/kelvaros-cli.exe" bash tests/cli/run.sh
  wine_cross_suite "$flavour" "$label" "$@"
}

# wine_cross_suite FLAVOUR LABEL [WRAPPER...]: the sets carried between
# build/FLAVOUR/kelvaros-cli.exe and the Linux program alone.
wine_cross_suite() {
  local flavour=$1 label=$2
  shift 2
  [ -f tests/cli/run.sh ] || return 0
  [ -n "${built[native]:-}" ] || return 0
  run_suite "tests/cli names between Linux and $flavour ($label)" \
    "$@" env KELVAROS_CROSS_CLI="build/$flavour/kelvaros-cli.exe" KELVAROS_CLI_GROUPS=names \
    bash tests/cli/run.sh
}

lane_wine64() {
  [ -n "$wine_ready" ] || return 0
  run_suite "wine environment" kelvaros_wine_check
  wine_unit_suites win64 wine64 "$KELVAROS_WINE"
  wine_cross_suite win64 wine64
}

# tests/cli on the win64 console program under wine64: the longest of the
# Wine suites, in a lane of its own beside the unit tests.
lane_wine64_cli() {
  [ -n "$wine_ready" ] || return 0
  [ -f tests/cli/run.sh ] || return 0
  run_suite "tests/cli win64 (wine64)" \
    env KELVAROS_CLI="build/win64/kelvaros-cli.exe" bash tests/cli/run.sh
}

# The sid chroot's Wine: the shipped i686 programs where they run, then, on
# every machine, the win64 unit tests, so that a difference between the
# two Wines shows.
lane_wine_sid() {
  [ -n "$sid_ready" ] || return 0
  export KELVAROS_SID_WINEPREFIX="$repo/build/wineprefix-sid"
  if [ -n "${built[win32]:-}" ] && [ "$i686_runs" = 1 ]; then
    i686=1
    run_suite "sid Wine environment (i686)" sid_check
    wine_unit_suites win32 "sid Wine" "$repo/scripts/wine-sid"
    wine_cli_suites win32 "sid Wine" sid_env
    if [ -f tests/cli/run.sh ] && [ -n "${built[native]:-}" ]; then
      run_suite "tests/cli native sets joined by the i686 joiner (sid Wine)" \
        env KELVAROS_SFX_WINE="$repo/scripts/wine-sid" KELVAROS_CLI_GROUPS=sfx \
        bash tests/cli/run.sh
    fi
    i686=0
  fi
  [ -z "${built[win64]:-}" ] || wine_unit_suites win64 "sid Wine" "$repo/scripts/wine-sid"
}

# The native unit tests: one suite per ctest test (one binary per layer).
native_unit_tests() {
  local log rc name verdict seconds any=
  suite_wanted_any "native "{core,selfjoin,transforms,recovery,platform}_tests || return 0
  echo
  echo "==== native unit tests (ctest)"
  log=$(mktemp)
  ctest --test-dir build/native --output-on-failure -j2 > "$log" 2>&1 3>&-
  rc=$?
  cat "$log"
  # e.g. " 1/5 Test #1: core_tests .......   Passed    2.34 sec"
  while read -r name verdict seconds; do
    any=1
    if [ "$verdict" = Passed ]; then
      record pass "$seconds" "native $name"
      echo "[$lane] PASS native $name (${seconds}s)" >&3
    else
      record fail "$seconds" "native $name ($verdict)"
      echo "[$lane] FAIL native $name ($verdict, ${seconds}s)" >&3
    fi
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.*[* ]*([A-Za-z]+).* ([0-9]+)(\.[0-9]+)? sec$/\1 \2 \3/p' "$log")
  rm -f "$log"
  if [ -z "$any" ]; then
    if [ $rc -ne 0 ]; then
      fail_suite "native unit tests (ctest exit $rc)"
    else
      echo "ctest: no native unit tests"
    fi
  fi
}

# The layers with vector paths once more with every one turned off
# (transforms/cpu_features.h), so the portable paths carry the suites too.
native_unit_tests_portable() {
  local layer
  for layer in transforms recovery core; do
    run_suite "native ${layer}_tests (vector paths off)" \
      env KELVAROS_CPU_OFF=all "build/native/tests/unit/${layer}_tests"
  done
}

lane_native() {
  if [ -n "${built[native]:-}" ]; then
    native_unit_tests
    native_unit_tests_portable
    if [ -f tests/cli/run.sh ]; then
      run_suite "tests/cli native" bash tests/cli/run.sh
    fi
    # What we ship: bash completion, cmake --install, the Debian package
    # (installed with apt-get and removed again) and the Windows zip, from
    # the flavours built above.
    if [ -n "${built[win32]:-}" ]; then
      run_suite "tests/packages" env KELVAROS_PACKAGE_NO_BUILD=1 bash tests/packages/run.sh
    fi
  fi
}



sid_ui_display_32=
sid_ui_display_64=
if [ -f tests/ui/run.sh ]; then
  if [ -n "$wine_ready" ]; then
    for part in $ui_parts; do
      new_display "ui_display[$part]"
    done
  fi
  if [ -n "$sid_ready" ]; then
    [ -z "${built[win32]:-}" ] || [ "$i686_runs" = 0 ] || new_display sid_ui_display_32
    [ -z "${built[win64]:-}" ] || new_display sid_ui_display_64
  fi
fi
echo
for part in $ui_parts; do
  start_lane "windows-wine64-$part" lane_windows_wine64 "$part"
done
[ "$i686_runs" = 0 ] || start_lane windows-sid-win32 lane_windows_sid 32
start_lane windows-sid-win64 lane_windows_sid 64
start_lane wine64 lane_wine64
start_lane wine64-cli lane_wine64_cli
start_lane wine-sid lane_wine_sid
start_lane native lane_native
for pid in "${lane_pids[@]+"${lane_pids[@]}"}"; do
  wait "$pid"
done
exec 3>&-
for name in "${lane_names[@]+"${lane_names[@]}"}"; do
  [ -f "$lanes_dir/$name.seconds" ] || fail_suite "lane $name ended before its last suite"
done

for name in "${lane_names[@]+"${lane_names[@]}"}"; do
  echo
  echo "######## lane $name ($(cat "$lanes_dir/$name.seconds" 2> /dev/null || echo '?')s): build/lanes/$name.log"
  cat "$lanes_dir/$name.log"
done

if [ -n "$wine_ready" ]; then
  kelvaros_wine_cleanup
fi
for pid in "${xvfb_pids[@]+"${xvfb_pids[@]}"}"; do
  kill "$pid" 2> /dev/null
done
summary
