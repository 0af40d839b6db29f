#!/usr/bin/env bash
# Builds everything and runs every test suite, then prints one summary line,
# "N passed, N failed", counting suites (test binaries and test scripts).
# Exits non-zero when anything failed, a build included.
#
#   1. scripts/install-deps.sh (as root; KELVAROS_SKIP_DEPS=1 skips it)
#   2. scripts/build.sh for native, win64 and win32; a flavour that fails
#      to build counts as one failed suite, and whatever of it did build
#      is still tested
#   3. native unit tests through ctest: build/native/tests/unit/<layer>_tests
#   4. Wine: a new prefix (build/wineprefix; KELVAROS_KEEP_WINEPREFIX=1 reuses
#      it), then the environment check (code page 936, CJK font, LZO under
#      Wine) as a suite of its own
#   5. win64 unit tests under wine64:
#      build/win64/tests/unit/{core,selfjoin,transforms,recovery,platform}_tests.exe
#   6. tests/cli/run.sh (when it exists) on build/native/kelvaros, then on
#      build/win64/kelvaros-cli.exe under Wine (KELVAROS_CLI), and sets with
#      Chinese names carried between the two (KELVAROS_CROSS_CLI); tests/ui/run.sh
#      (when it exists) on build/win64/kelvaros.exe. They reuse this run's
#      Wine set-up: Xvfb, prefix and the exported KELVAROS_* variables
#      (sourcing scripts/wine-env.sh again only defines its functions)
#   7. the shipped i686 programs under the sid chroot's Wine (scripts/wine-sid,
#      made by install-deps.sh; scripts/sid-chroot.sh): a new prefix
#      (build/wineprefix-sid), the environment check, the win32 unit tests
#      (build win32 is configured with KELVAROS_WIN32_TESTS=ON),
#      tests/cli on build/win32/kelvaros-cli.exe, the Linux program's
#      self-joining sets run under it (tests/cli's sfx group), sets carried
#      between the Linux program and build/win32/kelvaros-cli.exe, and
#      tests/ui on build/win32/kelvaros.exe on a display of its own, at the
#      same time as the win64 window tests. On a kernel that cannot run
#      32-bit x86 code (scripts/sid-chroot.sh probe) no Wine runs them: the
#      summary names them as not run, and they count as one failed suite
#      only with KELVAROS_REQUIRE_I686=1
#   8. tests/packages/run.sh: completion, cmake --install, scripts/package.sh's
#      Debian package (installed and removed as root) and Windows zip
#   8. sanitizers (scripts/sanitize.sh; KELVAROS_SKIP_SANITIZERS=1 skips
#      them): build/asan (g++, ASan+UBSan) runs the unit tests and
#      tests/cli/run.sh; build/fuzz (clang, libFuzzer) replays the saved
#      crashes and fuzzes each target for KELVAROS_FUZZ_SECONDS (default 15)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

passed=0
failed=0
failures=()
not_run=()
t0=$(date +%s)

# run_suite NAME COMMAND...: one suite, counted by its exit status.
run_suite() {
  local name=$1 start rc
  shift
  echo
  echo "==== $name"
  start=$(date +%s)
  "$@"
  rc=$?
  if [ $rc -eq 0 ]; then
    passed=$((passed + 1))
    echo "==== PASS $name ($(( $(date +%s) - start ))s)"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "==== FAIL $name (exit $rc, $(( $(date +%s) - start ))s)"
  fi
  return $rc
}

fail_suite() {
  failed=$((failed + 1))
  failures+=("$1")
  echo "==== FAIL $1"
}

summary() {
  echo
  echo "==== test.sh finished in $(( $(date +%s) - t0 ))s"
  local f
  for f in "${not_run[@]+"${not_run[@]}"}"; do
    echo "not run: $f"
  done
  for f in "${failures[@]+"${failures[@]}"}"; do
    echo "failed: $f"
  done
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

# 2. builds. Unlike the suites, a build is only counted when it fails. Each
# flavour is built as far as it goes (make -k), so one broken target does
# not hide the other suites' results; the test binaries and programs are
# relinked first, so nothing left from an earlier build is run.
declare -A built
for flavour in native win64 win32; do
  echo
  echo "==== build $flavour"
  rm -f build/$flavour/tests/unit/*_tests build/$flavour/tests/unit/*_tests.exe \
        build/$flavour/kelvaros build/$flavour/*.exe
  if ! KELVAROS_SKIP_DEPS=1 KELVAROS_KEEP_GOING=1 KELVAROS_WIN32_TESTS=ON \
       bash scripts/build.sh "$flavour"; then
    fail_suite "build $flavour"
  fi
  # Configured: its tests run, and a binary that did not build fails.
  [ -f build/$flavour/CMakeCache.txt ] && built[$flavour]=1
done

# 3. native unit tests: one suite per ctest test (one binary per layer).
native_unit_tests() {
  local log rc line total bad
  log=$(mktemp)
  ctest --test-dir build/native --output-on-failure -j2 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  rm -f "$log"
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$line")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<< "$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    [ "$bad" -eq 0 ] || failures+=("native unit tests ($bad of $total binaries)")
  elif [ $rc -ne 0 ]; then
    fail_suite "native unit tests (ctest exit $rc)"
  else
    echo "ctest: no native unit tests"
  fi
}
if [ -n "${built[native]:-}" ]; then
  echo
  echo "==== native unit tests (ctest)"
  native_unit_tests
fi

# 4./5. Wine. LANG/LC_ALL are zh_CN.UTF-8 for Wine only: the other suites
# keep the caller's locale (tests/*/run.sh source wine-env.sh to get it).
saved_lang=${LANG-__unset__}
saved_lc_all=${LC_ALL-__unset__}
restore_locale() {
  if [ "$saved_lang" = __unset__ ]; then unset LANG; else export LANG="$saved_lang"; fi
  if [ "$saved_lc_all" = __unset__ ]; then unset LC_ALL; else export LC_ALL="$saved_lc_all"; fi
}

