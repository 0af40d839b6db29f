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
#      build/win64/tests/unit/{core,transforms,platform}_tests.exe
#   6. tests/cli/run.sh (when it exists) on build/native/kelvaros, then on
#      build/win64/kelvaros-cli.exe under Wine (KELVAROS_CLI); tests/ui/run.sh
#      (when it exists) on build/win64/kelvaros.exe. They reuse this run's
#      Wine set-up: Xvfb, prefix and the exported KELVAROS_* variables
#      (sourcing scripts/wine-env.sh again only defines its functions)
#   7. tests/packages/run.sh: completion, cmake --install, scripts/package.sh's
#      Debian package (installed and removed as root) and Windows zip
#   8. sanitizers (scripts/sanitize.sh; KELVAROS_SKIP_SANITIZERS=1 skips
#      them): build/asan (g++, ASan+UBSan) runs the unit tests and
#      tests/cli/run.sh; build/fuzz (clang, libFuzzer) replays the saved
#      crashes and fuzzes each target for KELVAROS_FUZZ_SECONDS (default 25)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

passed=0
failed=0
failures=()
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
  if ! KELVAROS_SKIP_DEPS=1 KELVAROS_KEEP_GOING=1 bash scripts/build.sh "$flavour"; then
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
  for layer in core transforms platform; do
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
  fi
fi
if [ -f tests/ui/run.sh ] && [ -n "$wine_ready" ]; then
  run_suite "tests/ui (wine64)" bash tests/ui/run.sh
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
    for layer in core transforms platform; do
      run_suite "asan ${layer}_tests" bash scripts/sanitize.sh unit "$layer"
    done
    run_suite "tests/cli asan" bash scripts/sanitize.sh cli
  else
    fail_suite "build asan"
  fi
  echo
  echo "==== build fuzz"
  if bash scripts/sanitize.sh build-fuzz; then
    for target in trailer set_reader join pe_icon; do
      run_suite "fuzz $target" env KELVAROS_FUZZ_TARGETS=$target bash tests/fuzz/run.sh
    done
  else
    fail_suite "build fuzz"
  fi
fi
summary
