#!/usr/bin/env bash
# Makes the release packages in build/packages/:
#   kelvaros_<version>_<arch>.deb        the Linux program, its manual page and
#                                        bash completion (cpack -G DEB in
#                                        build/native; dependencies computed
#                                        by dpkg-shlibdeps)
#   kelvaros-<version>-windows-i686.zip  the shipped Windows programs
#                                        (build/win32: kelvaros.exe,
#                                        kelvaros-cli.exe), the help page
#                                        kelvaros.html beside them (the
#                                        window program's 帮助 opens it),
#                                        README.txt (a
#                                        short Windows README,
#                                        docs/README-windows.txt, with CR LF
#                                        line ends) and LICENSE
# Builds the win32 and native flavours first (scripts/build.sh, which also
# takes its environment: KELVAROS_SKIP_DEPS=1 and the like);
# KELVAROS_PACKAGE_NO_BUILD=1 packages what is built.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

if [ "${KELVAROS_PACKAGE_NO_BUILD:-0}" != 1 ]; then
  bash scripts/build.sh win32 native
fi

version=$(sed -n 's/^project(Kelvaros VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$repo/build/packages
rm -rf "$out"
mkdir -p "$out"

# The Debian package.
(cd build/native && cpack -G DEB -B "$out/deb")
mv "$out"/deb/*.deb "$out"/
rm -rf "$out/deb"

# The zip of the Windows programs.
name=kelvaros-$version-windows-i686
stage=$out/$name
mkdir -p "$stage"
for program in kelvaros.exe kelvaros-cli.exe; do
  if [ ! -f "build/win32/$program" ]; then
    echo "package.sh: no build/win32/$program (build the win32 flavour)" >&2
    exit 1
  fi
  cp "build/win32/$program" "$stage/"
done
cp LICENSE "$stage/"
cp docs/help/kelvaros.html "$stage/"
# A README of its own for Windows users: UTF-8 marked as such, with the
# line ends Notepad reads.
{ printf '\357\273\277'; sed 's/\r*$/\r/' docs/README-windows.txt; } > "$stage/README.txt"
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"

ls -l "$out"
