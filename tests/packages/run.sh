#!/usr/bin/env bash
# Tests of what we ship, as a user gets it:
#   - the bash completion completes the commands, each command's options as
#     --help lists them, and the presets;
#   - `cmake --install` of build/native puts the program, its manual page
#     and the completion in place;
#   - scripts/package.sh makes the Debian package, which installs with
#     `apt-get install ./kelvaros_*.deb` (as root), runs from PATH and is
#     removed again; and the zip of the Windows programs, which holds the
#     i686 programs, the help page beside them, a Windows README of its
#     own and the licence.
# KELVAROS_PACKAGE_NO_BUILD=1 packages what is built (scripts/test.sh has
# built the flavours already). The last line printed is "N passed, N failed".
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
program=$repo/build/native/kelvaros
completion=$repo/cli/completion/kelvaros

passed=0
failed=0
case_name=
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvaros-packages.XXXXXX")
installed_here=0
cleanup() {
  if [ "$installed_here" = 1 ]; then apt-get remove -y -q kelvaros > /dev/null 2>&1; fi
  rm -rf "$work"
}
trap cleanup EXIT

begin() { case_name=$1; }
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL [$case_name] $*"
}
check() {  # check DESCRIPTION COMMAND...: passes when COMMAND succeeds
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}

if [ ! -x "$program" ]; then
  echo "no program at $program (build the native flavour first)"
  echo "0 passed, 1 failed"
  exit 1
fi

# ---------------------------------------------------------------- completion

# complete_words WORD...: what the completion offers for the last word.
complete_words() {
  bash -c '
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _kelvaros
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}

begin "completion: commands"
check "commands" test "$(complete_words kelvaros '' | sort | tr '\n' ' ')" = "--help --version info join repair split verify "

# Each command's options as its usage section lists them.
usage=$("$program" --help)
section_options() {  # section_options "TITLE;TITLE...": the long options listed there
  local title titles
  IFS=';' read -ra titles <<< "$1"
  for title in "${titles[@]}"; do
    awk -v t="$title:" '$0 == t { on = 1; next } on && $0 == "" { on = 0 } on' <<< "$usage"
  done | grep -o -- '--[a-z][a-z0-9-]*' | sort -u
}
while IFS='|' read -r command sections; do
  begin "completion: $command options"
  want=$(section_options "$sections")
  got=$(complete_words kelvaros "$command" -- | sort -u)
  missing=$(comm -23 <(printf '%s\n' "$want") <(printf '%s\n' "$got"))
  if [ -n "$want" ] && [ -z "$missing" ]; then
    pass
  else
    fail "listed by --help: $(echo $want); not offered: $(echo $missing)"
  fi
done << 'LIST'
split|Split options;Self-joining executable (split);Split and join;Names (every command)
join|Join options;Split and join;Names (every command)
info|Info options;Names (every command)
verify|Verify and repair options;Names (every command)
LIST

begin "completion: presets"
presets=$("$program" split x -p no-such 2>&1 | sed -n "s/.*(\(.*\))/\1/p" | tr -d ',' | tr ' ' '\n' | sort)
check "presets offered: $(complete_words kelvaros split -p '' | sort | tr '\n' ' ')" \
  test "$(complete_words kelvaros split -p '' | sort)" = "$presets"
check "ciphers" test "$(complete_words kelvaros split --cipher b)" = blowfish
check "join -f" test "$(complete_words kelvaros join x --fo)" = --force

# ---------------------------------------------------------------- cmake --install

begin "cmake --install"
if cmake --install "$repo/build/native" --prefix "$work/prefix" > "$work/install.log" 2>&1; then
  pass
  check "the program runs" test "$("$work/prefix/bin/kelvaros" --version)" = "$("$program" --version)"
  check "manual page" test -s "$work/prefix/share/man/man1/kelvaros.1.gz"
  check "completion" cmp -s "$completion" "$work/prefix/share/bash-completion/completions/kelvaros"
  if command -v groff > /dev/null; then
    begin "manual page renders without warnings"
    zcat "$work/prefix/share/man/man1/kelvaros.1.gz" | groff -man -Tutf8 -ww -z 2> "$work/groff.err"
    check "groff: $(head -3 "$work/groff.err")" test ! -s "$work/groff.err"
  fi
else
  fail "$(tail -3 "$work/install.log")"
fi

# ---------------------------------------------------------------- packages

