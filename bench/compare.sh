#!/usr/bin/env bash
# Whole-process timings of the kelvaros program against standard tools on
# the same file, with a hot cache, printed as ratios (kelvaros time divided
# by the reference time; below 1 means kelvaros is faster), then the peak
# memory of each kelvaros run:
#
#   split (checksum on)  kelvaros split -s PIECE   kelvaros split --no-crc,
#                                                  GNU split -b PIECE, cp
#   join (checksum)      kelvaros join             cat of the pieces
#   join (no checksum)   kelvaros join             cat of the pieces
#   compressed split     kelvaros split -z         lzop -1
#   compressed join      kelvaros join             lzop -d
#   Blowfish split       kelvaros split -e --cipher blowfish
#                                                  openssl enc -bf-ecb
#   sealed split, join   kelvaros split/join -e --cipher sealed
#                                                  age -e -p / age -d, and
#                                                  kelvaros without a cipher
#   checksum file        kelvaros split --checksum-file
#                                                  kelvaros split, GNU split
#                                                  followed by sha256sum
#   recovery files       kelvaros split --recovery 10, less the split
#                                                  par2 create (same block
#                                                  size and block counts)
#   recovery split       kelvaros split --recovery 10
#                                                  kelvaros split
#   repair one piece     kelvaros repair           par2 repair
#
# Usage: bench/compare.sh [SIZE_MIB]      (default 1024: a 1 GiB file)
#
# Environment:
#   KELVAROS=path      the program (default build/native/kelvaros)
#   BENCH_DIR=dir      where the temporary folder goes (default $TMPDIR or
#                      /tmp); it needs about 3 × SIZE_MIB of free space
#   BENCH_RUNS=n       timed runs per command (default 3), after one warm-up
#   BENCH_PIECE=size   piece size for both splitters (default 100M)
#   BENCH_ONLY=sealed  only the sealed rows, with the split and join without
#                      a cipher that they are compared with, and the peak
#                      memory of the sealed split and join
#
# Uses hyperfine when it is installed, else bash's time. Not run by the
# tests: timings depend on the machine and are never asserted.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size_mib=${1:-1024}
runs=${BENCH_RUNS:-3}
piece=${BENCH_PIECE:-100M}
kelvaros=${KELVAROS:-$repo/build/native/kelvaros}
only=${BENCH_ONLY:-}

case $size_mib in
  '' | *[!0-9]*) echo "usage: $0 [SIZE_MIB]" >&2; exit 2 ;;
esac
case $only in
  '' | sealed) ;;
  *) echo "compare.sh: BENCH_ONLY is empty or sealed" >&2; exit 2 ;;
esac
# every_row: true unless only some rows were asked for.
every_row() { [ -z "$only" ]; }
if [ ! -x "$kelvaros" ]; then
  echo "compare.sh: no program at $kelvaros (build it first)" >&2
  exit 1
fi
for tool in split cat lzop openssl python3 par2; do
  if ! command -v "$tool" > /dev/null; then
    echo "compare.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

tmp=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/kelvaros-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# The source: 1 MiB blocks that alternate between random bytes and text
# lines, so that compression has work of both kinds. The pattern repeats
# every 16 MiB, far beyond the reach of LZO's window.
python3 - "$size_mib" source.bin << 'EOF'
import random, sys
size_mib, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1350)
words = [b"alpha", b"beta", b"gamma", b"delta", b"piece", b"disk", b"floppy", b"join"]
blocks = []
for i in range(16):
    if i % 2 == 0:
        blocks.append(rng.randbytes(1 << 20))
    else:
        text = bytearray()
        n = 0
        while len(text) < 1 << 20:
            text += b"%08d %s %s %d\n" % (n, rng.choice(words), rng.choice(words), rng.randrange(10**6))
            n += 1
        blocks.append(bytes(text[: 1 << 20]))
with open(path, "wb") as out:
    for i in range(size_mib):
        out.write(blocks[i % 16])
EOF

