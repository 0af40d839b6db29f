#!/usr/bin/env bash
# Runs the fuzz targets built in build/fuzz (cmake -DKELVAROS_FUZZ=ON with
# clang; scripts/test.sh builds it): first every saved crash of each target
# (tests/fuzz/regressions/<target>/), then each target for a bounded time
# from seeds that make_seeds writes (small splits of every layout, a small
# executable, a small set's index file behind damage plans for the repair
# target), packet_seeds (recovery files), lzo_seeds (compressed records)
# and sealed_seeds (sealed chunks, sealed streams) plus the corpus kept in
# build/fuzz/corpus/<target>/.
# A new crash is saved under build/fuzz/crashes/<target>/ (the run writes
# nothing into the checkout); copy it into tests/fuzz/regressions/<target>/
# and commit it, and it is replayed on every run from then on. Exits
# non-zero on any crash.
#
# Environment:
#   KELVAROS_FUZZ_BUILD=DIR       the build folder (default build/fuzz)
#   KELVAROS_FUZZ_SECONDS=N       fuzzing time per target (default 15)
#   KELVAROS_FUZZ_TARGETS="..."   which targets (default: all nine)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KELVAROS_FUZZ_BUILD:-$repo/build/fuzz}
seconds=${KELVAROS_FUZZ_SECONDS:-15}
targets=${KELVAROS_FUZZ_TARGETS:-trailer set_reader join pe_icon packet_reader lzo_expand repair sealed_open sealed_reader}
regressions=$repo/tests/fuzz/regressions

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

seeds=$build/seeds
rm -rf "$seeds"
if ! "$build/tests/fuzz/make_seeds" "$seeds"; then
  echo "fuzz: make_seeds failed"
  exit 1
fi
# Recovery files of a small set; the protected files themselves are no seeds.
mkdir -p "$seeds/packet_reader"
if ! "$build/tests/fuzz/packet_seeds" "$seeds/packet_reader"; then
  echo "fuzz: packet_seeds failed"
  exit 1
fi
rm -f "$seeds/packet_reader"/f?
mkdir -p "$seeds/lzo_expand"
if ! "$build/tests/fuzz/lzo_seeds" "$seeds/lzo_expand"; then
  echo "fuzz: lzo_seeds failed"
  exit 1
fi
mkdir -p "$seeds/sealed_open" "$seeds/sealed_reader"
if ! "$build/tests/fuzz/sealed_seeds" "$seeds/sealed_open" "$seeds/sealed_reader"; then
  echo "fuzz: sealed_seeds failed"
  exit 1
fi

failed=0
for t in $targets; do
  exe=$build/tests/fuzz/${t}_fuzz
  if [ ! -x "$exe" ]; then
    echo "fuzz: $exe was not built"
    failed=1
    continue
  fi
  mkdir -p "$build/crashes/$t" "$build/corpus/$t"
  dict=()
  case $t in trailer|join|set_reader) dict=(-dict="$repo/tests/fuzz/sets.dict") ;; esac
  max_len=16384
  case $t in packet_reader|lzo_expand) max_len=65536 ;; esac

  # Saved crashes: each must now run clean.
  saved=()
  while IFS= read -r -d '' f; do saved+=("$f"); done \
    < <(find "$regressions/$t" -type f ! -name '.*' -print0 2> /dev/null | sort -z)
  if [ ${#saved[@]} -gt 0 ]; then
    echo "== fuzz $t: ${#saved[@]} saved inputs"
    if ! "$exe" -rss_limit_mb=2048 -timeout=20 "${saved[@]}" > "$build/$t.replay.log" 2>&1; then
      tail -n 40 "$build/$t.replay.log"
      echo "fuzz: $t fails on a saved input"
      failed=1
    fi
  fi

  echo "== fuzz $t: ${seconds}s"
  if ! "$exe" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -max_len=$max_len -print_final_stats=1 \
       -artifact_prefix="$build/crashes/$t/" \
       "$build/corpus/$t" "$seeds/$t" > "$build/$t.log" 2>&1; then
    tail -n 60 "$build/$t.log"
    echo "fuzz: $t crashed; the input is saved in $build/crashes/$t/ (copy it into tests/fuzz/regressions/$t/ and commit it)"
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$build/$t.log" | tail -n 2
  fi
done
exit $failed
