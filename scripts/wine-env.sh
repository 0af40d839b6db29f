# Sourced by the test scripts: functions that set up Wine to run the win64
# flavour. Sourcing it only defines them; nothing runs until one is called.
#
#   . scripts/wine-env.sh
#   kelvaros_wine_setup              # exports the environment, starts Xvfb
#                                    # when DISPLAY is unset, creates the
#                                    # prefix if new
#   kelvaros_wine_env                # only exports the environment
#   kelvaros_wine prog.exe args...   # runs a Windows program (wine64),
#                                    # as does "$KELVAROS_WINE" prog.exe
#   kelvaros_wine_check              # code page 936, CJK font, LZO under Wine
#   kelvaros_wine_cleanup            # waits for wineserver, stops our Xvfb
#
# Debian 12's Wine runs 64-bit Windows code only (no wine32 on this kernel),
# so it runs the x86_64 flavour, with /usr/lib/wine/wine64; its prefix is
# build/wineprefix ($KELVAROS_WINEPREFIX). With KELVAROS_WINE_SID=1 the
# same functions use the Wine of the sid chroot instead (scripts/wine-sid,
# scripts/sid-chroot.sh), which runs the shipped i686 flavour too, in its
# own prefix build/wineprefix-sid ($KELVAROS_SID_WINEPREFIX). zh_CN.UTF-8
# makes Wine's ANSI and OEM code pages 936, as on a Chinese Windows system.
#
# The shell that first calls kelvaros_wine_setup owns Xvfb and the
# wineserver and cleans them up at its exit (an EXIT trap; a caller with its own EXIT trap
# calls kelvaros_wine_cleanup from it). Scripts run from that shell inherit
# the environment and reuse both.

kelvaros_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The environment every Wine run of the tests gets (exported).
kelvaros_wine_env() {
  if [ "${KELVAROS_WINE_SID:-0}" = 1 ]; then
    export KELVAROS_SID_WINEPREFIX=${KELVAROS_SID_WINEPREFIX:-$kelvaros_repo/build/wineprefix-sid}
    export WINEPREFIX=$KELVAROS_SID_WINEPREFIX
  else
    export WINEPREFIX=${KELVAROS_WINEPREFIX:-$kelvaros_repo/build/wineprefix}
  fi
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No prompts to install Mono or Gecko in a new prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=zh_CN.UTF-8
  export LC_ALL=zh_CN.UTF-8
  # $KELVAROS_WINE is scripts/wine64: /usr/lib/wine/wine64 with the locale
  # above, also for a caller that restored its own locale after sourcing this.
  # For the sid chroot: scripts/wine-sid and its wineserver.
  if [ "${KELVAROS_WINE_SID:-0}" = 1 ]; then
    export KELVAROS_WINE=$kelvaros_repo/scripts/wine-sid
    export KELVAROS_WINESERVER=$kelvaros_repo/scripts/wineserver-sid
  else
    export KELVAROS_WINE=$kelvaros_repo/scripts/wine64
    export KELVAROS_WINESERVER=/usr/lib/wine/wineserver64
  fi
}

kelvaros_wine() {
  "$KELVAROS_WINE" "$@"
}

kelvaros_wine_log() {
  echo "wine-env: $*" >&2
}

# Xvfb on the first free display from :90 up, when there is no display.
kelvaros_start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
    n=$((n + 1))
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
  KELVAROS_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    if ! kill -0 "$KELVAROS_XVFB_PID" 2> /dev/null; then
      kelvaros_wine_log "Xvfb :$n failed to start"
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=":$n"
  kelvaros_wine_log "Xvfb on $DISPLAY (pid $KELVAROS_XVFB_PID)"
}