wine_ready=
if [ -n "${built[win64]:-}" ]; then
  echo
  echo "==== wine prefix"
  if [ "${KELVAROS_KEEP_WINEPREFIX:-0}" != 1 ]; then
    rm -rf "$repo/build/wineprefix"
  fi
  # shellcheck source=wine-env.sh
  if . scripts/wine-env.sh; then
    wine_ready=1
  else
    fail_suite "wine prefix"
  fi
  restore_locale
fi

win64_unit_test() {
  local layer=$1 exe="build/win64/tests/unit/$1_tests.exe"
  if [ ! -f "$exe" ]; then
    echo "$exe was not built"
    return 1
  fi
  # A generous guard against a hung program, not a time check.
  (cd build/win64/tests/unit &&
    timeout 1800 "$KELVAROS_WINE" "./${layer}_tests.exe")
}

if [ -n "$wine_ready" ]; then
  run_suite "wine environment" kelvaros_wine_check
  for layer in core selfjoin transforms recovery platform; do
    # A layer whose tests are not written yet has no binary to run.
    if compgen -G "tests/unit/$layer/*.cpp" > /dev/null; then
      run_suite "win64 ${layer}_tests (wine64)" win64_unit_test "$layer"
    fi
  done
fi

# 6. the programs as a user runs them: the command-line program natively
# and, under Wine, its Windows build; then the window program under Wine.
if [ -f tests/cli/run.sh ]; then
  if [ -n "${built[native]:-}" ]; then
    run_suite "tests/cli native" bash tests/cli/run.sh
  fi
  if [ -n "$wine_ready" ]; then
    run_suite "tests/cli win64 (wine64)" \
      env KELVAROS_CLI=build/win64/kelvaros-cli.exe bash tests/cli/run.sh
    if [ -n "${built[native]:-}" ]; then
      run_suite "tests/cli names between Linux and win64 (wine64)" \
        env KELVAROS_CROSS_CLI=build/win64/kelvaros-cli.exe KELVAROS_CLI_GROUPS=names \
        bash tests/cli/run.sh
    fi
  fi
fi

# 7. the i686 flavour under the sid chroot's Wine. sid_env runs a command
# with the environment scripts/wine-env.sh gives with KELVAROS_WINE_SID=1.
sid_env() {
  env KELVAROS_WINE_SID=1 KELVAROS_WINE="$repo/scripts/wine-sid" \
    KELVAROS_WINESERVER="$repo/scripts/wineserver-sid" \
    KELVAROS_SID_WINEPREFIX="$repo/build/wineprefix-sid" \
    WINEPREFIX="$repo/build/wineprefix-sid" "$@"
}
sid_prefix() {
  sid_env bash -c '. scripts/wine-env.sh && kelvaros_wine_prefix'
}
sid_check() {
  sid_env bash -c '. scripts/wine-env.sh && kelvaros_wine_check'
}
win32_unit_test() {
  local layer=$1 exe="build/win32/tests/unit/$1_tests.exe"
  if [ ! -f "$exe" ]; then
    echo "$exe was not built"
    return 1
  fi
  (cd build/win32/tests/unit &&
    KELVAROS_SID_WINEPREFIX="$repo/build/wineprefix-sid" \
      timeout 1800 "$repo/scripts/wine-sid" "./${layer}_tests.exe")
}

sid_ready=
if [ -n "${built[win32]:-}" ]; then
  echo
  echo "==== sid Wine prefix"
  if ! bash scripts/sid-chroot.sh probe; then
    i686_why="the i686 suites (win32 unit tests, tests/cli and tests/ui on build/win32, the Linux program's self-joining sets): this kernel cannot run 32-bit x86 code (int 0x80 faults), so no Wine can run them here"
    if [ "${KELVAROS_REQUIRE_I686:-0}" = 1 ]; then
      fail_suite "$i686_why"
    else
      not_run+=("$i686_why")
      echo "not run: $i686_why"
    fi
  elif [ "$(id -u)" -ne 0 ]; then
    fail_suite "sid Wine (scripts/wine-sid needs root)"
  elif ! bash scripts/sid-chroot.sh check; then
    fail_suite "sid chroot missing or broken (scripts/sid-chroot.sh install)"
  else
    if [ "${KELVAROS_KEEP_WINEPREFIX:-0}" != 1 ]; then
      rm -rf "$repo/build/wineprefix-sid"
    fi
    if sid_prefix; then
      sid_ready=1
    else
      fail_suite "sid Wine prefix"
    fi
  fi
