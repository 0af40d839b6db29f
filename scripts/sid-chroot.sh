#!/usr/bin/env bash
# A Debian sid chroot whose Wine runs the shipped 32-bit (i686) programs
# and, on every machine, the 64-bit ones beside Debian 12's wine64.
#
#   scripts/sid-chroot.sh install    make it, when missing or not working
#                                    (root; run by scripts/install-deps.sh)
#   scripts/sid-chroot.sh check      exit 0 when it is there and working
#   scripts/sid-chroot.sh probe      exit 0 when this machine can run 32-bit
#                                    x86 code at all (see below)
#
# Debian 12's kernel set-up here cannot execute 32-bit ELF programs, so the
# classic 32-bit Wine cannot start. sid's Wine runs PE32 code inside a
# 64-bit process (the new WoW64 mode), so it runs build/win32's programs.
# scripts/wine-sid runs it; its prefix is never Debian 12's wine64 one.
#
# That needs a kernel that runs 32-bit x86 code in a 64-bit process (IA-32
# emulation): Wine gives each PE32 thread its %fs selector through the
# 32-bit system call gate (int 0x80). Where the kernel has no such gate
# (some virtual machines turn it off; int 0x80 then faults), every PE32
# program dies at start-up, under any Wine. `probe` tells: it runs
# `int 0x80` (getpid) in a child process; KELVAROS_NO_I686=1 makes it
# answer no on any machine (to try the other path). On such a machine the
# chroot is made all the same: its Wine runs the x86_64 flavour everywhere,
# so the win64 suites run under both Wines on every machine, and
# scripts/test.sh reports only the i686 suites as not run, saying why.
#
# The chroot lives in a fixed folder, /opt/kelvaros-sid ($KELVAROS_SID_ROOT),
# not under build/: it takes about 1.7 GB and a few minutes to make, so
# every clone and worktree on the machine shares one, and `rm -rf build`
# (or scripts/test.sh's clean-up) never touches it. scripts/wine-sid mounts
# into it only inside a private mount namespace, so no mount outlives a run
# and nothing is ever left mounted under it.
#
# The archive is the machine's own apt source entry (scripts/deb-src.sh).
# sid's Release file can look expired to this machine's clock, so the
# chroot's apt does not check its validity date.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${KELVAROS_SID_ROOT:-/opt/kelvaros-sid}

# What runs inside: Wine, the X client libraries Wine loads at run time
# (they come as recommendations otherwise), Wine's own fonts (Marlett draws
# the controls' glyphs), a font with Chinese glyphs, the zh_CN.UTF-8
# locale for code page 936 and en_US.UTF-8 for the English window tests.
packages=(
  wine fonts-wine
  libxcursor1 libxrandr2 libxrender1 libxi6 libxinerama1 libxcomposite1
  libxfixes3 libxxf86vm1 libfreetype6 libfontconfig1 libxext6 libx11-6
  fonts-wqy-microhei fontconfig
  locales
)

log() { echo "sid-chroot: $*" >&2; }

# Runs a command in the chroot with /proc, /sys and /dev mounted, inside a
# private mount namespace: the mounts end with the command.
in_chroot() {
  local dir=$1
  shift
  unshare --mount --propagation private -- /bin/sh -c '
    dir=$1; shift
    mount --bind /proc "$dir/proc" &&
    mount --rbind /sys "$dir/sys" &&
    mount --rbind /dev "$dir/dev" &&
    exec chroot "$dir" "$@"' sh "$dir" \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

# 32-bit system calls from a 64-bit process: mov eax, 20 (getpid); int 0x80;
# ret. A kernel without IA-32 emulation kills the child with SIGSEGV.
probe() {
  [ "${KELVAROS_NO_I686:-0}" != 1 ] || return 1
  { python3 -c '
import ctypes, mmap, os
code = mmap.mmap(-1, 4096, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
code.write(b"\xb8\x14\x00\x00\x00\xcd\x80\xc3")
call = ctypes.CFUNCTYPE(ctypes.c_long)(ctypes.addressof(ctypes.c_char.from_buffer(code)))
raise SystemExit(0 if call() == os.getpid() else 1)' > /dev/null; } 2> /dev/null || return 1
}

check() {
  [ -f "$root/.kelvaros-ready" ] || return 1
  [ "$(cat "$root/.kelvaros-ready")" = "${packages[*]}" ] || return 1
  in_chroot "$root" wine --version > /dev/null 2>&1 || return 1
  in_chroot "$root" locale -a 2> /dev/null | grep -qix 'zh_CN.utf8' || return 1
  in_chroot "$root" locale -a 2> /dev/null | grep -qix 'en_US.utf8' || return 1
  in_chroot "$root" fc-list 2> /dev/null | grep -qi 'WenQuanYi Micro Hei' || return 1
}

install() {
  if [ "$(id -u)" -ne 0 ]; then
    log "run as root"
    return 1
  fi
  if check; then
    log "$root present and working"
    return 0
  fi
  # A chroot made before the English locale was wanted gets it in place.
  if [ -f "$root/.kelvaros-ready" ] && ! in_chroot "$root" locale -a 2> /dev/null | grep -qix 'en_US.utf8'; then
    grep -qx 'en_US.UTF-8 UTF-8' "$root/etc/locale.gen" || echo 'en_US.UTF-8 UTF-8' >> "$root/etc/locale.gen"
    in_chroot "$root" locale-gen > /dev/null
    if check; then
      log "$root: en_US.UTF-8 added"
      return 0
    fi
  fi
  local mirror new start
  start=$(date +%s)
  # shellcheck source=deb-src.sh
  . "$repo/scripts/deb-src.sh"
  if ! mirror=$(debian_mirror); then
    log "no Debian entry in /etc/apt/sources.list(.d); cannot choose an archive"
    return 1
  fi
  if ! command -v debootstrap > /dev/null; then
    apt-get install -y -q --no-install-recommends debootstrap
  fi
  # Made beside its place and moved there at the end, so an interrupted
  # run never leaves a half-made chroot that looks ready.
  new=$root.new
  if grep -qF " $new/" /proc/mounts || grep -qF " $root/" /proc/mounts; then
    log "something is mounted under $root or $new; unmount it first"
    return 1
  fi
  rm -rf "$new"
  mkdir -p "$(dirname "$root")"
  log "debootstrap sid into $new"
  debootstrap --variant=minbase sid "$new" "$mirror" > "$(dirname "$root")/kelvaros-sid-debootstrap.log" 2>&1 || {
    log "debootstrap failed; see $(dirname "$root")/kelvaros-sid-debootstrap.log"
    return 1
  }
  printf 'Acquire::Check-Valid-Until "false";\n' > "$new/etc/apt/apt.conf.d/99kelvaros"
  in_chroot "$new" apt-get update -q
  in_chroot "$new" apt-get install -y -q --no-install-recommends "${packages[@]}"
  in_chroot "$new" apt-get clean
  printf 'zh_CN.UTF-8 UTF-8\nen_US.UTF-8 UTF-8\n' > "$new/etc/locale.gen"
  in_chroot "$new" locale-gen
  printf '%s\n' "${packages[*]}" > "$new/.kelvaros-ready"
  rm -rf "$root"
  mv "$new" "$root"
  check || { log "$root does not work after set-up"; return 1; }
  log "$root made in $(( $(date +%s) - start ))s ($(du -sh "$root" | cut -f1)); $(in_chroot "$root" wine --version)"
}

case ${1:-} in
  install) install ;;
  check) check ;;
  probe) probe ;;
  *)
    echo "usage: scripts/sid-chroot.sh install|check|probe" >&2
    exit 2
    ;;
esac