# Creates the prefix when it does not exist yet. A new prefix takes several
# seconds; scripts/test.sh makes one per test run.
kelvaros_wine_prefix() {
  if [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/.kelvaros-ready" ]; then
    return 0
  fi
  local start
  start=$(date +%s)
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  # wineboot tries to start the 32-bit side too; without wine32 that
  # reports an error and goes on.
  kelvaros_wine wineboot -i > /dev/null 2>&1 || true
  "$KELVAROS_WINESERVER" -w
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    kelvaros_wine_log "wineboot did not create $WINEPREFIX"
    return 1
  fi
  touch "$WINEPREFIX/.kelvaros-ready"
  KELVAROS_WINE_PREFIX_SECONDS=$(( $(date +%s) - start ))
  export KELVAROS_WINE_PREFIX_SECONDS
  kelvaros_wine_log "new prefix $WINEPREFIX in ${KELVAROS_WINE_PREFIX_SECONDS}s"
}

# The environment checks, as a test suite of its own: ANSI/OEM code page 936
# and GBK decoding, the CJK font (fontconfig and GDI), and the mingw LZO
# and libsodium builds each running a round trip.
# Under the sid chroot's Wine the checks are i686 programs, as shipped.
kelvaros_wine_check() {
  local out="$kelvaros_repo/build/checks" triplet=x86_64-w64-mingw32
  local ok=0
  [ "${KELVAROS_WINE_SID:-0}" = 1 ] && triplet=i686-w64-mingw32
  mkdir -p "$out"
  "$triplet-gcc-posix" -O2 -Wall -Wextra -static \
    "$kelvaros_repo/scripts/checks/wine_check.c" -lgdi32 -o "$out/wine_check-$triplet.exe" || return 1
  if [ "${KELVAROS_WINE_SID:-0}" != 1 ] && ! fc-list | grep -qi 'WenQuanYi Micro Hei'; then
    kelvaros_wine_log "fontconfig does not list WenQuanYi Micro Hei (fonts-wqy-microhei)"
    ok=1
  fi
  # scripts/wine-test: once more when Wine itself did not start one.
  "$kelvaros_repo/scripts/wine-test" "$KELVAROS_WINE" "$out/wine_check-$triplet.exe" || ok=1
  local smoke="$kelvaros_repo/build/deps/lzo-$triplet/lzo_smoke.exe"
  if [ -x "$smoke" ]; then
    "$kelvaros_repo/scripts/wine-test" "$KELVAROS_WINE" "$smoke" || ok=1
  else
    kelvaros_wine_log "$smoke missing (scripts/build-lzo-mingw.sh)"
    ok=1
  fi
  smoke="$kelvaros_repo/build/deps/libsodium-$triplet/sodium_smoke.exe"
  if [ -x "$smoke" ]; then
    "$kelvaros_repo/scripts/wine-test" "$KELVAROS_WINE" "$smoke" || ok=1
  else
    kelvaros_wine_log "$smoke missing (scripts/build-sodium-mingw.sh)"
    ok=1
  fi
  return $ok
}

kelvaros_wine_cleanup() {
  if [ "${KELVAROS_WINE_OWNER:-}" != "$BASHPID" ]; then
    return 0
  fi
  # Let running programs finish, then make sure the server is gone.
  timeout 30 "$KELVAROS_WINESERVER" -w 2> /dev/null || "$KELVAROS_WINESERVER" -k 2> /dev/null || true
  if [ -n "${KELVAROS_XVFB_PID:-}" ]; then
    kill "$KELVAROS_XVFB_PID" 2> /dev/null || true
    wait "$KELVAROS_XVFB_PID" 2> /dev/null || true
    KELVAROS_XVFB_PID=
  fi
  KELVAROS_WINE_OWNER=
}

# Everything a test script needs before its first Wine run: the environment,
# then, in the first shell to call it (the owner), the Wine installation
# checked, an Xvfb display when there is none, the clean-up at exit and the
# prefix. A shell whose parent owns Wine only gets the environment.
kelvaros_wine_setup() {
  kelvaros_wine_env
  [ -z "${KELVAROS_WINE_OWNER:-}" ] || return 0
  if [ "${KELVAROS_WINE_SID:-0}" = 1 ]; then
    if ! bash "$kelvaros_repo/scripts/sid-chroot.sh" check; then
      kelvaros_wine_log "the sid chroot is missing or broken: run scripts/install-deps.sh"
      return 1
    fi
  elif [ ! -x /usr/lib/wine/wine64 ]; then
    kelvaros_wine_log "/usr/lib/wine/wine64 missing: run scripts/install-deps.sh"
    return 1
  fi
  export KELVAROS_WINE_OWNER=$BASHPID
  if [ -z "${DISPLAY:-}" ]; then
    kelvaros_start_xvfb || return 1
  fi
  trap kelvaros_wine_cleanup EXIT
  kelvaros_wine_prefix || return 1
}
