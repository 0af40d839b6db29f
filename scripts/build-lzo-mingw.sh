#!/usr/bin/env bash
# Builds a static liblzo2.a for each mingw triplet from Debian's lzo2 source
# package, into build/deps/lzo-<triplet>/{include/lzo,lib}. The mingw CMake
# flavours find it through -DKELVAROS_LZO_ROOT. Cached: a triplet whose
# library was built from the same sources and flags is skipped.
#
# The sources are compiled directly with the cross compiler, as LZO's own
# B/generic/build.sh does, instead of through configure: quicker, and no
# cross-configure probing. LZO_CFG_MODERN_C matches Debian's own build
# (memcpy instead of hand-rolled unaligned copies).
#
# Usage: scripts/build-lzo-mingw.sh [triplet...]   (default: both)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$repo/build/deps"
srcroot="$deps/src"
triplets=("$@")
[ ${#triplets[@]} -gt 0 ] || triplets=(i686-w64-mingw32 x86_64-w64-mingw32)
cflags="-O2 -DLZO_CFG_MODERN_C=1"

cc_for() { # the posix-threads compiler, as the CMake flavours use
  if command -v "$1-gcc-posix" > /dev/null; then echo "$1-gcc-posix"; else echo "$1-gcc"; fi
}
stamp_for() { # the line that identifies one built library
  echo "lzo $1 $2 $("$(cc_for "$1")" -dumpfullversion) $cflags"
}

# Nothing to do when every triplet is already built from the unpacked sources.
src=$(ls -d "$srcroot"/lzo2-* 2>/dev/null | head -n1 || true)
if [ -n "$src" ]; then
  all=1
  for t in "${triplets[@]}"; do
    stamp="$deps/lzo-$t/.stamp"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$(stamp_for "$t" "$(basename "$src")")" ]; then
      all=0
    fi
  done
  if [ $all = 1 ]; then
    echo "build-lzo-mingw.sh: LZO already built for ${triplets[*]}"
    exit 0
  fi
fi

# Fetch and unpack Debian's lzo2 source package (never kept in git).
if [ -z "$src" ]; then
  mkdir -p "$srcroot"
  if ! (cd "$srcroot" && apt-get source -q lzo2); then
    if [ "$(id -u)" -ne 0 ]; then
      echo "build-lzo-mingw.sh: apt-get source lzo2 failed; run scripts/install-deps.sh as root" >&2
      exit 1
    fi
    . "$repo/scripts/deb-src.sh"
    ensure_deb_src || true
    apt-get update -q
    (cd "$srcroot" && apt-get source -q lzo2)
  fi
  src=$(ls -d "$srcroot"/lzo2-* | head -n1)
fi
version=$(sed -n 's/^#define LZO_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$src/include/lzo/lzoconf.h")
echo "build-lzo-mingw.sh: LZO $version from $(basename "$src")"
if [ "$version" != "2.10" ]; then
  echo "build-lzo-mingw.sh: warning: expected LZO 2.10, got $version" >&2
fi

for t in "${triplets[@]}"; do
  prefix="$deps/lzo-$t"
  stamp="$prefix/.stamp"
  want=$(stamp_for "$t" "$(basename "$src")")
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    echo "build-lzo-mingw.sh: $t: cached"
    continue
  fi
  start=$(date +%s)
  cc=$(cc_for "$t")
  obj="$deps/obj-lzo-$t"
  rm -rf "$obj" "$prefix"
  mkdir -p "$obj" "$prefix/lib" "$prefix/include/lzo"
  # Two compilers at a time: the machine has two cores and is shared.
  ls "$src"/src/*.c | OBJ="$obj" xargs -P2 -I{} sh -c \
    'f="$1"; shift; exec "$@" -c "$f" -o "$OBJ/$(basename "${f%.c}").o"' _ {} \
    "$cc" $cflags -I"$src/include" -I"$src" -I"$src/src" || { echo "build-lzo-mingw.sh: $t: compile failed" >&2; exit 1; }
  "$t-ar" rcs "$prefix/lib/liblzo2.a" "$obj"/*.o
  cp "$src"/include/lzo/*.h "$prefix/include/lzo/"
  rm -rf "$obj"
  # A link check: lzo_init plus a LZO1X-1 round trip. Under wine64 the
  # x86_64 build of it also runs (scripts/check-wine.sh).
  "$cc" -O2 -Wall -Wextra -static -I"$prefix/include" \
    "$repo/scripts/checks/lzo_smoke.c" "$prefix/lib/liblzo2.a" \
    -o "$prefix/lzo_smoke.exe"
  echo "$want" > "$stamp"
  echo "build-lzo-mingw.sh: $t: built in $(( $(date +%s) - start ))s"
done
