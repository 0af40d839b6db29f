# Sourced by install-deps.sh and build-lzo-mingw.sh: derives a deb-src entry
# from the machine's own binary entry, so no archive address is kept in this
# repository. ensure_deb_src returns 0 when it wrote (or rewrote) the entry,
# 1 when it was already in place; the caller then runs `apt-get update`.
ensure_deb_src() {
  local from=/etc/apt/sources.list.d/debian.sources
  local to=/etc/apt/sources.list.d/kelvaros-deb-src.sources
  if [ ! -f "$from" ]; then
    echo "deb-src: $from not found; add a deb-src entry by hand" >&2
    return 1
  fi
  local want
  want=$(sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$from")
  if [ -f "$to" ] && [ "$(cat "$to")" = "$want" ]; then
    return 1
  fi
  printf '%s\n' "$want" > "$to"
  return 0
}
