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

# debian_mirror: prints the archive address of the machine's own Debian
# entry (the first "deb" entry that is not a security one), from
# /etc/apt/sources.list.d/*.sources (deb822) or /etc/apt/sources.list.
# Prints nothing and returns 1 when there is none.
debian_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Stanzas are separated by blank lines; take Types/URIs/Suites of each.
    uri=$(awk '
      function flush() {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && suites !~ /-security/ && uri != "" && !found) {
          print uri; found = 1
        }
        types = ""; suites = ""; uri = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]*#/ { next }
      tolower($1) == "types:" { types = $0; sub(/^[^:]*:/, "", types) }
      tolower($1) == "suites:" { suites = $0; sub(/^[^:]*:/, "", suites) }
      tolower($1) == "uris:" { uri = $2 }
      END { flush() }' "$f")
    if [ -n "$uri" ]; then
      printf '%s\n' "$uri"
      return 0
    fi
  done
  if [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) !~ /-security/) { print $i; exit }
      }' /etc/apt/sources.list)
    if [ -n "$uri" ]; then
      printf '%s\n' "$uri"
      return 0
    fi
  fi
  return 1
}
