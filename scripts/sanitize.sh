#!/usr/bin/env bash
# The sanitizer and fuzzing flavours, native only, for scripts/test.sh:
#
#   scripts/sanitize.sh build-asan   build/asan: g++ -Og with AddressSanitizer and
#                                    UndefinedBehaviorSanitizer: kelvaros and
#                                    the unit tests (it carries the i686
#                                    joiner program when build/win32 has one)
#   scripts/sanitize.sh build-fuzz   build/fuzz: clang -O1, -DKELVAROS_FUZZ=ON:
#                                    the fuzz targets (tests/fuzz)
#   scripts/sanitize.sh unit LAYER   build/asan/tests/unit/LAYER_tests
#   scripts/sanitize.sh cli          tests/cli/run.sh on build/asan/kelvaros
#
# Any report of a sanitizer ends the program with a failure.
# Environment: KELVAROS_JOBS=N parallel compile jobs (default 2).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
jobs=${KELVAROS_JOBS:-2}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Optimisation and debug information. The sanitizers' instrumentation makes
# -O2 with full debug information the slowest compile of the whole test run
# (about five times -Og -g1 for the same file); -Og keeps every check, and
# -g1 keeps what a report's stack trace shows (functions, files, lines).
# The fuzz targets keep -O1 for speed of execution. NDEBUG as in a release.
asan_flags="-Og -g1 -DNDEBUG"
fuzz_flags="-O1 -g1 -DNDEBUG"

case ${1:-} in
  build-asan)
    joiner=
    [ -f build/win32/kelvaros-joiner.exe ] && joiner=$repo/build/win32/kelvaros-joiner.exe
    rm -f build/asan/kelvaros build/asan/tests/unit/*_tests
    nice cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$asan_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$asan_flags" \
      -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DKELVAROS_BENCH=OFF -DKELVAROS_JOINER_FILE="$joiner" &&
      nice cmake --build build/asan -j "$jobs"
    ;;
  build-fuzz)
    rm -f build/fuzz/tests/fuzz/*_fuzz
    CC=clang CXX=clang++ nice cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$fuzz_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$fuzz_flags" \
      -DKELVAROS_FUZZ=ON -DKELVAROS_TESTS=OFF -DKELVAROS_BENCH=OFF &&
      nice cmake --build build/fuzz -j "$jobs"
    ;;
  unit)
    exe=build/asan/tests/unit/${2:-}_tests
    [ -x "$exe" ] || { echo "$exe was not built"; exit 1; }
    (cd build/asan/tests/unit && "./${2}_tests")
    ;;
  cli)
    KELVAROS_CLI=$repo/build/asan/kelvaros bash tests/cli/run.sh
    ;;
  *)
    echo "usage: scripts/sanitize.sh build-asan|build-fuzz|unit LAYER|cli" >&2
    exit 2
    ;;
esac
