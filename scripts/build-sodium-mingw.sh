#!/usr/bin/env bash
# Builds a static libsodium.a for each mingw triplet from Debian's libsodium
# source package, into build/deps/libsodium-<triplet>/{include,lib}. The
# mingw CMake flavours find it through -DKELVAROS_SODIUM_ROOT (cmake/Sodium.cmake).
# Cached: a triplet whose library was built from the same sources and flags
# is skipped.
#
# Unlike LZO, libsodium is built through its own configure (--host): it
# decides per file which instruction sets to compile for (the run-time
# dispatch of its SSSE3/AVX2/AVX-512 paths) and which Windows calls to use,
# and that logic is not ours to copy. Static only; without the stack
# protector, so a program linking it needs no libssp; each function and
# datum in a section of its own, so --gc-sections keeps only what is called.
#
# Usage: scripts/build-sodium-mingw.sh [triplet...]   (default: both)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$repo/build/deps"
srcroot="$deps/src"
triplets=("$@")
[ ${#triplets[@]} -gt 0 ] || triplets=(i686-w64-mingw32 x86_64-w64-mingw32)
cflags="-O2 -ffunction-sections -fdata-sections"
confflags="--disable-shared --enable-static --disable-ssp --disable-pie --without-pthreads"

cc_for() { # the posix-threads compiler, as the CMake flavours use
  if command -v "$1-gcc-posix" > /dev/null; then echo "$1-gcc-posix"; else echo "$1-gcc"; fi
}
stamp_for() { # the line that identifies one built library
  echo "libsodium $1 $2 $("$(cc_for "$1")" -dumpfullversion) $cflags $confflags"
}

# Nothing to do when every triplet is already built from the unpacked sources.
src=$(ls -d "$srcroot"/libsodium-[0-9]* 2>/dev/null | head -n1 || true)
if [ -n "$src" ]; then
  all=1
  for t in "${triplets[@]}"; do
    stamp="$deps/libsodium-$t/.stamp"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$(stamp_for "$t" "$(basename "$src")")" ]; then
      all=0
    fi
  done
  if [ $all = 1 ]; then
    echo "build-sodium-mingw.sh: libsodium already built for ${triplets[*]}"
    exit 0
  fi
fi

# Fetch and unpack Debian's libsodium source package (never kept in git);
# apt-get source checks it against the signed archive index.
if [ -z "$src" ]; then
  mkdir -p "$srcroot"
  if ! (cd "$srcroot" && apt-get source -q libsodium); then
    if [ "$(id -u)" -ne 0 ]; then
      echo "build-sodium-mingw.sh: apt-get source libsodium failed; run scripts/install-deps.sh as root" >&2
      exit 1
    fi
    . "$repo/scripts/deb-src.sh"
    ensure_deb_src || true
    apt-get update -q
    (cd "$srcroot" && apt-get source -q libsodium)
  fi
  src=$(ls -d "$srcroot"/libsodium-[0-9]* | head -n1)
fi
# Debian's source package carries no generated configure (its own build
# runs autoreconf, as here; once, in the unpacked sources).
if [ ! -x "$src/configure" ]; then
  echo "build-sodium-mingw.sh: autoreconf in $(basename "$src")"
  (cd "$src" && autoreconf -fi > /dev/null 2>&1) ||
    { echo "build-sodium-mingw.sh: autoreconf failed (autoconf, automake, libtool: scripts/install-deps.sh)" >&2; exit 1; }
fi
version=$(sed -n 's/^AC_INIT(\[libsodium\],\[\([^]]*\)\].*/\1/p' "$src/configure.ac")
echo "build-sodium-mingw.sh: libsodium $version from $(basename "$src")"
if [ "$version" != "1.0.18" ]; then
  echo "build-sodium-mingw.sh: warning: expected libsodium 1.0.18, got $version" >&2
fi

for t in "${triplets[@]}"; do
  prefix="$deps/libsodium-$t"
  stamp="$prefix/.stamp"
  want=$(stamp_for "$t" "$(basename "$src")")
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    echo "build-sodium-mingw.sh: $t: cached"
    continue
  fi
  start=$(date +%s)
  cc=$(cc_for "$t")
  obj="$deps/obj-libsodium-$t"
  rm -rf "$obj" "$prefix"
  mkdir -p "$obj"
  # An out-of-tree build: the unpacked sources stay clean for the other triplet.
  # shellcheck disable=SC2086
  (cd "$obj" && CC="$cc" CFLAGS="$cflags" "$src/configure" -q --host="$t" \
      --prefix="$prefix" $confflags > configure.log) ||
    { echo "build-sodium-mingw.sh: $t: configure failed (see $obj/config.log)" >&2; exit 1; }
  # Two jobs at a time: the machine has two cores and is shared.
  make -C "$obj" -s -j2 install > "$obj/make.log" 2>&1 ||
    { tail -n 30 "$obj/make.log" >&2; echo "build-sodium-mingw.sh: $t: build failed" >&2; exit 1; }
  rm -rf "$obj" "$prefix/lib/pkgconfig" "$prefix/lib/libsodium.la"
  # A link check: sodium_init, Argon2id and an XChaCha20-Poly1305 round
  # trip. Under wine64 the x86_64 build of it also runs.
  "$cc" -O2 -Wall -Wextra -static -DSODIUM_STATIC -I"$prefix/include" \
    "$repo/scripts/checks/sodium_smoke.c" "$prefix/lib/libsodium.a" \
    -o "$prefix/sodium_smoke.exe"
  echo "$want" > "$stamp"
  echo "build-sodium-mingw.sh: $t: built in $(( $(date +%s) - start ))s"
done