begin "scripts/package.sh"
if ! bash "$repo/scripts/package.sh" > "$work/package.log" 2>&1; then
  fail "$(tail -5 "$work/package.log")"
  echo "$passed passed, $failed failed"
  exit 1
fi
pass
packages=$repo/build/packages
deb=$(ls "$packages"/kelvaros_*.deb 2> /dev/null | head -1)
zip=$(ls "$packages"/kelvaros-*-windows-i686.zip 2> /dev/null | head -1)

begin "the Debian package"
if [ -z "$deb" ]; then
  fail "no .deb in $packages"
else
  depends=$(dpkg-deb -f "$deb" Depends)
  check "dependencies computed: '$depends'" grep -q 'libc6 (>=' <<< "$depends"
  dpkg-deb -c "$deb" > "$work/contents"
  check "the program in the package" grep -q ' ./usr/bin/kelvaros$' "$work/contents"
  check "the licence in the package's own doc folder" \
    grep -q ' ./usr/share/doc/kelvaros/copyright$' "$work/contents"
  check "no doc folder of another name" test -z "$(grep -o ' ./usr/share/doc/[^/]*/' \
    "$work/contents" | grep -v ' ./usr/share/doc/kelvaros/$')"
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  check "a maintainer with an address: '$maintainer'" grep -qx '[^<>]* <[^@<>]*@localhost>' <<< "$maintainer"
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the package needs root"
  elif dpkg-query -W -f='${Status}' kelvaros 2> /dev/null | grep -q 'install ok installed'; then
    echo "SKIP: a kelvaros package is installed already; left alone"
  else
    begin "apt-get install ./$(basename "$deb")"
    # apt-get takes a local package by a path with a slash.
    if (cd "$packages" && apt-get install -y -q "./$(basename "$deb")") > "$work/apt.log" 2>&1; then
      installed_here=1
      pass
      check "kelvaros on PATH is /usr/bin/kelvaros" test "$(command -v kelvaros)" = /usr/bin/kelvaros
      check "kelvaros --version from PATH" grep -qx 'kelvaros [0-9.]*' <(env -i PATH=/usr/bin:/bin kelvaros --version)
      check "man finds the page" test -s /usr/share/man/man1/kelvaros.1.gz
      begin "apt-get remove kelvaros"
      if apt-get remove -y -q kelvaros > "$work/apt.log" 2>&1; then
        installed_here=0
        pass
        check "the program is gone" test ! -e /usr/bin/kelvaros
      else
        fail "$(tail -3 "$work/apt.log")"
      fi
    else
      fail "$(tail -3 "$work/apt.log")"
    fi
  fi
fi

begin "the zip of the Windows programs"
if [ -z "$zip" ]; then
  fail "no zip in $packages"
else
  verdict=$(python3 - "$zip" << 'PY'
import struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = {n.split("/", 1)[1] for n in z.namelist() if "/" in n and not n.endswith("/")}
problems = []
for want in ("kelvaros.exe", "kelvaros-cli.exe", "kelvaros.html", "LICENSE", "README.txt"):
    if want not in names:
        problems.append("no " + want)
# The shipped programs: PE32 for i386, the window program for the GUI
# subsystem, the console program for the console.
for exe, subsystem in (("kelvaros.exe", 2), ("kelvaros-cli.exe", 3)):
    if exe not in names:
        continue
    data = z.read([n for n in z.namelist() if n.endswith("/" + exe)][0])
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    magic, = struct.unpack_from("<H", data, pe + 24)
    sub, = struct.unpack_from("<H", data, pe + 24 + 68)
    if data[pe:pe + 4] != b"PE\0\0" or machine != 0x14C or magic != 0x10B or sub != subsystem:
        problems.append("%s: machine %#x, magic %#x, subsystem %d" % (exe, machine, magic, sub))
if "README.md" in names:
    problems.append("README.md: the Linux README")
readme = z.read([n for n in z.namelist() if n.endswith("/README.txt")][0]) if "README.txt" in names else b""
if readme.count(b"\n") == 0 or readme.count(b"\n") != readme.count(b"\r\n"):
    problems.append("README.txt: not CR LF lines")
text = readme.decode("utf-8", "replace")
for part in ("kelvaros.exe", "kelvaros-cli", "BASE.exe"):
    if part not in text:
        problems.append("README.txt lacks " + part)
for linux in ("apt-get", ".deb", "build/native", "cmake"):
    if linux in text:
        problems.append("README.txt speaks of " + linux)
print("; ".join(problems))
PY
)
  if [ -z "$verdict" ]; then pass; else fail "$verdict"; fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