printf 'benchmark-password\n' > password
key=$(printf '%s' benchmark-password | openssl dgst -md5 -r | cut -d' ' -f1)
openssl_bf=(openssl enc -bf-ecb)
if ! head -c 8 /dev/zero | "${openssl_bf[@]}" -K "$key" > /dev/null 2>&1; then
  # OpenSSL 3 keeps Blowfish in its legacy provider.
  openssl_bf=(openssl enc -bf-ecb -provider legacy -provider default)
fi
cat source.bin > /dev/null  # hot cache

# Pieces to join, made once by each splitter.
mkdir kelvaros-set
"$kelvaros" split source.bin -d kelvaros-set -s "$piece" -q
if every_row; then
  mkdir nocrc-set z-set gnu-set
  "$kelvaros" split source.bin -d nocrc-set -s "$piece" --no-crc -q
  "$kelvaros" split source.bin -d z-set -s "$piece" -z -q
  split -b "$piece" source.bin gnu-set/source.
  lzop -1 -f -o source.lzo source.bin
fi

# measure NAME PREPARE COMMAND: prints the median wall time in seconds.
measure() {
  local name=$1 prepare=$2 command=$3
  if command -v hyperfine > /dev/null; then
    hyperfine --style none --warmup 1 --runs "$runs" --prepare "$prepare" \
      --export-json "$tmp/$name.json" --command-name "$name" "$command" > /dev/null
    python3 -c 'import json, sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' \
      "$tmp/$name.json"
  else
    local i t times=()
    bash -c "$prepare"
    bash -c "$command" > /dev/null
    for ((i = 0; i < runs; i++)); do
      bash -c "$prepare"
      TIMEFORMAT=%R
      t=$( { time bash -c "$command" > /dev/null 2>&1; } 2>&1)
      times+=("$t")
    done
    python3 -c 'import statistics, sys; print("%.3f" % statistics.median(map(float, sys.argv[1:])))' "${times[@]}"
  fi
}

# peak NAME PREPARE COMMAND: the peak resident memory of one run, in MiB.
peak() {
  bash -c "$2"
  /usr/bin/time -f '%M' -o "$tmp/$1.rss" bash -c "exec $3" > /dev/null 2>&1
  python3 -c 'import sys; print("%.1f" % (int(open(sys.argv[1]).read().split()[-1]) / 1024))' "$tmp/$1.rss"
}

fresh='rm -rf out && mkdir out'
k=$kelvaros
pw=$tmp/password
threads=$(nproc)

echo "kelvaros whole-process comparison: ${size_mib} MiB file, ${piece} pieces, hot cache,"
echo "median of $runs runs ($(command -v hyperfine > /dev/null && echo hyperfine || echo 'bash time')),"
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m)."
echo "kelvaros runs with its defaults: buffer 500 KB, rate 25 MB/s, $threads threads,"
echo "the CRC-32 on unless said."
echo

rows=()
markdown=()
row() {  # row LABEL KELVAROS_SECONDS REFERENCE_SECONDS
  local ratio
  ratio=$(python3 -c "print('%.2f' % ($2 / $3) if $3 > 0 else 'n/a')")
  rows+=("$(printf '%-44s %10s %10s %8s' "$1" "$2" "$3" "$ratio")")
  markdown+=("| $1 | $2 | $3 | $ratio |")
  printf '%s\n' "${rows[-1]}"
}
printf '%-44s %10s %10s %8s\n' "comparison" "kelvaros s" "ref s" "ratio"

split_crc=$(measure kelvaros-split "$fresh" "'$k' split source.bin -d out -s $piece -q")
if every_row; then
row "split vs split --no-crc" "$split_crc" \
  "$(measure kelvaros-split-nocrc "$fresh" "'$k' split source.bin -d out -s $piece --no-crc -q")"
row "split vs GNU split -b" "$split_crc" \
  "$(measure gnu-split "$fresh" "split -b $piece source.bin out/source.")"
row "split vs cp (the copy limit)" "$split_crc" \
  "$(measure cp "$fresh" "cp source.bin out/source.bin")"

cat_time=$(measure cat "$fresh" "cat gnu-set/source.* > out/source.bin")
row "join (checksum) vs cat of the pieces" \
  "$(measure kelvaros-join "$fresh" "'$k' join kelvaros-set/S_source.000 -d out -q")" "$cat_time"
