# Sourced by scripts/build-lzo-mingw.sh and scripts/build-sodium-mingw.sh:
# what the two have in common. Each builds one static library per mingw
# triplet from a Debian source package into build/deps/<name>-<triplet>/,
# stamped with a line naming the sources, the compiler and the flags; a
# triplet whose stamp matches is not built again.
#
# Built libraries are also kept in a machine-wide cache, as installed
# packages are (KELVAROS_DEPS_CACHE, default /var/cache/kelvaros/deps when
# this user may write there; empty turns it off): a fresh clone on a machine
# that built the same stamp once copies it instead of compiling it again.
#
# The sourcing script sets, then calls mingw_deps_main "$@":
#   dep_name       the folder's name before the triplet (lzo, libsodium)
#   dep_package    Debian's source package (lzo2, libsodium)
#   dep_src_glob   the unpacked folder's name, a glob (lzo2-*)
#   dep_stamp      the stamp's words after the triplet and the sources
#   dep_prepare    a function run once on the unpacked sources (may be empty)
#   dep_build      a function: dep_build TRIPLET CC SRC PREFIX builds into PREFIX
#   dep_label      the library's name in messages (LZO, libsodium)
#   dep_version_want, dep_version_file, dep_version_sed
#                  the version expected, the source file that says it and
#                  the sed script that prints it from there

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$repo/build/deps"
srcroot="$deps/src"

cc_for() { # the posix-threads compiler, as the CMake flavours use
  if command -v "$1-gcc-posix" > /dev/null; then echo "$1-gcc-posix"; else echo "$1-gcc"; fi
}

mingw_deps_log() {
  echo "$(basename "$0"): $*"
}

# dep_version SRC: the version line (with a warning when it is not the one
# these scripts were written for).
dep_version() {
  local version
  version=$(sed -n "$dep_version_sed" "$1/$dep_version_file")
  [ "$version" = "$dep_version_want" ] ||
    echo "$(basename "$0"): warning: expected $dep_label $dep_version_want, got $version" >&2
  echo "$dep_label $version from $(basename "$1")"
}

# stamp_for TRIPLET SRCNAME: the line that identifies one built library.
stamp_for() {
  echo "$dep_name $1 $2 $("$(cc_for "$1")" -dumpfullversion) $dep_stamp"
}

# The machine-wide cache's folder, or nothing.
deps_cache() {
  local dir=${KELVAROS_DEPS_CACHE-/var/cache/kelvaros/deps}
  [ -n "$dir" ] || return 0
  if mkdir -p "$dir" 2> /dev/null && [ -w "$dir" ]; then
    echo "$dir"
  fi
}

# stamp_matches DIR WANT
stamp_matches() {
  [ -f "$1/.stamp" ] && [ "$(cat "$1/.stamp")" = "$2" ]
}

# from_cache TRIPLET WANT: the library copied from the machine-wide cache.
from_cache() {
  local cache prefix="$deps/$dep_name-$1" tmp
  cache=$(deps_cache)
  [ -n "$cache" ] && stamp_matches "$cache/$dep_name-$1" "$2" || return 1
  tmp="$prefix.copy.$$"
  rm -rf "$tmp" && mkdir -p "$deps" && cp -a "$cache/$dep_name-$1" "$tmp" || { rm -rf "$tmp"; return 1; }
  rm -rf "$prefix" && mv "$tmp" "$prefix"
}

# to_cache TRIPLET: a built library kept for the next clone (whole or not at all).
to_cache() {
  local cache tmp
  cache=$(deps_cache)
  [ -n "$cache" ] || return 0
  tmp="$cache/.$dep_name-$1.$$"
  rm -rf "$tmp"
  if cp -a "$deps/$dep_name-$1" "$tmp"; then
    rm -rf "$cache/$dep_name-$1" && mv "$tmp" "$cache/$dep_name-$1"
  else
    rm -rf "$tmp"
  fi
}

# fetch_sources: the unpacked source package's folder (apt-get source checks
# it against the signed archive index; never kept in git).
fetch_sources() {
  local src
  src=$(ls -d "$srcroot"/$dep_src_glob 2> /dev/null | head -n1 || true)
  if [ -z "$src" ]; then
    mkdir -p "$srcroot"
    if ! (cd "$srcroot" && apt-get source -q "$dep_package" >&2); then
      if [ "$(id -u)" -ne 0 ]; then
        echo "$(basename "$0"): apt-get source $dep_package failed; run scripts/install-deps.sh as root" >&2
        return 1
      fi
      . "$repo/scripts/deb-src.sh"
      ensure_deb_src || true
      apt-get update -q >&2
      (cd "$srcroot" && apt-get source -q "$dep_package" >&2) || return 1
    fi
    src=$(ls -d "$srcroot"/$dep_src_glob | head -n1)
  fi
  echo "$src"
}

mingw_deps_main() {
  local triplets=("$@") t name want src start cc prefix prepared=0
  [ ${#triplets[@]} -gt 0 ] || triplets=(i686-w64-mingw32 x86_64-w64-mingw32)
  src=$(fetch_sources) || exit 1
  name=$(basename "$src")
  for t in "${triplets[@]}"; do
    prefix="$deps/$dep_name-$t"
    want=$(stamp_for "$t" "$name")
    if stamp_matches "$prefix" "$want"; then
      mingw_deps_log "$t: cached"
      continue
    fi
    if from_cache "$t" "$want"; then
      mingw_deps_log "$t: copied from the machine's cache ($(deps_cache))"
      continue
    fi
    if [ $prepared = 0 ]; then
      [ -z "$dep_prepare" ] || "$dep_prepare" "$src" || exit 1
      mingw_deps_log "$(dep_version "$src")"
      prepared=1
    fi
    start=$(date +%s)
    cc=$(cc_for "$t")
    rm -rf "$prefix"
    "$dep_build" "$t" "$cc" "$src" "$prefix" || exit 1
    echo "$want" > "$prefix/.stamp"
    to_cache "$t"
    mingw_deps_log "$t: built in $(( $(date +%s) - start ))s"
  done
}