fi
if [ -n "$sid_ready" ]; then
  run_suite "sid Wine environment (i686)" sid_check
  for layer in core selfjoin transforms recovery platform; do
    if compgen -G "tests/unit/$layer/*.cpp" > /dev/null; then
      run_suite "win32 ${layer}_tests (sid Wine)" win32_unit_test "$layer"
    fi
  done
  if [ -f tests/cli/run.sh ]; then
    run_suite "tests/cli win32 (sid Wine)" \
      sid_env KELVAROS_CLI=build/win32/kelvaros-cli.exe bash tests/cli/run.sh
    if [ -n "${built[native]:-}" ]; then
      run_suite "tests/cli native sets joined by the i686 joiner (sid Wine)" \
        env KELVAROS_SFX_WINE="$repo/scripts/wine-sid" KELVAROS_CLI_GROUPS=sfx \
        bash tests/cli/run.sh
      run_suite "tests/cli names between Linux and win32 (sid Wine)" \
        sid_env KELVAROS_CROSS_CLI=build/win32/kelvaros-cli.exe KELVAROS_CLI_GROUPS=names \
        bash tests/cli/run.sh
    fi
  fi
fi

# The window tests: win64 under wine64 here, and at the same time win32
# under the sid Wine on a display of its own (its run of tests/ui/run.sh
# sets up its own Xvfb; prefixes, wineservers and scratch folders differ).
# Its screenshots stay in build/win32; docs/screenshots come from win64.
sid_ui_log=$repo/build/tests-ui-sid.log
sid_ui_pid=
if [ -f tests/ui/run.sh ] && [ -n "$sid_ready" ]; then
  echo
  echo "==== tests/ui win32 (sid Wine) started in the background: $sid_ui_log"
  sid_ui_start=$(date +%s)
  env -u KELVAROS_WINE_OWNER -u DISPLAY -u KELVAROS_XVFB_PID KELVAROS_WINE_SID=1 \
    KELVAROS_SID_WINEPREFIX="$repo/build/wineprefix-sid" \
    KELVAROS_UI_TESTS="$repo/build/win32/tests/ui/ui_tests.exe" \
    KELVAROS_APP="$repo/build/win32/kelvaros.exe" \
    KELVAROS_CLI_EXE="$repo/build/win32/kelvaros-cli.exe" \
    KELVAROS_UI_PNG="$repo/build/win32/tests/ui/screenshots" \
    bash tests/ui/run.sh > "$sid_ui_log" 2>&1 &
  sid_ui_pid=$!
fi
if [ -f tests/ui/run.sh ] && [ -n "$wine_ready" ]; then
  run_suite "tests/ui (wine64)" bash tests/ui/run.sh
fi
sid_ui_result() {
  local rc
  wait "$sid_ui_pid"
  rc=$?
  cat "$sid_ui_log"
  echo "(finished $(( $(date +%s) - sid_ui_start ))s after it started)"
  return $rc
}
if [ -n "$sid_ui_pid" ]; then
  run_suite "tests/ui win32 (sid Wine)" sid_ui_result
fi

# 7. what we ship: bash completion, cmake --install, the Debian package
# (installed with apt-get and removed again) and the Windows zip, from the
# flavours built above.
if [ -n "${built[native]:-}" ] && [ -n "${built[win32]:-}" ]; then
  run_suite "tests/packages" env KELVAROS_PACKAGE_NO_BUILD=1 bash tests/packages/run.sh
fi

if [ -n "$wine_ready" ]; then
  kelvaros_wine_cleanup
fi

# 8. sanitizers: the unit tests and the command-line tests built with ASan
# and UBSan, then each fuzz target (tests/fuzz/run.sh) for a bounded time.
if [ "${KELVAROS_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo
  echo "==== build asan"
  if bash scripts/sanitize.sh build-asan; then
    for layer in core selfjoin recovery transforms platform; do
      run_suite "asan ${layer}_tests" bash scripts/sanitize.sh unit "$layer"
    done
    run_suite "tests/cli asan" bash scripts/sanitize.sh cli
  else
    fail_suite "build asan"
  fi
  echo
  echo "==== build fuzz"
  if bash scripts/sanitize.sh build-fuzz; then
    for target in trailer set_reader join pe_icon packet_reader lzo_expand repair; do
      run_suite "fuzz $target" env KELVAROS_FUZZ_TARGETS=$target bash tests/fuzz/run.sh
    done
  else
    fail_suite "build fuzz"
  fi
fi
summary