row "join (no checksum) vs cat of the pieces" \
  "$(measure kelvaros-join-nocrc "$fresh" "'$k' join nocrc-set/S_source.000 -d out -q")" "$cat_time"

row "split -z vs lzop -1" \
  "$(measure kelvaros-z "$fresh" "'$k' split source.bin -d out -s $piece -z -q")" \
  "$(measure lzop "$fresh" "lzop -1 -f -o out/source.lzo source.bin")"
row "join -z vs lzop -d" \
  "$(measure kelvaros-unz "$fresh" "'$k' join z-set/S_source.000 -d out -q")" \
  "$(measure unlzop "$fresh" "lzop -d -f -o out/source.bin source.lzo")"

row "Blowfish split vs openssl enc -bf-ecb" \
  "$(measure kelvaros-bf "$fresh" "'$k' split source.bin -d out -s $piece -e --cipher blowfish --password-file '$pw' -q")" \
  "$(measure openssl-bf "$fresh" "${openssl_bf[*]} -K $key -in source.bin -out out/source.bf")"

# The checksum file: the pieces' SHA-256 taken as they are written (the
# first piece read back), the source's as it is read; GNU split and
# sha256sum read everything again.
row "split --checksum-file vs split" \
  "$(measure kelvaros-sums "$fresh" "'$k' split source.bin -d out -s $piece --checksum-file -q")" \
  "$split_crc"
row "split --checksum-file vs split + sha256sum" \
  "$(measure kelvaros-sums2 "$fresh" "'$k' split source.bin -d out -s $piece --checksum-file -q")" \
  "$(measure gnu-sums "$fresh" "split -b $piece source.bin out/source. && (cd out && sha256sum source.* ../source.bin > source.sha256)")"

