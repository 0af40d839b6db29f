#!/usr/bin/env bash
# Builds a static liblzo2.a for each mingw triplet from Debian's lzo2 source
# package, into build/deps/lzo-<triplet>/{include/lzo,lib}. The mingw CMake
# flavours find it through -DKELVAROS_LZO_ROOT. Cached (scripts/mingw-deps.sh).
#
# The sources are compiled directly with the cross compiler, as LZO's own
# B/generic/build.sh does, instead of through configure: quicker, and no
# cross-configure probing. LZO_CFG_MODERN_C matches Debian's own build
# (memcpy instead of hand-rolled unaligned copies).
#
# Usage: scripts/build-lzo-mingw.sh [triplet...]   (default: both)
set -euo pipefail

cflags="-O2 -DLZO_CFG_MODERN_C=1"
dep_name=lzo
dep_package=lzo2
dep_src_glob='lzo2-*'
dep_stamp=$cflags
dep_prepare=

dep_label=LZO
dep_version_want=2.10
dep_version_file=include/lzo/lzoconf.h
dep_version_sed='s/^#define LZO_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p'

# lzo_build TRIPLET CC SRC PREFIX
lzo_build() {
  local t=$1 cc=$2 src=$3 prefix=$4 obj="$deps/obj-lzo-$1"
  rm -rf "$obj"
  mkdir -p "$obj" "$prefix/lib" "$prefix/include/lzo"
  # Two compilers at a time: the machine has two cores and is shared.
  # shellcheck disable=SC2086
  ls "$src"/src/*.c | OBJ="$obj" xargs -P2 -I{} sh -c \
    'f="$1"; shift; exec "$@" -c "$f" -o "$OBJ/$(basename "${f%.c}").o"' _ {} \
    "$cc" $cflags -I"$src/include" -I"$src" -I"$src/src" || { echo "build-lzo-mingw.sh: $t: compile failed" >&2; return 1; }
  "$t-ar" rcs "$prefix/lib/liblzo2.a" "$obj"/*.o
  cp "$src"/include/lzo/*.h "$prefix/include/lzo/"
  rm -rf "$obj"
  # A link check: lzo_init plus a LZO1X-1 round trip. Under wine64 the
  # x86_64 build of it also runs (scripts/wine-env.sh).
  "$cc" -O2 -Wall -Wextra -static -I"$prefix/include" \
    "$repo/scripts/checks/lzo_smoke.c" "$prefix/lib/liblzo2.a" \
    -o "$prefix/lzo_smoke.exe"
}
dep_build=lzo_build

. "$(dirname "${BASH_SOURCE[0]}")/mingw-deps.sh"
mingw_deps_main "$@"
