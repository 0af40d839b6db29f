# Sourced by tests/cli/run.sh: trailers with boundary values (totals near
# 2^62-2^64, huge and negative piece counts) through info and join, and the
# order of the system calls that put a split's pieces and a join's output on
# the disk before anything is deleted (strace; natively only).

# put_trailer_field PIECE OFFSET WIDTH VALUE: writes VALUE (little endian) into a
# trailer field of PIECE: piece count at 263 (4 bytes), total at 275 (8).
put_trailer_field() {
  python3 - "$@" << 'EOF2'
import sys
path, offset, width, value = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4], 0)
with open(path, "r+b") as f:
    f.seek(offset)
    f.write((value % (1 << (8 * width))).to_bytes(width, "little"))
EOF2
}

# expect_no_crash: the program ended by itself, with a status it documents.
expect_no_crash() {
  if [ "$rc" -le 3 ]; then pass; else fail "exit status $rc (a crash or signal)"; fi
  if grep -qE 'Sanitizer|runtime error|core dumped|terminate called' "$err_file"; then
    fail "the program reports a fault"
  else
    pass
  fi
}

# three_pieces [SPLIT OPTION...]: a three-piece set of src.bin (1 200 000
# bytes) in pieces/.
three_pieces() {
  mkfile 1200000 random src.bin
  mkdir -p pieces out
  run split src.bin -d pieces -s 500K --buffer 400 "$@"
  expect_rc 0
  expect_sizes pieces 512644 512000 176001
}

expect_pieces_kept() {
  local f
  for f in pieces/S_src.000 pieces/S_src.001 pieces/S_src.002; do expect_file "$f"; done
}

test_boundaries() {
  local total
  for total in 0x4000000000000000 0x4000000000000001 0x7FFFFFFFFFFFFFFF 0x8000000000000000 \
               0xFFFFFFFFFFFFFFF8 0xFFFFFFFFFFFFFFFF; do
    begin "boundaries: total $total through info"
    three_pieces
    put_trailer_field pieces/S_src.000 275 8 "$total"
    run info "$(wp pieces/S_src.000)"
    expect_no_crash

    begin "boundaries: total $total through join --delete-pieces"
    three_pieces
    put_trailer_field pieces/S_src.000 275 8 "$total"
    run join "$(wp pieces/S_src.000)" -d out --delete-pieces
    expect_no_crash
    if [ "$rc" -ne 0 ]; then pass; else fail "a join of more bytes than the set holds succeeded"; fi
    expect_no_file out/src.bin
    expect_pieces_kept
  done

  local count
  for count in 0x7FFFFFFF 0x80000000 0xFFFFFFFF 4; do
    begin "boundaries: piece count $count, total as written, --delete-pieces"
    # Without a CRC-32 the join ends when the total is written, in the
    # third piece (whose padding count byte it then takes for data).
    three_pieces --no-crc
    # A fourth file of the set's names that the join never needs.
    printf 'not read' > pieces/S_src.003
    put_trailer_field pieces/S_src.000 263 4 "$count"
    run join "$(wp pieces/S_src.000)" -d out --delete-pieces
    expect_no_crash
    if [ "$((count))" -ge "$((0x80000000))" ]; then
      # Not a count: the set is refused, nothing is deleted.
      if [ "$rc" -ne 0 ]; then pass; else fail "a negative count was joined"; fi
      expect_pieces_kept
      expect_no_file out/src.bin
    else
      # The data ends with the third piece: exactly the pieces read go.
      expect_rc 0
      expect_sizes out 1200000
      expect_no_file pieces/S_src.000
      expect_no_file pieces/S_src.001
      expect_no_file pieces/S_src.002
      expect_file pieces/S_src.003
    fi

    begin "boundaries: piece count $count through info"
    three_pieces
    put_trailer_field pieces/S_src.000 263 4 "$count"
    run info "$(wp pieces/S_src.000)"
    expect_no_crash
  done

  begin "boundaries: piece count 2^31-1 and a total past the pieces, --delete-pieces"
  three_pieces
  put_trailer_field pieces/S_src.000 263 4 0x7FFFFFFF
  put_trailer_field pieces/S_src.000 275 8 0x7FFFFFFFFFFFFFFF
  run join "$(wp pieces/S_src.000)" -d out --delete-pieces
  expect_no_crash
  if [ "$rc" -ne 0 ]; then pass; else fail "the join succeeded"; fi
  expect_pieces_kept
  expect_no_file out/src.bin
}

# strace_run LOG ARGS...: the program under strace, recording the calls that
# create, write, flush, rename and delete files.
strace_run() {
  local log=$1
  shift
  # LeakSanitizer (a sanitizer build under test) cannot run under a tracer.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -s 4096 -o "$log" \
    -e trace=open,openat,write,close,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat \
    "${CLI[@]}" "$@" > "$out_file" 2> "$err_file" < /dev/null
  rc=$?
}

test_durability() {
  if ! command -v strace > /dev/null || ! strace -o /dev/null true 2> /dev/null; then
    begin "durability: strace"
    fail "strace is not installed or cannot trace here"
    return
  fi
  begin "durability: split --delete-source flushes the pieces and their folder first"
  mkfile 3000000 random src.bin
  cp src.bin src.keep
  mkdir pieces
  strace_run trace.log split src.bin -d pieces --delete-source
  expect_rc 0
  expect_no_file src.bin
  if python3 "$here/syscall_order.py" split trace.log src.bin pieces > order.txt; then
    pass
  else
    fail "order: $(tr '\n' ';' < order.txt)"
  fi

  begin "durability: join --delete-pieces renames and flushes before deleting"
  mkfile 3000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces
  expect_rc 0
  strace_run trace.log join pieces/S_src.000 -d out --delete-pieces
  expect_rc 0
  expect_same src.bin out/src.bin
  if python3 "$here/syscall_order.py" join trace.log out/src.bin \
       pieces/S_src.000 pieces/S_src.001 pieces/S_src.002 > order.txt; then
    pass
  else
    fail "order: $(tr '\n' ';' < order.txt)"
  fi
}
