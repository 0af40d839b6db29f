#!/usr/bin/env bash
# Builds a static libsodium.a for each mingw triplet from Debian's libsodium
# source package, into build/deps/libsodium-<triplet>/{include,lib}. The
# mingw CMake flavours find it through -DKELVAROS_SODIUM_ROOT
# (cmake/Sodium.cmake). Cached (scripts/mingw-deps.sh).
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

cflags="-O2 -ffunction-sections -fdata-sections"
confflags="--disable-shared --enable-static --disable-ssp --disable-pie --without-pthreads"
dep_name=libsodium
dep_package=libsodium
dep_src_glob='libsodium-[0-9]*'
dep_stamp="$cflags $confflags"

# Debian's source package carries no generated configure (its own build
# runs autoreconf, as here; once, in the unpacked sources).
sodium_prepare() {
  [ ! -x "$1/configure" ] || return 0
  mingw_deps_log "autoreconf in $(basename "$1")"
  (cd "$1" && autoreconf -fi > /dev/null 2>&1) ||
    { echo "build-sodium-mingw.sh: autoreconf failed (autoconf, automake, libtool: scripts/install-deps.sh)" >&2; return 1; }
}
dep_prepare=sodium_prepare

dep_label=libsodium
dep_version_want=1.0.18
dep_version_file=configure.ac
dep_version_sed='s/^AC_INIT(\[libsodium\],\[\([^]]*\)\].*/\1/p'

# sodium_build TRIPLET CC SRC PREFIX
sodium_build() {
  local t=$1 cc=$2 src=$3 prefix=$4 obj="$deps/obj-libsodium-$1"
  rm -rf "$obj"
  mkdir -p "$obj"
  # An out-of-tree build: the unpacked sources stay clean for the other triplet.
  # shellcheck disable=SC2086
  (cd "$obj" && CC="$cc" CFLAGS="$cflags" "$src/configure" -q --host="$t" \
      --prefix="$prefix" $confflags > configure.log) ||
    { echo "build-sodium-mingw.sh: $t: configure failed (see $obj/config.log)" >&2; return 1; }
  # Two jobs at a time: the machine has two cores and is shared.
  make -C "$obj" -s -j2 install > "$obj/make.log" 2>&1 ||
    { tail -n 30 "$obj/make.log" >&2; echo "build-sodium-mingw.sh: $t: build failed" >&2; return 1; }
  rm -rf "$obj" "$prefix/lib/pkgconfig" "$prefix/lib/libsodium.la"
  # A link check: sodium_init, Argon2id and an XChaCha20-Poly1305 round
  # trip. Under wine64 the x86_64 build of it also runs.
  "$cc" -O2 -Wall -Wextra -static -DSODIUM_STATIC -I"$prefix/include" \
    "$repo/scripts/checks/sodium_smoke.c" "$prefix/lib/libsodium.a" \
    -o "$prefix/sodium_smoke.exe"
}
dep_build=sodium_build

. "$(dirname "${BASH_SOURCE[0]}")/mingw-deps.sh"
mingw_deps_main "$@"
