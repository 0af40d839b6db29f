#!/usr/bin/env bash
# Configures and builds the three flavours from this source tree:
#   build/native  g++                      kelvaros, tests, benchmarks; it
#                 carries the i686 joiner program, so build/win32's joiner
#                 is built first
#   build/win64   x86_64-w64-mingw32 (posix threads), tested under wine64
#   build/win32   i686-w64-mingw32 (posix threads), the shipped programs
# Installs the dependencies first (scripts/install-deps.sh, as root), unless
# KELVAROS_SKIP_DEPS=1.
#
# Usage: scripts/build.sh [native|win32|win64 ...]    (default: all three)
#
# Environment:
#   KELVAROS_SKIP_DEPS=1        do not run install-deps.sh
#   KELVAROS_JOBS=N             parallel compile jobs (default 2)
#   KELVAROS_BUILD_TYPE=T       CMake build type (default Release)
#   KELVAROS_KEEP_GOING=1       build every target that can be built (make -k)
#   KELVAROS_WIN32_TESTS=ON     also build the unit tests for win32 (they
#                               cannot run here; off by default to save time)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(native win64 win32)
jobs=${KELVAROS_JOBS:-2}
build_type=${KELVAROS_BUILD_TYPE:-Release}

if [ "${KELVAROS_SKIP_DEPS:-0}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    bash "$repo/scripts/install-deps.sh"
  else
    echo "build.sh: not root, skipping install-deps.sh" >&2
  fi
fi

win32_args() {
  echo -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-i686.cmake" \
       -DKELVAROS_LZO_ROOT="$repo/build/deps/lzo-i686-w64-mingw32" \
       -DKELVAROS_TESTS="${KELVAROS_WIN32_TESTS:-OFF}"
}

# The i686 joiner program that the native command-line program carries.
# Echoes its path; nothing when it cannot be built (the native program then
# refuses --sfx).
win32_joiner() {
  local dir="$repo/build/win32"
  {
    if [ ! -f "$repo/build/deps/lzo-i686-w64-mingw32/lib/liblzo2.a" ]; then
      bash "$repo/scripts/build-lzo-mingw.sh" i686-w64-mingw32 || return 0
    fi
    if [ ! -f "$repo/build/deps/libsodium-i686-w64-mingw32/lib/libsodium.a" ]; then
      bash "$repo/scripts/build-sodium-mingw.sh" i686-w64-mingw32 || return 0
    fi
    # shellcheck disable=SC2046
    cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" $(win32_args) &&
      cmake --build "$dir" -j "$jobs" --target kelvaros-joiner
  } >&2 || return 0
  [ -f "$dir/kelvaros-joiner.exe" ] && echo "$dir/kelvaros-joiner.exe"
  return 0
}

for flavour in "${flavours[@]}"; do
  dir="$repo/build/$flavour"
  args=(-S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type")
  triplet=
  case "$flavour" in
    native)
      echo "== build.sh: native: the i686 joiner program first"
      joiner=$(win32_joiner)
      [ -n "$joiner" ] || echo "build.sh: no i686 joiner program; native --sfx is refused" >&2
      args+=(-DKELVAROS_JOINER_FILE="$joiner")
      ;;
    win64)
      triplet=x86_64-w64-mingw32
      args+=(-DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-x86_64.cmake"
             -DKELVAROS_LZO_ROOT="$repo/build/deps/lzo-x86_64-w64-mingw32")
      ;;
    win32)
      triplet=i686-w64-mingw32
      # shellcheck disable=SC2207
      args+=($(win32_args))
      ;;
    *)
      echo "build.sh: unknown flavour '$flavour' (native, win32, win64)" >&2
      exit 2
      ;;
  esac
  if [ -n "$triplet" ] && [ ! -f "$repo/build/deps/lzo-$triplet/lib/liblzo2.a" ]; then
    bash "$repo/scripts/build-lzo-mingw.sh" "$triplet"
  fi
  if [ -n "$triplet" ] && [ ! -f "$repo/build/deps/libsodium-$triplet/lib/libsodium.a" ]; then
    bash "$repo/scripts/build-sodium-mingw.sh" "$triplet"
  fi
  start=$(date +%s)
  echo "== build.sh: $flavour: configure"
  cmake "${args[@]}"
  echo "== build.sh: $flavour: build (-j$jobs)"
  if [ "${KELVAROS_KEEP_GOING:-0}" = 1 ]; then
    cmake --build "$dir" -j "$jobs" -- -k
  else
    cmake --build "$dir" -j "$jobs"
  fi
  echo "== build.sh: $flavour: done in $(( $(date +%s) - start ))s"
done
