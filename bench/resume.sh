#!/usr/bin/env bash
# A join stopped at random points and resumed each time, against one
# uninterrupted join of the same set, with a hot cache: the total time of
# the stopped and resumed runs divided by the uninterrupted join's (goal:
# below 1.2), and that the file joined in steps is the same. A stopped join
# puts its output on the disk where it stops, which an uninterrupted one
# leaves to the system: both are also timed up to their file being on the
# disk (an fsync of it after the last run), the fairer comparison where the
# file fits in the cache.
#
# Usage: bench/resume.sh [SIZE_MIB] [STOPS]     (default 1024 and 10)
#
# Environment:
#   KELVAROS=path       the program (default build/native/kelvaros)
#   BENCH_DIR=dir       where the temporary folder goes (default $TMPDIR or
#                       /tmp); it needs about 3 x SIZE_MIB of free space
#   BENCH_RUNS=n        uninterrupted joins timed (default 3; the fastest
#                       counts), after one warm-up
#   BENCH_PIECE=size    piece size (default 100M)
#   BENCH_SPLIT="-z"    further split options (a compressed set, a cipher
#                       with --password-file ...)
#   BENCH_SIGNAL=INT    how the joins are stopped (INT, the default:
#                       Ctrl-C; KILL: a crash or a power cut, which loses
#                       what was written since the last durable flush, at
#                       most one a second)
#   BENCH_SEED=n        the stopping points' random seed (default 1)
#
# Not run by the tests: timings depend on the machine and are never
# asserted.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size_mib=${1:-1024}
stops=${2:-10}
runs=${BENCH_RUNS:-3}
piece=${BENCH_PIECE:-100M}
kelvaros=${KELVAROS:-$repo/build/native/kelvaros}
signal=${BENCH_SIGNAL:-INT}
read -ra split_options <<< "${BENCH_SPLIT:-}"
join_options=()
for ((i = 0; i < ${#split_options[@]}; i++)); do
  if [ "${split_options[i]}" = --password-file ]; then
    join_options=(--password-file "${split_options[i + 1]}")
  fi
done

case $size_mib$stops in
  '' | *[!0-9]*) echo "usage: $0 [SIZE_MIB] [STOPS]" >&2; exit 2 ;;
esac
if [ ! -x "$kelvaros" ]; then
  echo "resume.sh: no program at $kelvaros (build it first)" >&2
  exit 1
fi

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/kelvaros-resume.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s.%N; }
on_disk() { python3 -c 'import os, sys; f = os.open(sys.argv[1], os.O_RDONLY); os.fsync(f)' "$1"; }

echo "making a ${size_mib} MiB file and its set (pieces of $piece ${split_options[*]})"
head -c $((size_mib * 1048576)) /dev/urandom > src.bin
"$kelvaros" split src.bin -d pieces -s "$piece" -q "${split_options[@]}"
total=$(stat -c %s src.bin)

join_once() {
  rm -rf out
  "$kelvaros" join pieces/S_src.000 -d out -q "${join_options[@]}"
}

join_once  # warm-up
best=
best_synced=
for ((r = 0; r < runs; r++)); do
  start=$(now)
  join_once
  t=$(echo "$(now) - $start" | bc)
  on_disk out/src.bin
  synced=$(echo "$(now) - $start" | bc)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  if [ -z "$best_synced" ] || [ "$(echo "$synced < $best_synced" | bc)" = 1 ]; then
    best_synced=$synced
  fi
done
cmp -s src.bin out/src.bin || { echo "the uninterrupted join differs"; exit 1; }
echo "uninterrupted join: ${best} s, ${best_synced} s with its file on the disk (fastest of $runs)"

# Stopping points: STOPS output sizes, sorted, from a seeded generator.
mapfile -t points < <(python3 -c '
import random, sys
rng = random.Random(int(sys.argv[3]))
total, stops = int(sys.argv[1]), int(sys.argv[2])
for p in sorted(rng.randrange(total // 100, total * 99 // 100) for _ in range(stops)):
    print(p)
' "$total" "$stops" "${BENCH_SEED:-1}")

rm -rf out
mkdir out
start=$(now)
# Each join stopped as soon as the output holds its point (a later point
# the resumed join may have passed already: then at once), watched from
# one process that polls without forking.
kept=$(python3 - "$signal" "${points[@]}" -- "$kelvaros" join pieces/S_src.000 -d out -q \
  "${join_options[@]}" << 'PY'
import os, signal, subprocess, sys, time
args = sys.argv[1:]
sent = getattr(signal, "SIG" + args[0])
split = args.index("--")
points, command = [int(p) for p in args[1:split]], args[split + 1:]
kept = 0
for point in points:
    if os.path.exists("out/src.bin"):
        break  # a run got to the end before its stop
    process = subprocess.Popen(command, stderr=subprocess.DEVNULL)
    path = "out/src.bin.incomplete"
    while process.poll() is None:
        try:
            if os.path.getsize(path) >= point:
                break
        except OSError:
            pass
        time.sleep(0.001)
    if process.poll() is None:
        process.send_signal(sent)
    process.wait()
    kept += os.path.exists(path + ".resume")
print(kept)
PY
)
[ -f out/src.bin ] || "$kelvaros" join pieces/S_src.000 -d out -q "${join_options[@]}"
stepped=$(echo "$(now) - $start" | bc)
on_disk out/src.bin
stepped_synced=$(echo "$(now) - $start" | bc)
cmp -s src.bin out/src.bin || { echo "the join stopped and resumed differs"; exit 1; }
ls out | grep -q incomplete && { echo "left: $(ls out)"; exit 1; }
echo "stopped ($signal) at $stops points (a record kept after $kept of them), resumed each time:"
echo "  ${stepped} s, ${stepped_synced} s with its file on the disk"
printf 'ratio: %.2f, %.2f with the file on the disk (goal below 1.2)\n' \
  "$(echo "$stepped / $best" | bc -l)" "$(echo "$stepped_synced / $best_synced" | bc -l)"
