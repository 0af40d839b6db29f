#!/usr/bin/env bash
# Builds the PAR 2.0 packet reader fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs it for a while on
# seeds made by our own writer.
#
#   tests/fuzz/run.sh [SECONDS]     (default 60)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-60}
out=$repo/build/fuzz
mkdir -p "$out/seeds"
sources=("$repo/recovery/gf16.cpp" "$repo/recovery/packets.cpp" "$repo/recovery/recovery.cpp"
         "$repo/transforms/md5.cpp" "$repo/transforms/crc32.cpp"
         "$repo/platform/posix/platform_posix.cpp")
flags=(-std=c++17 -O1 -g -I"$repo" -fsanitize=address,undefined -fno-sanitize-recover=undefined)
clang++ "${flags[@]}" -fsanitize=fuzzer "${sources[@]}" "$repo/tests/fuzz/packet_reader_fuzz.cpp" \
  -o "$out/packet_reader_fuzz" -lpthread
clang++ "${flags[@]}" "${sources[@]}" "$repo/tests/fuzz/make_seeds.cpp" -o "$out/make_seeds" -lpthread
rm -f "$out/seeds"/*
"$out/make_seeds" "$out/seeds"
rm -f "$out/seeds"/f?
mkdir -p "$out/corpus"
"$out/packet_reader_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 \
  "$out/corpus" "$out/seeds"