# Recovery files: kelvaros's own (split --recovery 10, the block size it
# chooses) against par2 create with the same block size, number of blocks
# and number of recovery blocks, over the same pieces.
mkdir rec-set
"$k" split source.bin -d rec-set -s "$piece" --recovery 10 -q
read -r rec_blocks src_blocks block_size < <("$k" info rec-set/S_source.000 | python3 -c '
import re, sys
m = re.search(r"(\d+) \S+（(\d+) \S+，\S+ (\d+) ", sys.stdin.read())
print(m.group(1), m.group(2), m.group(3))')
mkdir par2-set
cp kelvaros-set/S_source.* par2-set/
par2_create="cd par2-set && rm -f S_source*.par2 && par2 create -q -q -s$block_size -c$rec_blocks S_source.par2 S_source.[0-9]*"
split_s=$split_crc
recovery_s=$(measure kelvaros-recovery "$fresh" "'$k' split source.bin -d out -s $piece --recovery 10 -q")
row "recovery files ($src_blocks blocks, $rec_blocks recovery) vs par2 create" \
  "$(python3 -c "print('%.3f' % max(0.001, $recovery_s - $split_s))")" \
  "$(measure par2-create true "$par2_create")"
row "split --recovery 10 vs plain split" "$recovery_s" "$split_s"
bash -c "$par2_create"
pieces=$(find kelvaros-set -name 'S_source.*' | wc -l)
lost=S_source.$(printf '%03d' $((pieces / 2)))
# A lost piece can be rebuilt only when its blocks are no more than the
# recovery blocks (small files with large pieces have too few).
lost_blocks=$(( ($(stat -c %s "rec-set/$lost") + block_size - 1) / block_size ))
if [ "$lost_blocks" -le "$rec_blocks" ]; then
  row "repair of one lost piece vs par2 repair" \
    "$(measure kelvaros-repair "rm -f rec-set/$lost" "'$k' repair rec-set/S_source.000 -q")" \
    "$(measure par2-repair "rm -f par2-set/$lost par2-set/$lost.1" "cd par2-set && par2 repair -q -q S_source.par2")"
else
  echo "repair of one lost piece: not measured ($lost needs $lost_blocks blocks, the" \
    "recovery files hold $rec_blocks; give a larger size or BENCH_PIECE)"
fi
fi  # every_row

# The sealed cipher against age's passphrase mode (Debian's age: scrypt,
# work factor 2^18, r 8, p 1), and against the same split and join without
# a cipher (the key derivation included). age takes a passphrase only from
# a terminal: bench/age_pty.py types it. Measured once the program names
# the cipher "sealed" in its help.
age_pty=$repo/bench/age_pty.py
if command -v age > /dev/null && "$k" --help 2>&1 | grep -qw sealed; then
  mkdir sealed-set
  "$k" split source.bin -d sealed-set -s "$piece" -e --cipher sealed --password-file "$pw" -q
  "$age_pty" benchmark-password -- age -e -p -o source.age source.bin
  sealed_split=$(measure kelvaros-sealed "$fresh" "'$k' split source.bin -d out -s $piece -e --cipher sealed --password-file '$pw' -q")
  sealed_join=$(measure kelvaros-unseal "$fresh" "'$k' join sealed-set/S_source.000 -d out --password-file '$pw' -q")
  row "sealed split vs age -e -p" "$sealed_split" \
    "$(measure age-e "$fresh" "'$age_pty' benchmark-password -- age -e -p -o out/source.age source.bin")"
  row "sealed join vs age -d" "$sealed_join" \
    "$(measure age-d "$fresh" "'$age_pty' benchmark-password -- age -d -o out/source.bin source.age")"
  row "sealed split vs split (no cipher)" "$sealed_split" "$split_crc"
  row "sealed join vs join (no cipher)" "$sealed_join" \
    "$(measure kelvaros-join-plain "$fresh" "'$k' join kelvaros-set/S_source.000 -d out -q")"
else
  echo "sealed cipher vs age: not measured (no age, or the program has no sealed cipher yet)"
fi

echo
echo "Peak resident memory (one run each); bound: (threads + 2) x buffer + 8 MiB ="
echo "$(python3 -c "print('%.1f' % (($threads + 2) * 500 / 1024 + 8))") MiB"
printf '  %-30s %8s MiB\n' "split" "$(peak m-split "$fresh" "'$k' split source.bin -d out -s $piece -q")"
if every_row; then
printf '  %-30s %8s MiB\n' "split -z" "$(peak m-z "$fresh" "'$k' split source.bin -d out -s $piece -z -q")"
printf '  %-30s %8s MiB\n' "split Blowfish" "$(peak m-bf "$fresh" "'$k' split source.bin -d out -s $piece -e --cipher blowfish --password-file '$pw' -q")"
fi
printf '  %-30s %8s MiB\n' "join" "$(peak m-join "$fresh" "'$k' join kelvaros-set/S_source.000 -d out -q")"
if every_row; then
printf '  %-30s %8s MiB\n' "join -z" "$(peak m-unz "$fresh" "'$k' join z-set/S_source.000 -d out -q")"
fi
if [ -d sealed-set ]; then
  echo "  (sealed: the bound plus the key derivation's 64 MiB)"
  printf '  %-30s %8s MiB\n' "split sealed" "$(peak m-sealed "$fresh" "'$k' split source.bin -d out -s $piece -e --cipher sealed --password-file '$pw' -q")"
  printf '  %-30s %8s MiB\n' "join sealed" "$(peak m-unseal "$fresh" "'$k' join sealed-set/S_source.000 -d out --password-file '$pw' -q")"
fi


echo
if ! every_row; then
  echo "Only the sealed rows were measured (BENCH_ONLY=sealed)."
else
echo "Notes: the command line does not pause after Blowfish buffers (the"
echo "window programs do). lzop writes one compressed file and openssl one"
echo "enciphered file; kelvaros also cuts them into pieces and computes the"
echo "CRC-32. Recovery files: kelvaros reads the pieces back for the recovery"
echo "data and hashes them many at once where MD5 has vector lanes (else it"
echo "takes their checksums while the split writes them); the making time is"
echo "the difference of the two splits. The repair rows"
echo "rebuild piece $lost (deleted before each run)."
fi

echo
echo "The same rows as a Markdown table (for the README):"
echo
echo "| comparison | kelvaros s | reference s | ratio |"
echo "|---|---|---|---|"
printf '%s\n' "${markdown[@]}"
