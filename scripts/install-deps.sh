#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, generates the
# zh_CN.UTF-8 locale the Wine tests run under, and builds LZO for the mingw
# flavours. Idempotent: a second run changes nothing. Run as root.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# Source packages (lzo2 for the mingw flavours) need a deb-src entry; it is
# written before the one `apt-get update` below.
. "$repo/scripts/deb-src.sh"
ensure_deb_src || true

apt-get update -q

# Build: compilers, CMake, libraries (native LZO, GoogleTest, Google Benchmark).
# mingw: the posix-threads variants, so std::thread and gtest work.
# Tests: wine64 only (32-bit code cannot run here) with the X libraries and
# Wine's own fonts (Marlett draws the controls' glyphs) that would otherwise
# come as recommendations; Xvfb for windows; a CJK font and the zh_CN locale
# for code page 936; lzop/openssl/hyperfine for the benchmark comparison;
# par2 (par2cmdline) checks our recovery files and makes some we must read;
# imagemagick/x11-apps for screenshots; util-linux for tmpfs mounts;
# python3 drives the terminal and Ctrl-C tests; strace checks the order of
# flushes and deletes. clang with its runtime (libFuzzer, the sanitizers)
# builds the fuzz targets; g++ builds the ASan/UBSan flavour.
# libsodium-dev is the authenticated cipher's library natively; for the
# mingw flavours it is built from Debian's source package, which needs
# autoconf, automake and libtool (its configure is generated). python3-nacl
# checks the sealed cipher's known answers; age is the benchmark's yardstick
# for file encryption.
# nettle-dev gives the SHA-1 that other tools' .sha1 files are checked by;
# cksfv makes the .sfv files the command-line tests read.
# dpkg-dev provides dpkg-source for `apt-get source`. debootstrap makes the
# sid chroot whose Wine runs the i686 programs (scripts/sid-chroot.sh).
packages=(
  ca-certificates
  cmake g++ gcc make pkg-config
  liblzo2-dev libsodium-dev googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64 fonts-wine
  libxcursor1 libxrandr2 libxrender1 libxi6 libxinerama1 libxcomposite1
  libxfixes3 libxxf86vm1 libfreetype6 libfontconfig1
  xvfb xauth x11-utils x11-apps imagemagick
  fonts-wqy-microhei fontconfig
  locales
  dpkg-dev debootstrap
  lzop openssl hyperfine time par2
  coreutils util-linux mount procps psmisc file python3
  strace clang libclang-rt-dev
  autoconf automake libtool python3-nacl age
  nettle-dev cksfv
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps.sh: installing ${missing[*]}"
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "install-deps.sh: all packages present"
fi

# wine32 must stay out: it pulls in i386 and cannot run here anyway. The
# i686 programs run under the sid chroot's Wine instead (below).
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q '^install ok installed$'; then
  echo "install-deps.sh: note: wine32 is installed; tests use wine64 only" >&2
fi

# zh_CN.UTF-8: Wine derives its ANSI code page (936) from it. en_US.UTF-8:
# the window tests' English runs take the interface language from it
# (LC_MESSAGES).
for wanted in zh_CN en_US; do
  if ! locale -a 2>/dev/null | grep -qix "$wanted.utf8"; then
    if grep -qE "^#?[[:space:]]*$wanted.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      sed -i -E "s/^#[[:space:]]*($wanted.UTF-8 UTF-8)/\\1/" /etc/locale.gen
    else
      echo "$wanted.UTF-8 UTF-8" >> /etc/locale.gen
    fi
    locale-gen
  fi
done

# LZO 2.10 and libsodium 1.0.18 for the two mingw triplets (cached under build/deps).
bash "$repo/scripts/build-lzo-mingw.sh"
bash "$repo/scripts/build-sodium-mingw.sh"

# The sid chroot (/opt/kelvaros-sid; kept when present and working): its
# Wine runs the win64 suites beside Debian 12's wine64 on every machine, and
# the shipped i686 programs where the kernel runs 32-bit x86 code
# (scripts/sid-chroot.sh explains). KELVAROS_SID_CHROOT=0 skips it.
if [ "${KELVAROS_SID_CHROOT:-1}" != 0 ]; then
  bash "$repo/scripts/sid-chroot.sh" install
fi
