#!/usr/bin/env bash
# End-to-end tests of the command-line program, run as a user runs it:
# arguments in; exit status, standard error lines and files on disk checked.
#
#   tests/cli/run.sh
#       tests build/native/kelvaros
#   KELVAROS_CLI=build/win64/kelvaros-cli.exe tests/cli/run.sh
#       tests the Windows console program under Wine (scripts/wine-env.sh):
#       round trips, info, refused input, passwords, missing pieces
#   KELVAROS_CLI="valgrind -q path/to/kelvaros" tests/cli/run.sh
#       any command line that ends with the program
#   KELVAROS_SFX_WINE=scripts/wine-sid tests/cli/run.sh
#       also runs self-joining sets the Linux program made (they carry the
#       i686 joiner program) under a Wine that runs 32-bit programs
#   KELVAROS_CROSS_CLI=build/win64/kelvaros-cli.exe tests/cli/run.sh
#       also carries sets with Chinese names between the Linux program and
#       the Windows console program under Wine (names group), both ways
#   KELVAROS_CLI_GROUPS="info refused" tests/cli/run.sh
#       some groups only (usage roundtrips layouts destination empty_source
#       info names refused passwords pieces sfx recovery recovery_safety checksum_file pipes
#       recovery_names foreign resume
#       interrupt terminal
#       boundaries durability)
#   KELVAROS_CLI_CASES=REGEX tests/cli/run.sh
#       only the cases whose names match (grep -E): the others' program
#       runs are skipped and their checks not counted (with
#       KELVAROS_CLI_GROUPS, only their groups are gone through at all)
#   KELVAROS_CLI_JOBS=N tests/cli/run.sh
#       N groups at a time, each in a folder of its own; the groups' output
#       is printed in their order once all are done
#
# Ctrl-C, full disks (a tmpfs of a floppy's size, mounted as root) and the
# terminal questions (answered through a pseudo-terminal) run natively only.
# The last line printed is "N passed, N failed"; the exit status is non-zero
# when a check failed.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)

read -ra CLI <<< "${KELVAROS_CLI:-$repo/build/native/kelvaros}"
program=${CLI[${#CLI[@]} - 1]}
windows=0
if [[ $program == *.exe ]]; then
  windows=1
  if [ -z "${KELVAROS_WINE_OWNER:-}" ]; then
    # shellcheck source=../../scripts/wine-env.sh
    . "$repo/scripts/wine-env.sh" && kelvaros_wine_setup || { echo "cannot set up Wine"; exit 1; }
  fi
  [ "${#CLI[@]}" -eq 1 ] && CLI=("$KELVAROS_WINE" "${CLI[@]}")
fi
case $program in
  /*) ;;
  *) CLI[${#CLI[@]} - 1]=$repo/$program ;;
esac
program=${CLI[${#CLI[@]} - 1]}
if [ ! -f "$program" ]; then
  echo "no program at $program (build it first)"
  echo "0 passed, 1 failed"
  exit 1
fi

# The Windows console program a native run carries sets to and from.
cross=()
if [ "$windows" = 0 ] && [ -n "${KELVAROS_CROSS_CLI:-}" ]; then
  cross_program=$KELVAROS_CROSS_CLI
  case $cross_program in /*) ;; *) cross_program=$repo/$cross_program ;; esac
  if [ ! -f "$cross_program" ]; then
    echo "no program at $cross_program (build it first)"
    echo "0 passed, 1 failed"
    exit 1
  fi
  if [ -z "${KELVAROS_WINE_OWNER:-}" ]; then
    # shellcheck source=../../scripts/wine-env.sh
    . "$repo/scripts/wine-env.sh" && kelvaros_wine_setup || { echo "cannot set up Wine"; exit 1; }
  fi
  cross=("$KELVAROS_WINE" "$cross_program")
fi

unset KELVAROS_PASSWORD
# The messages: the core's texts in Chinese, as the cases expect them (the
# language cases set their own locale). Wine has a zh locale of its own.
if [ "$windows" = 0 ]; then
  unset LC_ALL
  export LC_MESSAGES=zh_CN.UTF-8
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvaros-cli.XXXXXX")
mounted=()
cleanup() {
  cd /
  local m
  for m in "${mounted[@]}"; do umount "$m" 2> /dev/null; done
  rm -rf "$work"
  if declare -F kelvaros_wine_cleanup > /dev/null; then kelvaros_wine_cleanup; fi
}
trap cleanup EXIT

passed=0
failed=0
case_name=
case_number=0
# The cases' folders (a group run in parallel has its own).
case_root=$work
out_file=$work/stdout
err_file=$work/stderr
rc=0

# ---------------------------------------------------------------- helpers

# begin NAME: a new case in a fresh, empty folder (the current folder).
# With KELVAROS_CLI_CASES a case whose name does not match is gone through
# without running the program or counting its checks.
skipping=0
begin() {
  case_name=$1
  skipping=0
  if [ -n "${KELVAROS_CLI_CASES:-}" ] && ! grep -qE -- "$KELVAROS_CLI_CASES" <<< "$1"; then
    skipping=1
  fi
  case_number=$((case_number + 1))
  mkdir -p "$case_root/c$case_number"
  cd "$case_root/c$case_number" || exit 1
  : > "$out_file"
  : > "$err_file"
}

pass() { [ "$skipping" = 1 ] || passed=$((passed + 1)); }
fail() {
  [ "$skipping" = 0 ] || return 0
  failed=$((failed + 1))
  echo "FAIL [$case_name] $*"
  if [ -s "$err_file" ]; then sed -n '1,6s/^/    stderr| /p' "$err_file"; fi
}

# run ARGS...: the program in the current folder, without a terminal.
run() {
  if [ "$skipping" = 1 ]; then
    : > "$out_file"
    : > "$err_file"
    rc=0
    return 0
  fi
  "${CLI[@]}" "$@" > "$out_file" 2> "$err_file" < /dev/null
  rc=$?
  # The program says something whenever it fails; a run under Wine that
  # failed without a word was never started by Wine (a busy machine):
  # once more, and said.
  if [ "$windows" = 1 ] && [ "$rc" -ne 0 ] && [ ! -s "$out_file" ] && [ ! -s "$err_file" ]; then
    echo "NOTE [$case_name] exit $rc under Wine without a word from the program: run once more"
    "${CLI[@]}" "$@" > "$out_file" 2> "$err_file" < /dev/null
    rc=$?
  fi
}

# run_in_locale LOCALE ARGS...: run with the messages of LOCALE (natively;
# scripts/wine64 keeps Wine's zh locale). The other cases run under a zh
# locale (below), whose texts they expect.
run_in_locale() {
  local locale=$1
  shift
  LC_ALL='' LC_MESSAGES=$locale run "$@"
}

# wp PATH: a relative path as the program under test takes it.
wp() {
  if [ "$windows" = 1 ]; then printf '%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}

expect_rc() {
  if [ "$rc" -eq "$1" ]; then pass; else fail "exit status $rc, wanted $1"; fi
}
# expect_err LINE: standard error holds exactly this line.
expect_err() {
  if grep -qxF -- "$1" "$err_file"; then pass; else fail "no stderr line: $1"; fi
}
expect_no_err() {
  if grep -qF -- "$1" "$err_file"; then fail "stderr has: $1"; else pass; fi
}
expect_same() {
  if cmp -s "$1" "$2"; then pass; else fail "$2 is not the same as $1"; fi
}
expect_file() {
  if [ -f "$1" ]; then pass; else fail "$1 missing"; fi
}
expect_no_file() {
  if [ -e "$1" ]; then fail "$1 exists"; else pass; fi
}
expect_empty_dir() {
  if [ -z "$(ls -A "$1" 2> /dev/null)" ]; then pass; else fail "$1 is not empty: $(ls "$1")"; fi
}
# expect_sizes DIR SIZE...: the files in DIR, in name order, have these sizes.
expect_sizes() {
  local dir=$1 got
  shift
  got=$(cd "$dir" && for f in $(ls); do stat -c %s "$f"; done | tr '\n' ' ')
  if [ "$got" = "$* " ]; then pass; else fail "sizes in $dir: ${got}wanted $*"; fi
}

# Deterministic data: incompressible and compressible pools, made once.
pool_size=4194304
python3 - "$work" "$pool_size" << 'EOF'
import random, sys
work, size = sys.argv[1], int(sys.argv[2])
rng = random.Random(20041)
open(work + "/pool.random", "wb").write(rng.randbytes(size))
words = [b"alpha", b"beta", b"gamma", b"delta", b"piece", b"disk", b"floppy"]
text = bytearray()
n = 0
while len(text) < size:
    text += b"%08d %s %s\n" % (n, rng.choice(words), rng.choice(words))
    n += 1
open(work + "/pool.text", "wb").write(bytes(text[:size]))
EOF

# mkfile SIZE KIND PATH: KIND random, text or zero (zero may be any size).
mkfile() {
  case $2 in
    zero) rm -f "$3"; truncate -s "$1" "$3" ;;
    *) head -c "$1" "$work/pool.$2" > "$3" ;;
  esac
}

# first_piece DIR: the set's piece 000 in DIR.
first_piece() {
  local f
  for f in "$1"/*; do
    case ${f##*/} in *.000 | *-000*) printf '%s' "$f"; return ;; esac
  done
}

# Sizes of the pieces of a plain uncompressed set: the trailer (644 bytes)
# starts piece 0, the padding count byte starts the last piece (follows the
# trailer in a one-piece set), the padding bytes end it.
plain_piece_sizes() {
  local total=$1 piece=$2 count pad i last
  count=$(((total + piece - 1) / piece))
  pad=$(((8 - total % 8) % 8))
  if [ "$count" -le 1 ]; then
    echo $((644 + 1 + total + pad))
    return
  fi
  last=$((total - (count - 1) * piece))
  sizes="$((644 + piece))"
  for ((i = 1; i < count - 1; i++)); do sizes="$sizes $piece"; done
  echo "$sizes $((1 + last + pad))"
}

# Password files, in the work folder: ../pw from inside a case.
printf 'secret-words\n' > "$work/pw"
# A password of Chinese characters, in UTF-8 and in code page 936.
printf '口令\n' > "$work/pw-zh"
printf '口令\n' | iconv -f utf-8 -t gbk > "$work/pw-gbk"
printf 'secret-wordz\n' > "$work/pw-wrong"
head -c 100 /dev/zero | tr '\0' 'p' > "$work/pw100"
: > "$work/pw-empty"

# A name with a space that code page 936 (GBK) holds, whose UTF-8 bytes
# read as GBK too (as 骞村害鎶ュ憡 鏈€缁堢増).
zh="年度报告 最终版"

split_done="成功: 分割完成。"
join_done="成功: 文件已合并"
failed_encrypted="失败: 合并文件失败，一个或多个分割文件已损坏，或您输入了一个错误的密码。 要合并的文件与来源文件不相同！"
failed_plain="失败: 合并文件失败，一个或多个分割文件已损坏。 要合并的文件与来源文件不相同！"

# ---------------------------------------------------------------- usage

test_usage() {
  # A bare kelvaros: one usage line on standard error, not the whole help.
  begin "no arguments"
  run
  expect_rc 2
  if [ ! -s "$out_file" ]; then pass; else fail "standard output: $(head -c 200 "$out_file")"; fi
  # In the language of the locale (the cases' zh; the language cases
  # below check both).
  if grep -q '^用法: kelvaros split|join|info|verify|repair ' "$err_file" &&
    grep -q -- "kelvaros --help" "$err_file" && [ "$(wc -l < "$err_file")" -le 3 ]; then
    pass
  else
    fail "no short usage on stderr: $(head -c 300 "$err_file")"
  fi

  local help
  for help in --help -h; do
    begin "$help"
    run "$help"
    expect_rc 0
    if grep -q -- '--password-file' "$out_file"; then pass; else fail "no usage on stdout"; fi
  done

  begin "split --help"
  run split --help
  expect_rc 0

  # The help, the man page and the completion name every command and every
  # option of the option table.
  begin "help, man page and completion name every option"
  run --help
  expect_rc 0
  local man="$repo/docs/kelvaros.1" completion="$repo/cli/completion/kelvaros" word
  local -a words
  mapfile -t words < <(sed -n "s/^ *{\"\\([a-z0-9-]*\\)\", *\\('\\(.\\)'\\|0\\), *k[A-Za-z |]*,.*/\\1 \\3/p" \
    "$repo/cli/arguments.cpp" | awk '{ print "--" $1; if ($2 != "") print "-" $2 }')
  if [ "${#words[@]}" -ge 20 ]; then pass; else fail "option table not read: ${words[*]}"; fi
  for word in split join info verify repair; do
    if grep -q "kelvaros $word " "$out_file"; then :; else fail "--help lacks $word"; fi
    if grep -q "^\.B kelvaros $word$" "$man"; then :; else fail "the man page lacks $word"; fi
    if grep -q -e "[ (]$word\b" "$completion"; then :; else fail "the completion lacks $word"; fi
  done
  for word in "${words[@]}"; do
    if grep -q -e "^ *$word\b" -e "[ ,|]$word\b" "$out_file"; then :; else fail "--help lacks $word"; fi
    # troff writes a hyphen as \-
    if grep -q -F -- "${word//-/\\-}" "$man"; then :; else fail "the man page lacks $word"; fi
    if grep -q -e "[ \"]$word\b" "$completion"; then :; else fail "the completion lacks $word"; fi
  done
  pass

  # The completion offers names with blanks whole, one candidate each. Each
  # row: the words typed (~ between them), the candidates.
  local line want got
  while IFS='|' read -r line want; do
    begin "completion: $line"
    mkdir "my folder"
    : > "年度 报告.txt"
    : > "my folder.txt"
    got=$(bash -c '. "$1"; IFS="~" read -ra COMP_WORDS <<< "$2"
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kelvaros; printf "%s\n" "${COMPREPLY[@]}"' \
      - "$completion" "$line" | LC_ALL=C sort | tr "\n" /)
    if [ "$got" = "$want" ]; then pass; else fail "candidates: $got"; fi
  done << 'EOF'
kelvaros~split~年|年度 报告.txt/
kelvaros~join~my|my folder/my folder.txt/
kelvaros~split~x~-d~my|my folder/
kelvaros~split~x~--cipher~b|blowfish/
EOF

  # The language of the messages is the user's: English by default, Chinese
  # under a zh locale; on Windows the user's interface language, which under
  # Wine is that of the zh locale scripts/wine64 sets: there the Chinese rows
  # run. Each row: the locale, the words, a line the program writes (stderr,
  # or stdout for info and verify): the core's texts, then the program's own
  # (one of each kind: a refused word, a destination, a password, recovery
  # files made, verified without and with them, none to repair with). The
  # folder holds the set S_src and the set R with recovery files.
  local locale args said
  while IFS='|' read -r locale args said; do
    [ "$windows" = 1 ] && [[ $locale != zh* ]] && continue
    begin "language: $args under $locale"
    : > empty.bin
    mkfile 1000 random src.bin
    run split src.bin -s 1M -q
    run split src.bin -s 1M -q -n R --recovery 100
    # shellcheck disable=SC2086
    run_in_locale "$locale" $args
    if grep -qxF -- "$said" "$err_file" "$out_file"; then pass; else
      fail "no line: $said (stderr: $(tr '\n' '|' < "$err_file"); stdout: $(tr '\n' '|' < "$out_file"))"
    fi
  done << 'EOF'
C.UTF-8|--help|Usage: kelvaros split SOURCE [options]
zh_CN.UTF-8|--help|用法: kelvaros split SOURCE [options]
C.UTF-8||Usage: kelvaros split|join|info|verify|repair FILE [options] | --help | --version
zh_CN.UTF-8||用法: kelvaros split|join|info|verify|repair FILE [options] | --help | --version
zh_CN.UTF-8|split|运行 'kelvaros --help' 查看选项。
C.UTF-8|split empty.bin|Error: The source file is empty (0 bytes): nothing to split!
zh_CN.UTF-8|split empty.bin|错误: 来源文件是空的（0 字节），无需分割！
C.UTF-8|split src.bin -c abc|Error: The number of pieces is not a valid number!
zh_CN.UTF-8|split src.bin -c abc|错误: 对于“文件数量”输入的数值错误！
C.UTF-8|split src.bin --buffer 399|Error: The buffer size cannot be below 400 KB!
zh_CN.UTF-8|split src.bin --buffer 399|错误: “缓存大小”不能低于 400 KB！
C.UTF-8|info S_src.000|Encrypted: 		no
zh_CN.UTF-8|info S_src.000|是否加密: 		否
C.UTF-8|join S_src.001|Error: File: S_src.001 not found, please insert the disk that has this file
zh_CN.UTF-8|join S_src.001|错误: 文件: S_src.001 无法找到，请输入有此文件的磁盘
C.UTF-8|join S_src.001|Warning: Abandoned
zh_CN.UTF-8|join S_src.001|警告: 已放弃
C.UTF-8|split src.bin --threads 0|kelvaros: --threads takes a number from 1 to 64, not '0'
zh_CN.UTF-8|split src.bin --threads 0|kelvaros: --threads 接受 1 到 64 的数字，而不是 '0'
C.UTF-8|split src.bin -d empty.bin|kelvaros: 'empty.bin' is a file, not a folder; -d names the folder to write in
zh_CN.UTF-8|split src.bin -d empty.bin|kelvaros: 'empty.bin' 是一个文件，不是文件夹；-d 给出要写入的文件夹
C.UTF-8|split src.bin -f -e --password-file none|kelvaros: cannot read the password file 'none'
zh_CN.UTF-8|split src.bin -f -e --password-file none|kelvaros: 无法读取密码文件 'none'
C.UTF-8|split src.bin -f --recovery 100|kelvaros: they can rebuild any lost piece
zh_CN.UTF-8|split src.bin -f --recovery 100|kelvaros: 它们可以重建任意一个丢失的分割文件
C.UTF-8|verify S_src.000|kelvaros: no recovery files; the set decodes to its CRC-32: intact
zh_CN.UTF-8|verify S_src.000|kelvaros: 没有恢复文件；文件集解码后与其 CRC-32 相符: 完好
C.UTF-8|verify R.000|R.000: intact
zh_CN.UTF-8|verify R.000|R.000: 完好
C.UTF-8|verify R.000|kelvaros: all 1 piece intact (1 recovery block at hand)
zh_CN.UTF-8|verify R.000|kelvaros: 全部 1 个分割文件完好（现有 1 个恢复块）
C.UTF-8|repair S_src.000|kelvaros: no recovery files beside 'S_src.000' (S_src.par2)
zh_CN.UTF-8|repair S_src.000|kelvaros: 'S_src.000' 旁边没有恢复文件（S_src.par2）
EOF

  begin "--version"
  run --version
  expect_rc 0
  # The build's one version: the project's in CMakeLists.txt (the about
  # box's too, which the window tests compare with this).
  local version
  version=$(sed -n 's/^project(Kelvaros VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  if [ "$(tr -d '\r' < "$out_file")" = "kelvaros $version" ]; then pass; else
    fail "version $(cat "$out_file"), the project's is $version"
  fi

  # Bad usage: exit 2, a message naming the program, nothing written.
  local bad
  while IFS='|' read -r name args; do
    begin "usage: $name"
    mkfile 1000 random src.bin
    # shellcheck disable=SC2086
    run $args
    expect_rc 2
    if grep -q '^kelvaros: ' "$err_file"; then pass; else fail "no usage message"; fi
    bad=$(ls | grep -v '^src.bin$')
    if [ -z "$bad" ]; then pass; else fail "files written: $bad"; fi
  done << 'EOF'
unknown command|frobnicate src.bin
split without a file|split
split with two files|split src.bin src.bin
unknown option|split src.bin --fast
size and count|split src.bin -s 500 -c 3
size and preset|split src.bin -s 500 -p floppy
unknown preset|split src.bin -p floppy2
unknown cipher|split src.bin -e --cipher des
cipher without -e|split src.bin --cipher blowfish
password file without -e|split src.bin --password-file src.bin
value missing|split src.bin -s
join option on split|split src.bin --delete-pieces
split option on join|join src.bin -z
info takes no options|info src.bin -d x
force is for split and join|info src.bin -f
json is for info|join src.bin --json
size with an unknown unit|split src.bin -s 10x
negative size|split src.bin -s -5
size 0|split src.bin -s 0
base name with a folder|split src.bin -n sub/b
EOF

  begin "password file unreadable"
  mkfile 1000 random src.bin
  run split src.bin -e --password-file no-such-file
  expect_rc 2
  if grep -q '^kelvaros: 无法读取密码文件' "$err_file"; then pass; else fail "no message"; fi

  # Only the start of a password file is read: a password, its line end,
  # and a byte to know that it is too long. Each row: the file (python), the
  # split's exit status and its message.
  local name make want message
  while IFS='|' read -r name make want message; do
    begin "password file: $name"
    mkfile 1000 random src.bin
    mkdir pieces
    python3 -c "open('pw', 'wb').write($make)"
    run split src.bin -d pieces -e --password-file pw -q
    expect_rc "$want"
    if [ -n "$message" ]; then expect_err "错误: $message"; else expect_no_err "错误"; fi
    if [ "$want" = 0 ]; then
      printf '%099d' 0 | tr 0 p > typed
      mkdir out
      run join "$(wp pieces/S_src.000)" -d out --password-file typed -q
      expect_rc 0
      expect_same src.bin out/src.bin
    fi
  done << 'EOF'
99 bytes and LF|b'p' * 99 + b'\n'|0|
99 bytes and CR LF, more lines|b'p' * 99 + b'\r\n' + b'x' * 10**6|0|
99 bytes and CR LF|b'p' * 99 + b'\r\n'|0|
100 bytes and LF|b'p' * 100 + b'\n'|2|密码太长！
100 bytes and CR LF|b'p' * 100 + b'\r\n'|2|密码太长！
99 bytes, CR and more on the line|b'p' * 99 + b'\rx\n'|2|密码太长！
a long file of one line|b'p' * 10**7|2|密码太长！
EOF
  if [ "$windows" = 0 ]; then
    begin "password file: /dev/zero is not read to its end"
    mkfile 1000 random src.bin
    timeout 20 "${CLI[@]}" split src.bin -e --password-file /dev/zero > "$out_file" 2> "$err_file"
    rc=$?
    expect_rc 2
    expect_err "错误: 密码太长！"
  fi
}

# ---------------------------------------------------------------- round trips

P=410624  # -s 401: 401 KB pieces, just above the 400 KB buffer
B=409600  # --buffer 400

# roundtrip SIZE KIND [split options...]: split src.bin into pieces/, join
# into out/, compare. With check_sizes=1 the piece sizes of a plain set with
# P-byte pieces are checked too.
roundtrip() {
  local size=$1 kind=$2 first
  shift 2
  mkfile "$size" "$kind" src.bin
  mkdir pieces out
  run split "$(wp src.bin)" -d "$(wp pieces)" "$@"
  expect_rc 0
  expect_err "$split_done"
  if [ "${check_sizes:-0}" = 1 ]; then
    # shellcheck disable=SC2046
    expect_sizes pieces $(plain_piece_sizes "$size" "$P")
  fi
  first=$(first_piece pieces)
  if [ -z "$first" ]; then
    fail "no first piece in pieces/: $(ls pieces)"
    return
  fi
  run join "$(wp "$first")" -d "$(wp out)" --password-file "$(wp ../pw)"
  expect_rc 0
  expect_err "$join_done"
  expect_same src.bin out/src.bin
}

test_roundtrips() {
  local sizes layouts size layout name options kind
  if [ "$windows" = 1 ]; then
    sizes="1 9 $((2 * P)) $((2 * P + 13))"
    layouts="plain keep simple blowfish compress-blowfish"
  else
    sizes="1 7 8 9 $((B - 1)) $B $((B + 1)) $((P - 1)) $P $((P + 1)) $((2 * P - 1)) $((2 * P)) $((2 * P + 1)) $((2 * P + 13)) $((3 * P + 5))"
    layouts="plain keep nocrc simple blowfish compress compress-simple compress-blowfish sealed compress-sealed"
  fi
  for layout in $layouts; do
    case $layout in
      plain) options="" ;;
      keep) options="-k" ;;
      nocrc) options="--no-crc" ;;
      simple) options="-e --cipher simple --password-file ../pw" ;;
      blowfish) options="-e --cipher blowfish --password-file ../pw" ;;
      compress) options="-z" ;;
      compress-simple) options="-z -e --cipher simple --password-file ../pw" ;;
      compress-blowfish) options="-z -e --cipher blowfish --password-file ../pw" ;;
      # -e seals by default. Each run derives a key (about a second here):
      # the buffer and piece edges only.
      sealed) options="-e --password-file ../pw" ;;
      compress-sealed) options="-z -e --cipher sealed --password-file ../pw" ;;
    esac
    for size in $sizes; do
      case $layout in
        *sealed) case " 1 $B $((B + 1)) $((P - 1)) $((2 * P + 13)) " in *" $size "*) ;; *) continue ;; esac ;;
      esac
      begin "round trip $layout $size"
      kind=random
      local check=1
      case $layout in compress*) kind=text; check=0 ;; *sealed) check=0 ;; esac
      # shellcheck disable=SC2086
      check_sizes=$check roundtrip "$size" "$kind" -s 401 --buffer 400 $options
    done
  done

  # Incompressible data in a compressed set: a record can be larger than a
  # piece, so each piece holds one record and the first none.
  for size in $((B + 1)) $((2 * P + 13)) $((3 * P + 5)); do
    for options in "-z" "-z -e --cipher blowfish --password-file ../pw"; do
      begin "round trip compressed random $size $options"
      # shellcheck disable=SC2086
      roundtrip "$size" random -s 401 --buffer 400 $options
    done
  done

  # By count: the piece size is total / count + 1, raised to a multiple of 8.
  local count
  for count in 1 2 3 7; do
    for options in "" "-z -e --cipher blowfish --password-file ../pw" "-k -e --cipher simple --password-file ../pw" "-k -e --password-file ../pw"; do
      [ "$windows" = 1 ] && [ "$count" != 3 ] && continue
      begin "round trip by count $count $options"
      # shellcheck disable=SC2086
      roundtrip 3000000 random -c "$count" --buffer 400 $options
      local pieces
      pieces=$(ls pieces | wc -l)
      case $options in
        -z*) ;;
        *) if [ "$pieces" -eq "$count" ]; then pass; else fail "$pieces pieces, wanted $count"; fi ;;
      esac
    done
  done
  if [ "$windows" = 0 ]; then
    begin "by count: 10,000,000 bytes in 3 pieces of 3,333,336"
    mkfile 10000000 zero src.bin
    mkdir pieces
    run split src.bin -d pieces -c 3
    expect_rc 0
    expect_sizes pieces $((644 + 3333336)) 3333336 $((1 + 3333328))
  fi

  # Passwords at their limits and from the environment.
  begin "round trip: 99-byte password"
  head -c 99 /dev/zero | tr '\0' 'p' > pw99
  mkfile 5000 random src.bin
  mkdir pieces out
  run split "$(wp src.bin)" -d pieces -e --password-file pw99
  expect_rc 0
  run join "$(wp pieces/S_src.000)" -d out --password-file pw99
  expect_rc 0
  expect_err "$join_done"
  expect_same src.bin out/src.bin

  begin "password from the environment; CRLF line end in the file"
  printf 'secret-words\r\nsecond line\n' > pw-crlf
  mkfile 5000 random src.bin
  mkdir pieces out
  KELVAROS_PASSWORD=secret-words run split "$(wp src.bin)" -d pieces -e --cipher blowfish
  expect_rc 0
  run join "$(wp pieces/S_src.000)" -d out --password-file pw-crlf
  expect_rc 0
  expect_err "$join_done"
  expect_same src.bin out/src.bin

  begin "the password file wins over the environment"
  mkfile 5000 random src.bin
  mkdir pieces out
  KELVAROS_PASSWORD=other run split "$(wp src.bin)" -d pieces -e --password-file "$(wp ../pw)"
  expect_rc 0
  KELVAROS_PASSWORD=secret-words run join "$(wp pieces/S_src.000)" -d out
  expect_rc 0
  expect_same src.bin out/src.bin
}

test_layouts() {
  # Piece sizes and presets on a 3,000,000-byte source.
  local spec name options sizes
  while IFS='|' read -r name options sizes; do
    begin "layout: $name"
    mkfile 3000000 random src.bin
    mkdir pieces
    # shellcheck disable=SC2086
    run split src.bin -d pieces $options
    expect_rc 0
    # shellcheck disable=SC2086
    expect_sizes pieces $sizes
  done << EOF
default is the floppy preset||$((644 + 1382400)) 1382400 $((1 + 235200))
-p floppy|-p floppy|$((644 + 1382400)) 1382400 $((1 + 235200))
-s 1350 (K)|-s 1350|$((644 + 1382400)) 1382400 $((1 + 235200))
-s 1350K|-s 1350K|$((644 + 1382400)) 1382400 $((1 + 235200))
-s 1350kb|-s 1350kb|$((644 + 1382400)) 1382400 $((1 + 235200))
-s 2M|-s 2M|$((644 + 2097152)) $((1 + 902848))
-s 2m|-s 2m|$((644 + 2097152)) $((1 + 902848))
-s 2MB|-s 2MB|$((644 + 2097152)) $((1 + 902848))
-s 2048|--size=2048|$((644 + 2097152)) $((1 + 902848))
-s 1.5M|-s 1.5M|$((644 + 1572864)) $((1 + 3000000 - 1572864))
-s 1.5m|-s 1.5m|$((644 + 1572864)) $((1 + 3000000 - 1572864))
-s 1MiB|-s 1MiB|$((644 + 1048576)) 1048576 $((1 + 902848))
-s 1024KiB|-s 1024KiB|$((644 + 1048576)) 1048576 $((1 + 902848))
-s 0.5G|-s 0.5G|$((644 + 1 + 3000000))
-s 1G|-s 1G|$((644 + 1 + 3000000))
-s 10G|-s 10G|$((644 + 1 + 3000000))
-s 2GiB|-s 2gib|$((644 + 1 + 3000000))
-s 512001B: just above the buffer|-s 512001B|$((644 + 512001)) 512001 512001 512001 512001 $((1 + 3000000 - 5 * 512001))
-s 500.5K|-s 500.5K|$((644 + 512512)) 512512 512512 512512 512512 $((1 + 3000000 - 5 * 512512))
-p zip100|-p zip100|$((644 + 1 + 3000000))
-p cd650|--preset cd650|$((644 + 1 + 3000000))
-p dvd|-p dvd|$((644 + 1 + 3000000))
-p fat32|-p fat32|$((644 + 1 + 3000000))
buffer 1349 below floppy pieces|--buffer 1349|$((644 + 1382400)) 1382400 $((1 + 235200))
rate 2|--rate 2|$((644 + 1382400)) 1382400 $((1 + 235200))
rate 199|--rate 199|$((644 + 1382400)) 1382400 $((1 + 235200))
EOF

  # Default folder and base name, kept extension, naming.
  begin "defaults: the source's folder, S_ and the name up to its first dot"
  mkdir -p sub
  mkfile 3000000 random sub/data.tar.gz
  run split "$(wp sub/data.tar.gz)"
  expect_rc 0
  expect_file sub/S_data.000
  expect_file sub/S_data.002
  run join "$(wp sub/S_data.000)" -d .
  expect_rc 0
  expect_same sub/data.tar.gz data.tar.gz

  begin "join writes into the first piece's folder by default"
  mkdir -p sub
  mkfile 1000 random sub/data.bin
  run split "$(wp sub/data.bin)" -d "$(wp sub)" -n set
  mv sub/data.bin data.orig
  run join "$(wp sub/set.000)"
  expect_rc 0
  expect_same data.orig sub/data.bin

  begin "-k keeps the extension, -n names the set"
  mkfile 3000000 random clip.tar.gz
  mkdir pieces out
  run split clip.tar.gz -d pieces -n film -k
  expect_rc 0
  expect_file pieces/film-000.tar.gz
  expect_file pieces/film-002.tar.gz
  run join "$(wp pieces/film-000.tar.gz)" -d out
  expect_rc 0
  expect_same clip.tar.gz out/clip.tar.gz

  # An existing output file is replaced only with -f; refused, it is kept
  # as it was and nothing else is written.
  local force want
  while IFS='|' read -r force want; do
    begin "an existing output file, join ${force:-without -f}"
    mkfile 5000 random src.bin
    mkdir pieces out
    run split src.bin -d pieces
    mkfile 90000 text out/src.bin
    cp out/src.bin kept.bin
    # shellcheck disable=SC2086
    run join "$(wp pieces/S_src.000)" -d out $force
    expect_rc "$want"
    if [ "$want" = 0 ]; then
      expect_same src.bin out/src.bin
    else
      expect_err "kelvaros: '$(wp out/src.bin)' 已存在；给出 -f 以替换它"
      expect_no_err "$join_done"
      expect_same kept.bin out/src.bin
      expect_sizes out 90000
    fi
  done << 'EOF'
|2
-f|0
--force|0
-qf|0
EOF

  # An output that would be one of the set's own pieces (the source was
  # named as one) is refused as such, with -f or not: -f cannot help.
  local source options first renamed output joined
  while IFS='|' read -r name source options first renamed output; do
    for force in "" -f; do
      begin "join onto its own piece: $name, ${force:-without -f}"
      mkdir src pieces
      mkfile 3000000 random "src/$source"
      # shellcheck disable=SC2086
      run split "$(wp "src/$source")" -d pieces -q $options
      expect_rc 0
      joined=$first
      if [ -n "$renamed" ]; then mv "pieces/$first" "pieces/$renamed" && joined=$renamed; fi
      cp -r pieces kept
      # shellcheck disable=SC2086
      run join "$(wp "pieces/$joined")" $force
      expect_rc 2
      expect_err "kelvaros: '$(wp "pieces/$output")' 是文件集自身的一个分割文件；请合并到其他文件夹（-d）"
      expect_no_err "-f"
      if diff -r kept pieces > /dev/null; then pass; else fail "the pieces changed"; fi
    done
  done << 'EOF'
a plain set|S_x.001|-n S_x|S_x.000||S_x.001
a self-joining set|B.001|-n B --sfx|B.exe||B.001
a renamed self-joining executable|B.001|-n B --sfx|B.exe|setup.exe|B.001
EOF

  begin "quiet: nothing on stderr after success"
  mkfile 5000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -q
  expect_rc 0
  if [ -s "$err_file" ]; then fail "stderr not empty"; else pass; fi
  run join "$(wp pieces/S_src.000)" -d out -q
  expect_rc 0
  if [ -s "$err_file" ]; then fail "stderr not empty"; else pass; fi
  expect_same src.bin out/src.bin
}

# ---------------------------------------------------------------- empty sets

test_empty_source() {
  # An empty file has nothing to cut: refused before anything is written,
  # and kept even when the source was to be deleted.
  local options
  for options in "" "-z" "-e --password-file ../pw" "-k" "-c 3" "--sfx" "--recovery 10" "--delete-source"; do
    begin "empty source $options"
    : > src.bin
    mkdir pieces
    # shellcheck disable=SC2086
    run split src.bin -d pieces $options
    expect_rc 2
    expect_err "错误: 来源文件是空的（0 字节），无需分割！"
    expect_no_err "$split_done"
    expect_empty_dir pieces
    expect_file src.bin
  done
}

# ---------------------------------------------------------------- info

# expect_info BASE OUTPUT MB ENCRYPTED COMPRESSED: the summary on stdout.
expect_info() {
  local want
  want=$(printf '基准文件名:\t\t%s\n输出文件名:\t%s\n大小总计:\t\t%s MBs\n是否加密: \t\t%s\n是否压缩: \t\t%s\n' "${@:1:5}")
  # An encrypted set's cipher on a line of its own.
  [ $# -gt 5 ] && want+=$(printf '\n加密方式:\t\t%s' "$6")
  if [ "$(cat "$out_file")" = "$want" ]; then
    pass
  else
    fail "info printed: $(cat -A "$out_file" | tr '\n' '|')"
  fi
}

test_info() {
  local size mb
  while read -r size mb; do
    begin "info: $size bytes is $mb MBs"
    mkfile "$size" zero big.iso
    mkdir pieces
    run split big.iso -d pieces -s 2M
    expect_rc 0
    run info "$(wp pieces/S_big.000)"
    expect_rc 0
    expect_info S_big big.iso "$mb" 否 否
    if [ -s "$err_file" ]; then fail "stderr not empty"; else pass; fi
  done << 'EOF'
1048575 0
1048576 1
1572864 1
3145727 2
EOF

  begin "info: encrypted and compressed, named set with kept extension"
  mkfile 3000000 text data.tar
  mkdir pieces
  run split data.tar -d pieces -n backup -k -z -e --password-file ../pw
  expect_rc 0
  run info "$(wp pieces/backup-000.tar)"
  expect_rc 0
  expect_info backup data.tar 2 是 是 sealed

  begin "info: encrypted only"
  mkfile 3000000 random data.bin
  mkdir pieces
  run split data.bin -d pieces -e --cipher blowfish --password-file ../pw
  run info "$(wp pieces/S_data.000)"
  expect_rc 0
  expect_info S_data data.bin 2 是 否 blowfish

  begin "info: a renamed first piece still shows its summary"
  mkfile 3000000 random data.bin
  mkdir pieces
  run split data.bin -d pieces -z
  mv pieces/S_data.000 pieces/first-piece
  run info "$(wp pieces/first-piece)"
  expect_rc 0
  expect_info S_data data.bin 2 否 是

  begin "info: the second piece"
  mkfile 3000000 random data.bin
  mkdir pieces
  run split data.bin -d pieces
  run info "$(wp pieces/S_data.001)"
  expect_rc 1
  expect_err "无法检索文件信息！"
  if [ -s "$out_file" ]; then fail "stdout not empty"; else pass; fi

  local missing
  for missing in no-such.000 empty.000; do
    begin "info: $missing"
    : > empty.000
    run info "$missing"
    expect_rc 1
    expect_err "错误: 没有找到来源文件！放弃：（"
  done
}

# ---------------------------------------------------------------- destination

test_destination() {
  # A missing destination folder is made with its missing parents.
  local folder folders=(new new/a/b "new dir/sub")
  # A missing folder followed by "..": made as mkdir -p makes it (Windows
  # reads the path without looking at the disk).
  [ "$windows" = 0 ] && folders+=(./x/../y)
  for folder in "${folders[@]}"; do
    begin "split and join into the missing folder '$folder'"
    mkfile 3000000 random src.bin
    run split src.bin -d "$(wp "$folder/pieces")"
    expect_rc 0
    expect_err "$split_done"
    expect_file "$folder/pieces/S_src.002"
    run join "$(wp "$folder/pieces/S_src.000")" -d "$(wp "$folder/out/more")"
    expect_rc 0
    expect_err "$join_done"
    expect_same src.bin "$folder/out/more/src.bin"
  done

  # A folder that cannot be made: exit 1, its path and the system's reason.
  local command
  for command in split join; do
    begin "$command: a folder that cannot be made"
    mkfile 5000 random src.bin
    mkdir pieces
    run split src.bin -d pieces
    printf 'a file' > blocker
    if [ "$command" = split ]; then
      run split src.bin -d "$(wp blocker/sub/pieces)"
    else
      run join "$(wp pieces/S_src.000)" -d "$(wp blocker/sub)"
    fi
    expect_rc 1
    if grep -qF "kelvaros: 无法创建文件夹 '$(wp blocker/sub)': " "$err_file"; then
      pass
    else
      fail "no message naming the folder and the reason"
    fi
    expect_no_err "成功"
    expect_no_err "磁盘空间不足"
  done

  # A file given as the folder, and a base name with a folder in it: told as
  # what they are (not as a full disk), exit 2, nothing written.
  local name args message
  while IFS='|' read -r name args message; do
    begin "destination: $name"
    mkfile 5000 random src.bin
    mkdir pieces
    run split src.bin -d pieces -q
    printf 'a file' > afile
    cp afile afile.orig
    # shellcheck disable=SC2086
    run $args
    expect_rc 2
    expect_err "kelvaros: $message"
    expect_no_err "磁盘空间不足"
    expect_same afile.orig afile
    if [ "$(ls | tr '\n' ' ')" = "afile afile.orig pieces src.bin " ]; then pass; else fail "files: $(ls)"; fi
    if [ "$(ls pieces | tr '\n' ' ')" = "S_src.000 " ]; then pass; else fail "pieces: $(ls pieces)"; fi
  done << EOF
split -d a file|split src.bin -d afile|'afile' 是一个文件，不是文件夹；-d 给出要写入的文件夹
join -d a file|join $(wp pieces/S_src.000) -d afile|'afile' 是一个文件，不是文件夹；-d 给出要写入的文件夹
split -n with a folder|split src.bin -n sub/b|-n 接受基准名称，而不是路径: 'sub/b'（请用 -d 给出文件夹）
EOF

  # A split over a set of the same base name: refused without -f, the old
  # set untouched; with -f, once the new set is complete, the old set's
  # further pieces are gone (its recovery files too) and the new set joins.
  local stale gone removed
  while IFS='|' read -r name options first stale gone removed; do
    begin "split over a set: $name"
    mkfile 5000000 random src.bin
    # shellcheck disable=SC2086
    run split src.bin -d pieces -s 1000 -q --recovery 5 $options
    expect_rc 0
    # shellcheck disable=SC2086
    rm -f $gone
    cp -r pieces old
    mkfile 3000000 text src.bin
    # shellcheck disable=SC2086
    run split src.bin -d pieces -s 1000 $options
    expect_rc 2
    expect_err "kelvaros: '$(wp "pieces/$first")' 已存在（同名的文件集）；给出 -f 以替换它"
    if diff -r old pieces > /dev/null; then pass; else fail "the old set changed"; fi
    # shellcheck disable=SC2086
    run split src.bin -d pieces -s 1000 $options -f
    expect_rc 0
    expect_err "$split_done"
    expect_err "kelvaros: 已删除此次分割所替换的文件集留下的 $removed"
    for piece in $stale; do expect_no_file "pieces/$piece"; done
    if [ "$(ls pieces | wc -l)" -eq 3 ]; then pass; else fail "pieces: $(ls pieces | tr '\n' ' ')"; fi
    run join "$(wp "pieces/$first")" -d out
    expect_rc 0
    expect_same src.bin out/src.bin
  done << 'EOF'
plain||S_src.000|S_src.003 S_src.004||2 个分割文件
kept extension|-k|S_src-000.bin|S_src-003.bin S_src-004.bin||2 个分割文件
a gap in the old set||S_src.000|S_src.003 S_src.004|pieces/S_src.003|1 个分割文件
EOF

  begin "split over a set: -q says nothing of the pieces it removed"
  mkfile 5000000 random src.bin
  run split src.bin -d pieces -s 1000 -q
  mkfile 3000000 text src.bin
  run split src.bin -d pieces -s 1000 -q -f
  expect_rc 0
  if [ -s "$err_file" ]; then fail "stderr not empty"; else pass; fi
  expect_no_file pieces/S_src.004

  # A refused run makes no folder.
  while IFS='|' read -r name args; do
    begin "refused: $name makes no folder"
    mkfile 5000 random src.bin
    mkdir pieces
    run split src.bin -d pieces
    # shellcheck disable=SC2086
    run $args
    expect_rc 2
    expect_no_file new
  done << 'EOF'
split, bad size|split src.bin -d new/sub -s abc
split, bad buffer|split src.bin -d new --buffer 399
join, bad buffer|join pieces/S_src.000 -d new --buffer abc
join, not a set|join src.bin -d new
EOF

  # Every preset that -p takes is listed by --help and the README, and cuts.
  begin "presets: listed and taken"
  run split src.bin -p no-such-preset
  local presets preset
  presets=$(sed -n "s/.*未知的预设 'no-such-preset'（\(.*\)）/\1/p" "$err_file" | tr -d ',')
  if [ "$(wc -w <<< "$presets")" -ge 12 ]; then pass; else fail "presets named: $presets"; fi
  for preset in $presets; do
    begin "preset $preset"
    mkfile 1000 random src.bin
    run split src.bin -p "$preset" -q
    expect_rc 0
    expect_file S_src.000
    run --help
    if grep -qE -- "(^|[ ,(])$preset \(" "$out_file"; then pass; else fail "--help does not list $preset"; fi
    if grep -qF -- "\`$preset\`" "$repo/README.md"; then pass; else fail "README does not list $preset"; fi
  done

  if [ "$windows" = 0 ]; then
    begin "preset email: 17M pieces"
    mkfile $((17 * 1048576 + 5)) zero src.bin
    mkdir pieces
    run split src.bin -d pieces -p email
    expect_rc 0
    expect_sizes pieces $((644 + 17 * 1048576)) $((1 + 5 + 3))
  fi
}

# ---------------------------------------------------------------- names

# set_field PIECE OFFSET FORMAT VALUE: overwrites one trailer field of a
# plain set's first piece (struct FORMAT, little-endian).
set_field() {
  python3 - "$@" << 'EOF'
import struct, sys
path, at, fmt, value = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
with open(path, "r+b") as f:
    f.seek(at)
    f.write(struct.pack("<" + fmt, value))
EOF
}

# expect_json KEY PYTHON_VALUE...: info --json's object has these members.
expect_json() {
  local verdict
  verdict=$(python3 - "$out_file" "$@" << 'EOF'
import json, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")
try:
    got = json.loads(text)
except ValueError as e:
    print("not JSON: %s: %r" % (e, text))
    sys.exit()
args = sys.argv[2:]
for key, want in zip(args[0::2], args[1::2]):
    want = eval(want)
    if got.get(key, "<absent>") != want:
        print("%s is %r, wanted %r" % (key, got.get(key, "<absent>"), want))
EOF
)
  if [ -z "$verdict" ]; then pass; else fail "info --json: $verdict"; fi
}

# hex_in CODEC TEXT: TEXT's bytes in a Python codec (gbk, cp932, cp1252,
# utf-8): an encoder that is not the program's.
hex_in() { python3 -c 'import sys; print(sys.argv[2].encode(sys.argv[1]).hex())' "$1" "$2"; }

# set_names PIECE BASE_HEX OUTPUT_HEX: a plain set's first piece records
# these names (the bytes in hex), as a program elsewhere would have.
set_names() {
  python3 - "$@" << 'EOF'
import sys
path, base, output = sys.argv[1], bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])
with open(path, "r+b") as f:
    f.seek(2)
    f.write(base.ljust(261, b"\0"))
    f.seek(334)
    f.write(output.ljust(261, b"\0"))
EOF
}

# expect_recorded PIECE BASE_HEX OUTPUT_HEX: a plain set's first piece
# records these names.
expect_recorded() {
  local got
  got=$(python3 - "$1" << 'EOF'
import sys
r = open(sys.argv[1], "rb").read(644)
print(r[2:263].split(b"\0")[0].hex(), r[334:595].split(b"\0")[0].hex())
EOF
)
  if [ "$got" = "$2 $3" ]; then pass; else fail "recorded names $got, wanted $2 $3"; fi
}

# cross_run ARGS...: the Windows console program (KELVAROS_CROSS_CLI) under
# Wine in the current folder, as run does.
cross_run() {
  "${cross[@]}" "$@" > "$out_file" 2> "$err_file" < /dev/null
  rc=$?
}

unrecordable=" 无法记录在文件集中: Windows 程序读取它所用的代码页 936 没有相应的字符（或它不是 UTF-8 文字）；没有写入任何文件（--name-codepage 可选择其他代码页）"

# Names in the code page of the Windows programs: what the program records,
# what it makes of what others recorded, what it refuses, and the sets that
# travel between the Linux and the Windows programs.
test_code_pages() {
  if [ "$windows" = 1 ]; then
    # The Windows program's own code page (936 under the test's Wine).
    begin "names: a Chinese name in the Windows program's own code page"
    mkfile 3000 random "$zh.txt"
    mkdir pieces out
    run split "$zh.txt" -d pieces --name-codepage 936
    expect_rc 0
    expect_recorded "pieces/S_$zh.000" "$(hex_in gbk "S_$zh")" "$(hex_in gbk "$zh.txt")"
    run info "$(wp "pieces/S_$zh.000")"
    expect_info "S_$zh" "$zh.txt" 0 否 否
    run join "$(wp "pieces/S_$zh.000")" -d out
    expect_rc 0
    expect_same "$zh.txt" "out/$zh.txt"
    run info --name-codepage 1252 "$(wp "pieces/S_$zh.000")"
    expect_rc 2
    expect_err "kelvaros: --name-codepage: on Windows the names are recorded in the system's code page (936); change it in the system's settings"
    return
  fi

  begin "names: a Chinese name is recorded in code page 936 and read back"
  mkfile 3000005 random "$zh.txt"
  mkdir pieces out
  run split "$zh.txt" -d pieces -s 1M
  expect_rc 0
  expect_recorded "pieces/S_$zh.000" "$(hex_in gbk "S_$zh")" "$(hex_in gbk "$zh.txt")"
  run info "pieces/S_$zh.000"
  expect_rc 0
  expect_info "S_$zh" "$zh.txt" 2 否 否
  run info --json "pieces/S_$zh.000"
  expect_json base_name "'S_$zh'" output_name "'$zh.txt'" joins_as "'$zh.txt'"
  run verify "pieces/S_$zh.000"
  expect_rc 0
  run join "pieces/S_$zh.000" -d out
  expect_rc 0
  expect_same "$zh.txt" "out/$zh.txt"

  if [ -f "$joiner_file" ]; then
    begin "names: a self-joining set finds its pieces by its recorded base name"
    mkfile 3000005 random "$zh.txt"
    mkdir out
    run split "$zh.txt" -s 1M --sfx --sfx-comment-title "说明" --sfx-path "C:\\下载\\$zh.txt" -q
    expect_rc 0
    expect_trailer "S_$zh.exe" "base=$(python3 -c 'import sys; print(sys.argv[1].encode("gbk").decode("latin-1"))' "S_$zh")" \
      "comment_title=$(python3 -c 'print("说明".encode("gbk").decode("latin-1"))')" \
      "output=$(python3 -c 'import sys; print(sys.argv[1].encode("gbk").decode("latin-1"))' "C:\\下载\\$zh.txt")"
    run join "S_$zh.exe" -d out -q
    expect_rc 0
    expect_same "$zh.txt" "out/$zh.txt"
  fi

  # Names another program recorded, and the name a join here writes. Each
  # row: how the name is recorded (a Python codec), the name.
  local codec name
  while IFS='|' read -r codec name; do
    begin "names: recorded in $codec: $name"
    mkfile 3000 random data.bin
    mkdir pieces out
    run split data.bin -d pieces -n set
    set_names pieces/set.000 "$(hex_in "$codec" "S_$name")" "$(hex_in "$codec" "$name")"
    run info pieces/set.000
    expect_rc 0
    expect_info "S_$name" "$name" 0 否 否
    run join pieces/set.000 -d out
    expect_rc 0
    expect_same data.bin "out/$name"
  done << 'EOF'
gbk|年度报告 最终版.txt
gbk|乗表.txt
gbk|Ωя café.txt
utf-8|年度报告 最终版.txt
utf-8|😀 ok.txt
EOF

  # A password of Chinese characters keys a set as the Windows programs key
  # it (with its bytes in code page 936), whichever way it is typed here.
  local cipher
  for cipher in simple blowfish; do
    begin "passwords: a Chinese password keys a $cipher set with its code page 936 bytes"
    mkfile 300000 random data.bin
    mkdir typed windows out
    run split data.bin -d typed -e --cipher "$cipher" --password-file "$work/pw-zh"
    expect_rc 0
    run split data.bin -d windows -e --cipher "$cipher" --password-file "$work/pw-gbk"
    expect_rc 0
    if cmp -s typed/S_data.000 windows/S_data.000; then pass; else fail "the sets differ"; fi
    run join typed/S_data.000 -d out --password-file "$work/pw-gbk"
    expect_rc 0
    expect_same data.bin out/data.bin
  done

  begin "passwords: a sealed set takes a Chinese password typed either way"
  mkfile 300000 random data.bin
  mkdir pieces out
  run split data.bin -d pieces -e --password-file "$work/pw-zh"
  expect_rc 0
  run join pieces/S_data.000 -d out --password-file "$work/pw-gbk"
  expect_rc 0
  expect_same data.bin out/data.bin
  # Keyed with the typed UTF-8 bytes, as earlier programs here did: the
  # password check finds the other form.
  rm -r pieces out && mkdir pieces out
  run split data.bin -d pieces -e --password-file "$work/pw-zh" --name-codepage 65001
  expect_rc 0
  run join pieces/S_data.000 -d out --password-file "$work/pw-zh"
  expect_rc 0
  expect_same data.bin out/data.bin

  begin "names: bytes no code page reads are kept as they are"
  mkfile 3000 random data.bin
  mkdir pieces out
  run split data.bin -d pieces -n set
  set_names pieces/set.000 736574 fffe2e62696e
  run join pieces/set.000 -d out
  expect_rc 0
  expect_same data.bin "out/$(printf '\377\376.bin')"

  # Names code page 936 cannot hold are refused before anything is written.
  # Each row: the arguments after the source, the source's name (printf
  # escapes), what the message names.
  local args raw what
  while IFS='|' read -r args raw what; do
    name=$(printf "$raw")
    begin "names: refused: $what"
    [[ $args == *--sfx* && ! -f $joiner_file ]] && continue
    mkfile 3000 random "$name"
    mkdir pieces
    # shellcheck disable=SC2086
    run split "$name" -d pieces $args
    expect_rc 2
    expect_err "kelvaros: $what$unrecordable"
    expect_empty_dir pieces
  done << 'EOF'
|😀.txt|文件名 '😀.txt'
|\377\376name.bin|文件名 '\xff\xfename.bin'
-n 한국|data.bin|基准名称 '한국'
--sfx --sfx-comment-title 😀|data.bin|注释标题（--sfx-comment-title）
--sfx --sfx-path C:\😀.bin|data.bin|路径 'C:\😀.bin'（--sfx-path）
--sfx --sfx-run 한|data.bin|命令（--sfx-run）
EOF

  # Other code pages. Each row: the code page, the name, how it is recorded
  # (a Python codec, or hex).
  local code_page codec
  while IFS='|' read -r code_page raw codec; do
    name=$(printf "$raw")
    begin "names: --name-codepage $code_page: $raw"
    mkfile 3000 random "$name"
    mkdir pieces out
    run split "$name" -d pieces -n set --name-codepage "$code_page"
    expect_rc 0
    case $codec in
      hex:*) expect_recorded pieces/set.000 736574 "${codec#hex:}" ;;
      *) expect_recorded pieces/set.000 736574 "$(hex_in "$codec" "$name")" ;;
    esac
    run info --json pieces/set.000 --name-codepage "$code_page"
    expect_json output_name "__import__('os').fsdecode(bytes.fromhex('$(printf '%s' "$name" | od -An -tx1 | tr -d ' \n')'))"
    run join pieces/set.000 -d out --name-codepage "$code_page"
    expect_rc 0
    expect_same "$name" "out/$name"
  done << 'EOF'
1252|café €.txt|cp1252
932|日本.txt|cp932
950|日本.txt|big5
65001|😀.txt|utf-8
65001|\377\376name.bin|hex:fffe6e616d652e62696e
EOF

  begin "names: --name-codepage 1252 refuses what it cannot hold"
  mkfile 3000 random "$zh.txt"
  run split "$zh.txt" --name-codepage 1252
  expect_rc 2
  expect_err "kelvaros: 文件名 '$zh.txt'${unrecordable/936/1252}"
  expect_no_file "S_$zh.000"

  begin "names: code pages that are refused"
  mkfile 3000 random data.bin
  local value message
  while IFS='|' read -r value message; do
    run info data.bin --name-codepage "$value"
    expect_rc 2
    expect_err "kelvaros: $message"
  done << 'EOF'
437|--name-codepage: 437 is not a Windows ANSI code page (874, 932, 936, 949, 950, 1250 to 1258) nor 65001 (UTF-8)
1200|--name-codepage: 1200 is not a Windows ANSI code page (874, 932, 936, 949, 950, 1250 to 1258) nor 65001 (UTF-8)
gbk|--name-codepage 接受代码页编号（936、950、932、949、874、1250 到 1258，或表示 UTF-8 的 65001），而不是 'gbk'
0|--name-codepage 接受代码页编号（936、950、932、949、874、1250 到 1258，或表示 UTF-8 的 65001），而不是 '0'
EOF

  [ ${#cross[@]} -gt 0 ] || return

  # Sets that travel: made here and joined by the Windows program, made by
  # the Windows program and joined here. The names are checked on disk.
  begin "names: a set made here joins with the Windows program under its name"
  mkfile 3000005 random "$zh.txt"
  mkdir pieces out
  run split "$zh.txt" -d pieces -s 1M
  expect_rc 0
  cross_run info "pieces\\S_$zh.000"
  expect_rc 0
  expect_info "S_$zh" "$zh.txt" 2 否 否
  cross_run join "pieces\\S_$zh.000" -d out
  expect_rc 0
  expect_same "$zh.txt" "out/$zh.txt"
  if [ "$(ls out)" = "$zh.txt" ]; then pass; else fail "out holds: $(ls out)"; fi

  begin "names: a set the Windows program made joins here under its name"
  mkfile 3000005 random "$zh.txt"
  mkdir pieces out
  cross_run split "$zh.txt" -d pieces -s 1M
  expect_rc 0
  expect_recorded "pieces/S_$zh.000" "$(hex_in gbk "S_$zh")" "$(hex_in gbk "$zh.txt")"
  run info "pieces/S_$zh.000"
  expect_info "S_$zh" "$zh.txt" 2 否 否
  run join "pieces/S_$zh.000" -d out
  expect_rc 0
  expect_same "$zh.txt" "out/$zh.txt"
  if [ "$(ls out)" = "$zh.txt" ]; then pass; else fail "out holds: $(ls out)"; fi

  # Passwords of Chinese characters travel too: the Windows program reads
  # them in its code page (936 under the test's Wine), this one in UTF-8.
  for cipher in blowfish sealed; do
    begin "passwords: a Chinese password opens a $cipher set the Windows program made"
    mkfile 300000 random data.bin
    mkdir pieces out
    KELVAROS_PASSWORD=口令 cross_run split data.bin -d pieces -e --cipher "$cipher"
    expect_rc 0
    run join pieces/S_data.000 -d out --password-file "$work/pw-zh"
    expect_rc 0
    expect_same data.bin out/data.bin
  done

  begin "passwords: a Chinese password opens a sealed set made here in the Windows program"
  mkfile 300000 random data.bin
  mkdir pieces out
  run split data.bin -d pieces -e --password-file "$work/pw-zh"
  expect_rc 0
  KELVAROS_PASSWORD=口令 cross_run join "pieces\\S_data.000" -d out
  expect_rc 0
  expect_same data.bin out/data.bin

  begin "names: a self-joining set the Windows program made joins here"
  mkfile 3000005 random "$zh.txt"
  mkdir out
  cross_run split "$zh.txt" -s 1M --sfx
  expect_rc 0
  run join "S_$zh.exe" -d out
  expect_rc 0
  expect_same "$zh.txt" "out/$zh.txt"
}

test_names() {
  begin "info --json: a plain set"
  mkfile 3000000 random data.bin
  mkdir pieces
  run split data.bin -d pieces -n backup
  run info --json "$(wp pieces/backup.000)"
  expect_rc 0
  expect_json base_name "'backup'" output_name "'data.bin'" joins_as "'data.bin'" size 3000000 \
    pieces 3 encrypted False cipher None compressed False checksum True \
    crc32 "'%08x' % __import__('zlib').crc32(open('data.bin', 'rb').read())" \
    self_joining False recovery None
  if [ -s "$err_file" ]; then fail "stderr not empty"; else pass; fi

  begin "info --json: compressed, Blowfish, no checksum"
  mkfile 3000000 text data.bin
  mkdir pieces
  run split data.bin -d pieces -z -e --cipher blowfish --no-crc --password-file ../pw
  run info "$(wp pieces/S_data.000)" --json
  expect_rc 0
  expect_json encrypted True cipher "'blowfish'" compressed True checksum False crc32 None

  begin "info: a sealed set names its cipher"
  mkfile 3000000 text data.bin
  mkdir pieces
  run split data.bin -d pieces -e --password-file ../pw
  run info "$(wp pieces/S_data.000)" --json
  expect_rc 0
  expect_json encrypted True cipher "'sealed'" compressed False checksum True
  run info "$(wp pieces/S_data.000)"
  expect_rc 0
  if grep -qxF "$(printf '加密方式:\t\tsealed')" "$out_file"; then pass; else fail "no cipher line"; fi

  begin "info --json: not a set"
  mkfile 3000 random data.000
  run info --json data.000
  expect_rc 1
  if [ -s "$out_file" ]; then fail "stdout not empty"; else pass; fi

  if [ -f "$joiner_file" ]; then
    begin "info --json: a self-joining set"
    mkfile 3000 random data.bin
    run split data.bin --sfx --sfx-path 'C:\Out\data.bin' -q
    run info --json S_data.exe
    expect_rc 0
    expect_json self_joining True output_name "r'C:\\Out\\data.bin'" joins_as "'data.bin'" pieces 1
  fi

  # Totals beyond 32 bits in the MB line and in bytes.
  local total mb
  while read -r total mb; do
    begin "info: a total of $total bytes is $mb MBs"
    mkfile 3000 random data.bin
    mkdir pieces
    run split data.bin -d pieces
    set_field pieces/S_data.000 275 Q "$total"
    run info "$(wp pieces/S_data.000)"
    expect_rc 0
    expect_info S_data data.bin "$mb" 否 否
    run info --json "$(wp pieces/S_data.000)"
    expect_json size "$total"
  done << 'EOF'
2147483648 2048
2251799813685248 2147483648
9223372036854775808 8796093022208
18446744073709551615 17592186044415
EOF

  test_code_pages
  [ "$windows" = 1 ] && return  # the names below cannot be made there

  # Names as recorded, shown safely. Each row: the source's name (printf
  # escapes), its info line, the name the join writes (as shown), and the
  # characters the split warns about.
  local raw shown joined warn name hex
  while IFS='|' read -r raw shown joined warn; do
    name=$(printf "$raw")
    begin "names: $raw"
    mkfile 3000 random "$name"
    mkdir pieces out
    run split "$name" -d pieces -n set
    expect_rc 0
    if [ -n "$warn" ]; then
      expect_err "kelvaros: 警告: 文件名 '$shown' 含有 Windows 文件名不能含有的字符（$warn）；合并时将其写为 '$joined'"
    else
      expect_no_err "警告"
    fi
    run info pieces/set.000
    expect_rc 0
    expect_info set "$shown" 0 否 否
    if grep -q $'\x1b' "$out_file"; then fail "an escape character reached the terminal"; else pass; fi
    # JSON gives the recorded bytes back through surrogateescape.
    hex=$(printf '%s' "$name" | od -An -tx1 | tr -d ' \n')
    run info --json pieces/set.000
    expect_json output_name "__import__('os').fsdecode(bytes.fromhex('$hex'))"
    run join pieces/set.000 -d out
    expect_rc 0
    if [ "$joined" = "$shown" ]; then
      expect_no_err "写为"
    else
      expect_err "kelvaros: 文件集记录的名称 '$shown' 写为 '$joined'"
    fi
    expect_same "$name" "out/${name##*[:\\]}"
  done << 'EOF'
plain.bin|plain.bin|plain.bin|
report:v2.txt|report:v2.txt|v2.txt|:
电影\\.bin|电影\.bin|.bin|\
a<b>c?.txt|a<b>c?.txt|a<b>c?.txt|<>?
red\033[31m.txt|red\x1b[31m.txt|red\x1b[31m.txt|\x1b
EOF
}

# ---------------------------------------------------------------- refused input

test_refused() {
  local name options message
  while IFS='|' read -r name options message; do
    begin "refused: $name"
    mkfile 1000000 random src.bin
    cp src.bin src.orig
    mkdir pieces
    # shellcheck disable=SC2086
    run split src.bin -d pieces --delete-source $options
    expect_rc 2
    expect_err "错误: $message"
    if [ "$(wc -l < "$err_file")" -eq 1 ]; then pass; else fail "more than one stderr line"; fi
    expect_empty_dir pieces
    expect_same src.orig src.bin
  done << EOF
count abc|-c abc|对于“文件数量”输入的数值错误！
count 0|-c 0|对于“文件数量”输入的数值错误！
empty password file|-e --password-file ../pw-empty|密码错误！
password of 100 bytes|-e --password-file ../pw100|密码太长！
buffer abc|--buffer abc|对于“缓存大小”输入的数值设置错误！
buffer empty|--buffer=|对于“缓存大小”输入的数值设置错误！
buffer 399|--buffer 399|“缓存大小”不能低于 400 KB！
buffer -5|--buffer -5|“缓存大小”不能低于 400 KB！
rate 1|--rate 1|对于“磁盘传输速率”输入的数值设置错误！
rate 200|--rate 200|对于“磁盘传输速率”输入的数值设置错误！
rate abc|--rate abc|对于“磁盘传输速率”输入的数值设置错误！
buffer checked before rate|--buffer 399 --rate 200|“缓存大小”不能低于 400 KB！
EOF

  # Sizes the command line does not take, and pieces not larger than the
  # buffer: told in words that say what is accepted; nothing written.
  local words='一个数字，可带小数，可带单位 B、K、KB、KiB、M、MB、MiB、G、GB 或 GiB（不分大小写；无单位: K；K = 1024 字节，M = 1024 K，G = 1024 M）'
  local below='不大于缓存（--buffer'
  while IFS='|' read -r name options message; do
    begin "refused: $name"
    mkfile 1000000 random src.bin
    cp src.bin src.orig
    mkdir pieces
    # shellcheck disable=SC2086
    run split src.bin -d pieces --delete-source $options
    expect_rc 2
    expect_err "kelvaros: $message"
    expect_empty_dir pieces
    expect_same src.orig src.bin
  done << EOF
size abc|-s abc|-s 接受大于 0 的组块大小: $words；而不是 'abc'
size 0|-s 0|-s 接受大于 0 的组块大小: $words；而不是 '0'
size 0.0K|-s 0.0K|-s 接受大于 0 的组块大小: $words；而不是 '0.0K'
size M alone|-s M|-s 接受大于 0 的组块大小: $words；而不是 'M'
size -5|-s -5|-s 接受大于 0 的组块大小: $words；而不是 '-5'
size 10x|-s 10x|-s 接受大于 0 的组块大小: $words；而不是 '10x'
size 5T|-s 5T|-s 接受大于 0 的组块大小: $words；而不是 '5T'
size 1e3|-s 1e3|-s 接受大于 0 的组块大小: $words；而不是 '1e3'
size checked before the password|-s abc -e --password-file ../pw-empty|-s 接受大于 0 的组块大小: $words；而不是 'abc'
buffer equal to the piece size|-s 500 --buffer 500|500K 的分割文件$below 500）: 它接受的最小组块大小为 512001B；或给出更小的 --buffer（至少 400）
buffer 1350 with floppy pieces|--buffer 1350|1350K 的分割文件$below 1350）: 它接受的最小组块大小为 1382401B；或给出更小的 --buffer（至少 400）
pieces of 500K|-s 500K|500K 的分割文件$below 500）: 它接受的最小组块大小为 512001B；或给出更小的 --buffer（至少 400）
pieces of 0.4M|-s 0.4M|419430B 的分割文件$below 500）: 它接受的最小组块大小为 512001B；或给出更小的 --buffer（至少 400）
the smallest buffer|-s 400 --buffer 400|400K 的分割文件$below 400）: 它接受的最小组块大小为 409601B
count too large for the buffer|-c 3|333336 字节的分割文件（此来源文件分为 3 个）$below 500）: 它接受的最小组块大小为 512001B；请分割为更少的文件；或给出更小的 --buffer（至少 400）
EOF

  # A source that does not open is named, with the system's reason.
  local source rc_wanted
  while IFS='|' read -r name source options rc_wanted message; do
    begin "source: $name"
    mkdir pieces sub
    # shellcheck disable=SC2086
    run split "$(wp "$source")" -d pieces $options
    expect_rc "$rc_wanted"
    # The system's own words for the reason; Wine's are its own.
    if [ "$windows" = 1 ]; then message=${message%%: No such file or directory}; fi
    if grep -qxF -- "kelvaros: $message" "$err_file" ||
       { [ "$windows" = 1 ] && grep -qF -- "kelvaros: $message: " "$err_file"; }; then
      pass
    else
      fail "no stderr line: kelvaros: $message"
    fi
    expect_no_err "无法打开/找到来源文件"
    expect_empty_dir pieces
  done << EOF
missing, by size|no-such.bin||1|无法打开来源 '$(wp no-such.bin)': No such file or directory
missing, by count|no-such.bin|-c 2|1|无法打开来源 '$(wp no-such.bin)': No such file or directory
a folder|sub||1|来源 'sub' 是一个文件夹，不是文件
EOF
  if [ "$windows" = 0 ] && [ "$(id -u)" != 0 ]; then
    begin "source: unreadable"
    mkfile 1000 random src.bin
    chmod 000 src.bin
    mkdir pieces
    run split src.bin -d pieces
    expect_rc 1
    expect_err "kelvaros: 无法打开来源 'src.bin': Permission denied"
    expect_empty_dir pieces
    chmod 600 src.bin
  fi

  while IFS='|' read -r name options message; do
    begin "join refused: $name"
    mkfile 5000 random src.bin
    mkdir pieces out
    run split src.bin -d pieces
    # shellcheck disable=SC2086
    run join "$(wp pieces/S_src.000)" -d out --delete-pieces $options
    expect_rc 2
    expect_err "错误: $message"
    expect_empty_dir out
    expect_file pieces/S_src.000
  done << EOF
buffer abc|--buffer abc|对于“缓存大小”输入的数值设置错误！
buffer 399|--buffer 399|“缓存大小”不能低于 400 KB！
rate 1|--rate 1|对于“磁盘传输速率”输入的数值设置错误！
rate 200|--rate 200|对于“磁盘传输速率”输入的数值设置错误！
EOF

  begin "join: the second piece is refused"
  mkfile 3000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces
  run join "$(wp pieces/S_src.001)" -d out
  expect_rc 2
  expect_err "错误: 输入文件错误！"
  expect_empty_dir out

  begin "join: a file that is no piece"
  mkfile 3000000 random src.000
  mkdir out
  run join src.000 -d out
  expect_rc 2
  expect_err "错误: 输入文件错误！"
}

# ---------------------------------------------------------------- passwords

test_passwords() {
  local cipher
  for cipher in simple blowfish; do
    begin "wrong password, $cipher: failure, pieces kept"
    mkfile 1000000 random src.bin
    mkdir pieces out
    run split src.bin -d pieces -s 401 --buffer 400 -e --cipher "$cipher" --password-file ../pw
    expect_rc 0
    run join "$(wp pieces/S_src.000)" -d out --delete-pieces --password-file ../pw-wrong
    expect_rc 1
    expect_err "$failed_encrypted"
    expect_no_err "$join_done"
    expect_file pieces/S_src.000
    expect_file pieces/S_src.002
    expect_file out/src.bin.incomplete
    # The right password then: the joined file, and the failed join's
    # output removed, and said.
    run join "$(wp pieces/S_src.000)" -d out --password-file ../pw
    expect_rc 0
    expect_err "$join_done 已删除之前合并失败留下的文件: $(wp out/src.bin.incomplete)"
    expect_same src.bin out/src.bin
    expect_no_file out/src.bin.incomplete

    begin "no password and no terminal, $cipher: cancelled"
    mkfile 1000000 random src.bin
    mkdir pieces out
    run split src.bin -d pieces -s 401 --buffer 400 -e --cipher "$cipher" --password-file ../pw
    run join "$(wp pieces/S_src.000)" -d out --delete-pieces
    expect_rc 3
    expect_no_err "$join_done"
    expect_no_err "失败:"
    if grep -q '^kelvaros: 没有密码' "$err_file"; then pass; else fail "no explanation"; fi
    expect_file pieces/S_src.000
  done

  begin "wrong password, sealed: told at once, nothing written"
  mkfile 1000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 401 --buffer 400 -e --password-file ../pw
  expect_rc 0
  run join "$(wp pieces/S_src.000)" -d out --delete-pieces --password-file ../pw-wrong
  expect_rc 1
  expect_err "错误: 密码错误！"
  expect_no_err "$join_done"
  expect_file pieces/S_src.000
  expect_file pieces/S_src.002
  if [ -z "$(ls -A out)" ]; then pass; else fail "the join wrote: $(ls -A out)"; fi
  run verify "$(wp pieces/S_src.000)" --password-file ../pw-wrong
  expect_rc 1
  run join "$(wp pieces/S_src.000)" -d out --password-file ../pw
  expect_rc 0
  expect_same src.bin out/src.bin

  begin "sealed: a changed byte names the piece; the recovery files repair it"
  mkfile 1000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 401 --buffer 400 -e --password-file ../pw --recovery 50
  expect_rc 0
  printf 'X' | dd of=pieces/S_src.001 bs=1 seek=5000 conv=notrunc status=none
  run verify "$(wp pieces/S_src.000)" --password-file ../pw
  expect_rc 1
  mv pieces/S_src.par2 pieces/aside
  for f in pieces/S_src.vol*; do mv "$f" "${f%.par2}.aside"; done
  run verify "$(wp pieces/S_src.000)" --password-file ../pw
  expect_rc 1
  expect_err "kelvaros: '$(wp pieces/S_src.001)' 已损坏或被改动: 其中的加密数据无法打开"
  run join "$(wp pieces/S_src.000)" -d out --password-file ../pw
  expect_rc 1
  expect_err "失败: 分割文件: $(wp pieces/S_src.001) 已损坏或被改动，其中的加密数据无法打开。合并已在此停止，合并的文件没有放到位。"
  expect_no_file out/src.bin
  mv pieces/aside pieces/S_src.par2
  for f in pieces/S_src.vol*.aside; do mv "$f" "${f%.aside}.par2"; done
  run join "$(wp pieces/S_src.000)" -d out --password-file ../pw
  expect_rc 0
  expect_err "kelvaros: 正在重新合并"
  # The success line also names what the failed joins had kept.
  if grep -q "^$join_done" "$err_file"; then pass; else fail "no success line"; fi
  expect_same src.bin out/src.bin
  expect_no_file out/src.bin.incomplete

  # A join of the set still writing holds its staged file locked (flock, as
  # flock(1) takes it; Wine's locks are of another kind): a good join
  # beside it leaves that file alone.
  if [ "$windows" = 0 ]; then
    begin "join: a staged file another join is writing is not removed"
    mkfile 1000000 random src.bin
    mkdir pieces out
    run split src.bin -d pieces -e --password-file ../pw
    printf 'being written' > out/src.bin.incomplete
    exec 9< out/src.bin.incomplete
    flock -n 9 || fail "flock could not take the file"
    run join pieces/S_src.000 -d out --password-file ../pw
    exec 9<&-
    expect_rc 0
    expect_err "$join_done"
    expect_same src.bin out/src.bin
    if [ "$(cat out/src.bin.incomplete 2> /dev/null)" = "being written" ]; then pass; else
      fail "the other join's staged file was removed"
    fi
  fi

  begin "join: an empty password file cancels"
  mkfile 5000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -e --password-file ../pw
  : > empty
  run join "$(wp pieces/S_src.000)" -d out --password-file empty
  expect_rc 3
  expect_no_err "$join_done"

  begin "join: a 100-byte password is refused"
  mkfile 5000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -e --password-file ../pw
  run join "$(wp pieces/S_src.000)" -d out --password-file ../pw100
  expect_rc 3
  expect_err "kelvaros: 密码太长！"

  begin "split -e without a password and without a terminal"
  mkfile 5000 random src.bin
  mkdir pieces
  run split src.bin -d pieces -e
  expect_rc 3
  if grep -q '^kelvaros: 没有密码' "$err_file"; then pass; else fail "no explanation"; fi
  expect_empty_dir pieces

  begin "split -e: a refused request is refused before the password question"
  mkfile 5000 random src.bin
  mkdir pieces
  run split src.bin -d pieces -e --rate 1
  expect_rc 2
  expect_err "错误: 对于“磁盘传输速率”输入的数值设置错误！"

  begin "unencrypted set: no password wanted"
  mkfile 5000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces
  run join "$(wp pieces/S_src.000)" -d out
  expect_rc 0

  begin "damaged piece of a plain set: the plain failure text"
  mkfile 1000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 401 --buffer 400
  printf 'X' | dd of=pieces/S_src.001 bs=1 seek=1000 conv=notrunc 2> /dev/null
  run join "$(wp pieces/S_src.000)" -d out --delete-pieces
  expect_rc 1
  expect_err "$failed_plain"
  expect_file pieces/S_src.001
}

# ---------------------------------------------------------------- missing pieces, deleting

test_pieces() {
  local gone
  for gone in removed emptied; do
    begin "missing piece ($gone), no terminal: given up"
    mkfile 3000000 random src.bin
    mkdir pieces out
    run split src.bin -d pieces
    if [ "$gone" = removed ]; then rm pieces/S_src.001; else : > pieces/S_src.001; fi
    run join "$(wp pieces/S_src.000)" -d out --delete-pieces
    expect_rc 3
    expect_err "错误: 文件: $(wp pieces/S_src.001) 无法找到，请输入有此文件的磁盘"
    expect_err "警告: 已放弃"
    expect_no_err "$join_done"
    expect_file pieces/S_src.000
  done

  begin "missing first piece: asked for, given up"
  mkdir out
  run join "$(wp pieces/S_src.000)" -d out
  expect_rc 3
  expect_err "错误: 文件: $(wp pieces/S_src.000) 无法找到，请输入有此文件的磁盘"
  expect_err "警告: 已放弃"

  begin "--delete-pieces after a verified join"
  mkfile 3000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces
  touch pieces/S_src.003 pieces/other.000
  run join "$(wp pieces/S_src.000)" -d out --delete-pieces
  expect_rc 0
  expect_same src.bin out/src.bin
  expect_no_file pieces/S_src.000
  expect_no_file pieces/S_src.001
  expect_no_file pieces/S_src.002
  # Only the set's own names are deleted.
  expect_file pieces/S_src.003
  expect_file pieces/other.000

  begin "pieces kept without --delete-pieces"
  mkfile 3000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces
  run join "$(wp pieces/S_src.000)" -d out
  expect_rc 0
  expect_file pieces/S_src.000

  begin "--delete-source after a completed split"
  mkfile 3000000 random src.bin
  cp src.bin src.orig
  mkdir pieces out
  run split src.bin -d pieces --delete-source
  expect_rc 0
  expect_err "$split_done"
  expect_no_file src.bin
  run join "$(wp pieces/S_src.000)" -d out
  expect_same src.orig out/src.bin

  begin "source kept without --delete-source"
  mkfile 3000000 random src.bin
  mkdir pieces
  run split src.bin -d pieces
  expect_rc 0
  expect_file src.bin

  if [ "$windows" = 0 ]; then
    begin "a destination that cannot be created: failed, source kept"
    mkfile 3000000 random src.bin
    mkdir pieces
    # A folder where the first piece should go (root ignores permissions).
    mkdir pieces/S_src.000
    run split src.bin -d pieces --delete-source
    expect_rc 1
    expect_err "错误: 无法创建目标文件！放弃：（"
    expect_file src.bin

    begin "a missing destination folder is made, not taken for a full disk"
    mkfile 3000000 random src.bin
    run split src.bin -d no-such-folder --delete-source
    expect_rc 0
    expect_no_err "磁盘空间不足"
    expect_file no-such-folder/S_src.002
    expect_no_file src.bin
  fi
}

# ---------------------------------------------------------------- Ctrl-C

test_interrupt() {
  begin "Ctrl-C during a long split: stopped, source kept"
  mkfile 240000000 zero big.bin
  mkdir pieces
  # Blowfish on one thread: about a second of work for 240 MB.
  python3 "$here/interrupt.py" 0.3 -- "${CLI[@]}" split big.bin -d pieces -s 60M --buffer 400 \
    -e --cipher blowfish --threads 1 --password-file ../pw --delete-source > "$out_file" 2> "$err_file"
  rc=$?
  expect_rc 3
  expect_err "已停止！"
  expect_no_err "$split_done"
  expect_file big.bin

  begin "Ctrl-C during a join: stopped within the piece in hand, output kept aside"
  local set_dir=$PWD
  mkdir pieces out
  mkfile 240000000 zero big.bin
  run split big.bin -d pieces -s 200M --buffer 400 -e --cipher blowfish --password-file ../pw
  expect_rc 0
  # Blowfish on one thread: the first piece takes about a second; Ctrl-C
  # once the output holds its first bytes, however busy the machine.
  python3 "$here/interrupt.py" @out/big.bin.incomplete -- "${CLI[@]}" join pieces/S_big.000 -d out --buffer 400 \
    --threads 1 --password-file ../pw --delete-pieces > "$out_file" 2> "$err_file"
  rc=$?
  expect_rc 3
  expect_err "已停止！"
  expect_no_err "$join_done"
  expect_file pieces/S_big.000
  expect_file pieces/S_big.001
  expect_no_file out/big.bin
  expect_file out/big.bin.incomplete
  if [ "$(stat -c %s out/big.bin.incomplete)" -ge 200000000 ]; then
    fail "the first piece was read to its end after Ctrl-C"
  fi

  begin "a second Ctrl-C ends the program at once"
  cd "$set_dir" || return
  rm -f out/big.bin
  # The join stops within one buffer of the first press; the second comes
  # as soon as the first has been seen, while that buffer (20 MB of
  # Blowfish) is still being deciphered.
  python3 "$here/interrupt.py" 0.3,+ -- "${CLI[@]}" join pieces/S_big.000 -d out --buffer 20000 \
    --password-file ../pw > "$out_file" 2> "$err_file"
  rc=$?
  expect_rc 130
  expect_no_err "$join_done"
  cd "$work" && rm -rf "$set_dir"
}

# ---------------------------------------------------------------- resuming a stopped join

# expect_err_match REGEX: a line of standard error matches the whole of
# REGEX (grep -E).
expect_err_match() {
  if grep -qxE -- "$1" "$err_file"; then pass; else fail "no stderr line like: $1"; fi
}

# resume_source SIZE PATH: SIZE bytes that neither repeat within a piece nor
# compress much (the random pool over and over, a text tail).
resume_source() {
  local size=$1 path=$2
  python3 - "$work/pool.random" "$work/pool.text" "$size" "$path" << 'PY'
import sys
pool, text, size, path = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), int(sys.argv[3]), sys.argv[4]
with open(path, "wb") as out:
    left, i = size, 0
    while left > 0:
        part = (pool if i % 4 != 3 else text)[: min(left, len(pool))]
        out.write(part)
        left -= len(part)
        i += 1
PY
}

resumed_line="$join_done 已继续上次中断的合并: 保留已合并的 [0-9]+ 字节，从分割文件: S_src\.[0-9]{3} 接着读取"
restarted="没有继续上次中断的合并，已从头开始合并"

# resume_stop_at_piece K FIRST [ARGS...]: the join of FIRST given up at
# the missing piece K (its output and the record of it kept), then the
# piece put back.
resume_stop_at_piece() {
  local k=$1 first=$2
  shift 2
  [ "$skipping" = 1 ] && return 0
  mv "pieces/S_src.$k" held
  run join "$(wp "$first")" -d out "$@"
  expect_rc 3
  expect_err "警告: 已放弃"
  expect_file out/src.bin.incomplete
  expect_file out/src.bin.incomplete.resume
  mv held "pieces/S_src.$k"
}

# expect_joined_clean: the file in place, nothing of the stopped joins left.
expect_joined_clean() {
  expect_same src.bin out/src.bin
  expect_no_file out/src.bin.incomplete
  expect_no_file out/src.bin.incomplete.resume
  expect_no_file out/src.bin.incomplete2
}

test_resume() {
  local kinds label opts first
  # Every kind of set, stopped at three missing pieces in turn and joined
  # on each time; under Wine a few, to keep the run short.
  kinds=("plain|" "compressed|-z" "simple|-e --cipher simple" "blowfish|-e --cipher blowfish"
         "blowfish-compressed|-z -e --cipher blowfish" "sealed|-e --cipher sealed"
         "sealed-compressed|-z -e --cipher sealed" "sfx|--sfx" "sfx-sealed|--sfx -z -e")
  if [ "$windows" = 1 ]; then
    kinds=("plain|" "sfx-sealed|--sfx -z -e")
  fi
  for kind in "${kinds[@]}"; do
    label=${kind%%|*}
    opts=${kind#*|}
    begin "resume ($label): stopped at pieces 2, 3 and 4, joined on each time"
    if [[ $opts == *--sfx* ]] && [ ! -f "$joiner_file" ]; then
      echo "SKIP [$case_name] no joiner program at $joiner_file"
      continue
    fi
    resume_source 14000003 src.bin
    mkdir pieces out
    local pw=()
    [[ $opts == *-e* ]] && pw=(--password-file ../pw)
    # shellcheck disable=SC2086
    run split src.bin -d pieces -s 3M $opts "${pw[@]}" -q
    expect_rc 0
    first=pieces/S_src.000
    [[ $opts == *--sfx* ]] && first=pieces/S_src.exe
    resume_stop_at_piece 002 "$first" --password-file ../pw
    resume_stop_at_piece 003 "$first" --password-file ../pw
    resume_stop_at_piece 004 "$first" --password-file ../pw
    run join "$(wp "$first")" -d out --password-file ../pw --delete-pieces
    expect_rc 0
    expect_err_match "$resumed_line"
    expect_joined_clean
    # The pieces the stopped joins read are the join's as much as the rest.
    expect_empty_dir pieces
  done

  # What does not match is never gone on from: each leftover below is
  # made by a join given up at the missing piece 003.
  local how why hows
  hows=(other-set other-password changed-piece touched-piece shorter-output longer-output
        damaged-record other-version restart)
  [ "$windows" = 1 ] && hows=(other-password touched-piece shorter-output restart)
  for how in "${hows[@]}"; do
    begin "resume refused: $how"
    resume_source 14000003 src.bin
    mkdir pieces out
    local cipher=()
    [ "$how" = other-password ] && cipher=(-e --cipher blowfish --password-file ../pw)
    run split src.bin -d pieces -s 3M "${cipher[@]}" -q
    if [ "$how" = changed-piece ]; then
      # The stopped join read a bad copy of the first piece.
      cp pieces/S_src.000 good.000
      python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(2000); f.write(b"changed"); f.close()' pieces/S_src.000
    fi
    if [ "$how" = other-password ]; then
      resume_stop_at_piece 003 pieces/S_src.000 --password-file ../pw-wrong
    else
      resume_stop_at_piece 003 pieces/S_src.000
    fi
    why=
    case $how in
      other-set)
        # Another set of the same names and output name.
        mv src.bin first.bin
        resume_source 14000011 src.bin
        printf 'other' | dd of=src.bin bs=1 seek=5 conv=notrunc 2> /dev/null
        rm -r pieces
        run split src.bin -d pieces -s 3M -q
        why="合并进度记录属于另一个分割文件组" ;;
      other-password) why="密码与上次合并时的不同" ;;
      changed-piece)
        # The good copy put in its place under the bad one's size and time:
        # what the piece decodes to no longer matches the bytes kept.
        touch -r pieces/S_src.000 good.000
        mv good.000 pieces/S_src.000
        why="已读取的分割文件已被改动" ;;
      touched-piece)
        touch -d '2001-02-03 04:05:06' pieces/S_src.001
        why="已读取的分割文件已被改动" ;;
      shorter-output)
        truncate -s 1000000 out/src.bin.incomplete
        why="未完成的合并文件已被截短或改动" ;;
      longer-output)
        truncate -s 20000000 out/src.bin.incomplete
        why="未完成的合并文件已被截短或改动" ;;
      damaged-record)
        printf 'X' | dd of=out/src.bin.incomplete.resume bs=1 seek=130 conv=notrunc 2> /dev/null
        why="合并进度记录已损坏" ;;
      other-version)
        printf '\002' | dd of=out/src.bin.incomplete.resume bs=1 seek=8 conv=notrunc 2> /dev/null
        why="合并进度记录已损坏" ;;
    esac
    if [ "$how" = restart ]; then
      run join "$(wp pieces/S_src.000)" -d out --restart --password-file ../pw
    else
      run join "$(wp pieces/S_src.000)" -d out --password-file ../pw
    fi
    expect_rc 0
    if [ "$how" = restart ]; then
      expect_err "$join_done 已删除之前合并失败留下的文件: $(wp out/src.bin.incomplete)"
    elif [ "$how" = longer-output ]; then
      # Longer than the joined file: kept, not taken for a leftover.
      expect_err "$join_done $restarted: $why"
      expect_file out/src.bin.incomplete
    else
      expect_err "$join_done $restarted: $why 已删除之前合并失败留下的文件: $(wp out/src.bin.incomplete)"
    fi
    expect_same src.bin out/src.bin
    expect_no_file out/src.bin.incomplete2
    expect_no_file out/src.bin.incomplete2.resume
    [ "$how" = longer-output ] || expect_no_file out/src.bin.incomplete.resume
  done

  # Wine keeps its zh locale; Ctrl-C and kill are sent natively only.
  if [ "$windows" = 1 ]; then
    echo "SKIP: resume in English and by Ctrl-C and kill run natively only"
    return 0
  fi
  begin "resume: English messages"
  resume_source 14000003 src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 3M -q
  resume_stop_at_piece 003 pieces/S_src.000
  run_in_locale C join "$(wp pieces/S_src.000)" -d out
  expect_rc 0
  expect_err_match "Success: Files joined Resumed the stopped join: kept the [0-9]+ bytes already joined, reading on in the piece S_src\.002"
  expect_joined_clean

  # Stopped within pieces by Ctrl-C, then killed, then joined to the end:
  # Blowfish on one thread, about a quarter of a second for 64 MB.
  local cut
  for cut in "blowfish|-e --cipher blowfish" "compressed-blowfish|-z -e --cipher blowfish"; do
    label=${cut%%|*}
    opts=${cut#*|}
    begin "resume ($label): Ctrl-C, then kill, within pieces, then joined on"
    resume_source 64000005 src.bin
    mkdir pieces out
    # shellcheck disable=SC2086
    run split src.bin -d pieces -s 20M $opts --password-file ../pw -q
    expect_rc 0
    python3 "$here/interrupt.py" @out/src.bin.incomplete:12000000 -- "${CLI[@]}" join \
      pieces/S_src.000 -d out --threads 1 --password-file ../pw > "$out_file" 2> "$err_file"
    rc=$?
    expect_rc 3
    expect_err "已停止！"
    expect_file out/src.bin.incomplete.resume
    python3 "$here/interrupt.py" --kill @out/src.bin.incomplete:36000000 -- "${CLI[@]}" join \
      pieces/S_src.000 -d out --threads 1 --password-file ../pw > "$out_file" 2> "$err_file"
    rc=$?
    expect_rc 137
    run join pieces/S_src.000 -d out --password-file ../pw
    expect_rc 0
    expect_err_match "$resumed_line"
    expect_joined_clean
  done
}

# ---------------------------------------------------------------- terminal questions, full disks

# mount_floppy DIR: a tmpfs of a 1.44 MB floppy's size at DIR.
mount_floppy() {
  mount_disk "$1" 1440k
}

# mount_disk DIR SIZE: a small empty disk of SIZE (as mount's "size=") at DIR.
mount_disk() {
  mkdir -p "$1"
  local at
  at=$(cd "$1" && pwd)
  if mount -t tmpfs -o size="$2" tmpfs "$at" 2> /dev/null; then
    mounted+=("$at")
    return 0
  fi
  return 1
}

# free_bytes DIR: bytes free for the user on DIR's disk.
free_bytes() {
  python3 -c 'import os, sys; s = os.statvfs(sys.argv[1]); print(s.f_bavail * s.f_frsize)' "$1"
}

# on_terminal STEP... -- ARGS...: the program on a pseudo-terminal, answering
# its questions; the transcript replaces standard error.
on_terminal() {
  local steps=()
  while [ "$1" != "--" ]; do steps+=("$1"); shift; done
  shift
  python3 "$here/pty_answer.py" "$err_file" "${steps[@]}" -- "${CLI[@]}" "$@" > /dev/null
  rc=$?
  tr -d '\r' < "$err_file" > "$err_file.lines" && mv "$err_file.lines" "$err_file"
}

# expect_transcript TEXT [COUNT]: the terminal showed TEXT (COUNT times).
expect_transcript() {
  local n
  n=$(grep -oF -- "$1" "$err_file" | wc -l)
  if [ -n "${2:-}" ]; then
    if [ "$n" -eq "$2" ]; then pass; else fail "terminal showed '$1' $n times, wanted $2"; fi
  elif [ "$n" -gt 0 ]; then pass; else fail "terminal never showed: $1"; fi
}

# expect_done_figures: the transcript shows progress lines with a done
# figure ("...<done>MB/<total>MB"), each agreeing with the line's percentage.
expect_done_figures() {
  local verdict
  verdict=$(python3 - "$err_file" << 'EOF'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
seen = 0
# Each drawing of the line starts with the bar's "[".
for m in re.finditer(r"\] +(\d+)%  [^\[]*?(\d+)MB/(\d+)MB", text):
    seen += 1
    percent, done, total = map(int, m.groups())
    if abs(done * 100 // total - percent) > 1:
        print("drawn: %r" % m.group(0))
        break
else:
    if seen == 0:
        print("no progress line with a done figure")
EOF
)
  if [ -z "$verdict" ]; then pass; else fail "$verdict"; fi
}

test_terminal() {
  local question="错误: 在您的目标文件夹磁盘空间不足，请插入一张有足够空间的磁盘！ [y/N] "

  begin "terminal: missing piece answered yes after it is put back"
  mkfile 3000000 random src.bin
  mkdir pieces out store
  run split src.bin -d pieces
  mv pieces/S_src.001 store/
  on_terminal "y:mv store/S_src.001 pieces/" -- join pieces/S_src.000 -d out
  expect_rc 0
  expect_transcript "错误: 文件: pieces/S_src.001 无法找到，请输入有此文件的磁盘 [y/N] " 1
  expect_transcript "$join_done"
  expect_same src.bin out/src.bin

  # Another tool's volumes: the set's end is the highest number beside the
  # first, so a volume missing in the middle is asked for as ours are.
  begin "terminal: another tool's missing middle volume answered yes after it is put back"
  mkfile 350000 random src.bin
  mkdir v out store
  (cd v && split -d -a 3 --numeric-suffixes=1 -b 100K ../src.bin src.bin. && md5sum src.bin.* > src.bin.md5)
  mv v/src.bin.002 store/
  on_terminal "y:mv store/src.bin.002 v/" -- join v/src.bin.001 -d out
  expect_rc 0
  expect_transcript "错误: 文件: v/src.bin.002 无法找到，请输入有此文件的磁盘 [y/N] " 1
  expect_transcript "成功: 已按校验和文件 src.bin.md5 检查，文件完好" 1
  expect_transcript "$join_done"
  expect_same src.bin out/src.bin

  begin "terminal: missing piece, yes without the piece asks again, then no"
  mkfile 3000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces
  rm pieces/S_src.002
  on_terminal y n -- join pieces/S_src.000 -d out
  expect_rc 3
  expect_transcript "无法找到，请输入有此文件的磁盘 [y/N] " 2
  expect_transcript "警告: 已放弃" 1

  begin "terminal: password asked without echo"
  mkfile 1000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 401 --buffer 400 -e --cipher blowfish --password-file ../pw
  on_terminal p:secret-words -- join pieces/S_src.000 -d out
  expect_rc 0
  expect_transcript "密码: " 1
  expect_transcript "$join_done" 1
  if grep -q 'secret-words' "$err_file"; then fail "the password was echoed"; else pass; fi
  expect_same src.bin out/src.bin
  # The progress line was drawn on the terminal.
  expect_transcript "] 100%"

  # The status text changes once a second, the bar at every step: each
  # drawn line's done figure must agree with its percentage all the same.
  # A run shorter than two seconds may draw no status at all, so the join
  # waits at a missing piece's question; the split waits at a full disk's
  # (with the full-disk tests below).
  begin "terminal: the progress line's done figure, join"
  mkfile 120000000 zero big.bin
  mkdir pieces out store
  run split big.bin -d pieces -s 40M
  mv pieces/S_big.001 store/
  on_terminal "y:sleep 2.5; mv store/S_big.001 pieces/" -- join pieces/S_big.000 -d out --buffer 400
  expect_rc 0
  expect_done_figures
  expect_same big.bin out/big.bin

  begin "terminal: a wrong password typed"
  mkfile 1000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 401 --buffer 400 -e --cipher simple --password-file ../pw
  on_terminal p:secret-wordz -- join pieces/S_src.000 -d out
  expect_rc 1
  expect_transcript "$failed_encrypted" 1

  case_name="terminal: an empty password cancels the join"
  on_terminal p: -- join pieces/S_src.000 -d out -f
  expect_rc 3
  expect_transcript "$join_done" 0

  begin "terminal: a wrong password typed for a sealed set"
  mkfile 1000000 random src.bin
  mkdir pieces out
  run split src.bin -d pieces -s 401 --buffer 400 -e --password-file ../pw
  on_terminal p:secret-wordz -- join pieces/S_src.000 -d out
  expect_rc 1
  expect_transcript "错误: 密码错误！" 1
  if [ -z "$(ls -A out)" ]; then pass; else fail "the join wrote: $(ls -A out)"; fi

  begin "terminal: split -e asks twice"
  mkfile 100000 random src.bin
  mkdir pieces out
  on_terminal p:typed-here p:typed-here -- split src.bin -d pieces -e --cipher blowfish
  expect_rc 0
  expect_transcript "再次输入密码: " 1
  expect_transcript "$split_done" 1
  if grep -q 'typed-here' "$err_file"; then fail "the password was echoed"; else pass; fi
  printf 'typed-here\n' > typed
  run join pieces/S_src.000 -d out --password-file typed
  expect_rc 0
  expect_same src.bin out/src.bin

  local answers
  for answers in "p:|3" "p:one p:|3"; do
    begin "terminal: split -e answered ${answers%|*}"
    mkfile 5000 random src.bin
    mkdir pieces
    # shellcheck disable=SC2086
    on_terminal ${answers%|*} -- split src.bin -d pieces -e
    expect_rc "${answers#*|}"
    expect_empty_dir pieces
  done
  # The prompts and the program's message in the locale's language. Each
  # row: the locale, the first prompt and how often it shows (the second
  # may end as it does), the second prompt, the message.
  local locale first shown again differ
  while IFS='|' read -r locale first shown again differ; do
    begin "terminal: split -e, passwords that do not match, under $locale"
    mkfile 5000 random src.bin
    mkdir pieces
    LC_ALL='' LC_MESSAGES=$locale on_terminal p:one p:two -- split src.bin -d pieces -e
    expect_rc 2
    expect_transcript "$first" "$shown"
    expect_transcript "$again" 1
    expect_transcript "kelvaros: $differ" 1
    expect_empty_dir pieces
  done << 'EOF'
C.UTF-8|Password: |1|Password again: |the passwords do not match
zh_CN.UTF-8|密码: |2|再次输入密码: |两次输入的密码不一致
EOF

  # The progress line's statuses of the recovery files in the locale's
  # language. Each row: the locale, the status of making them, of verifying.
  local making checking
  while IFS='|' read -r locale making checking; do
    begin "terminal: the recovery files' progress statuses under $locale"
    mkfile 1000000 random src.bin
    LC_ALL='' LC_MESSAGES=$locale on_terminal -- split src.bin -s 401 --buffer 400 --recovery 10
    expect_rc 0
    expect_transcript "$making"
    LC_ALL='' LC_MESSAGES=$locale on_terminal -- verify S_src.000
    expect_rc 0
    expect_transcript "$checking"
  done << 'EOF'
C.UTF-8|Making recovery files...|Verifying...
zh_CN.UTF-8|正在创建恢复文件...|正在验证...
EOF

  if ! mount_floppy "$work/probe"; then
    echo "SKIP: full-disk tests need 'mount -t tmpfs' (root): $(id -un)"
    return
  fi
  umount "$work/probe"

  begin "full floppy: no at the free-space question gives up, source kept"
  mkfile 3000000 random src.bin
  mount_floppy disk
  on_terminal y n -- split src.bin -d disk --delete-source
  expect_rc 3
  expect_transcript "$question" 2
  expect_transcript "警告: 已放弃" 1
  expect_file src.bin
  expect_sizes disk $((644 + 1382400))
  umount disk

  begin "full floppy: yes after a new disk goes on to the end"
  mkfile 3000000 random src.bin
  cp src.bin src.orig
  mkdir store out
  mount_floppy disk
  on_terminal "y:mv disk/S_src.000 store/" "y:mv disk/S_src.001 store/" -- \
    split src.bin -d disk --delete-source
  expect_rc 0
  expect_transcript "$question" 2
  expect_transcript "$split_done" 1
  expect_no_file src.bin
  mv disk/S_src.002 store/
  run join store/S_src.000 -d out
  expect_rc 0
  expect_same src.orig out/src.bin
  umount disk

  begin "terminal: the progress line's done figure, split"
  mkfile 120000000 zero big.bin
  mkdir store
  mount_disk disk 50m
  # The first piece fills the disk; the question waits past two seconds.
  on_terminal "y:sleep 2.5; mv disk/S_big.000 store/" "y:mv disk/S_big.001 store/" -- \
    split big.bin -d disk -s 40M --buffer 400
  expect_rc 0
  expect_transcript "$question" 2
  expect_done_figures
  umount disk

  begin "full floppy: the last piece needs only its remainder"
  mkfile $((1382400 + 50000)) random src.bin
  mount_floppy disk
  # piece 1 holds 50,000 bytes: they fit beside piece 0 without a question
  on_terminal n -- split src.bin -d disk
  expect_rc 0
  expect_transcript "$question" 0
  umount disk

  begin "full disk during a write: failed, no success, source kept"
  mount_floppy disk
  local free
  free=$(free_bytes disk)
  # The free-space check counts the data bytes only: one byte less than
  # the free space passes it, the trailer and padding bytes do not fit.
  mkfile $((free - 1)) random src.bin
  run split src.bin -d disk -s 4M --delete-source
  expect_rc 1
  expect_err "错误: 写入目标文件失败（磁盘已满或介质已被移除）！放弃：（"
  expect_no_err "$split_done"
  expect_file src.bin
  umount disk

  begin "full disk while joining: failed, pieces kept"
  mkfile 3000000 random src.bin
  mkdir pieces
  run split src.bin -d pieces
  mount_floppy disk
  run join pieces/S_src.000 -d disk --delete-pieces
  if [ "$rc" -ne 0 ]; then pass; else fail "join reported success"; fi
  expect_no_err "$join_done"
  expect_file pieces/S_src.000
  umount disk

  begin "full floppy: recovery files that do not fit are refused before any is written"
  # 800 KB of pieces fit; as much again of recovery data does not.
  mkfile 800000 random src.bin
  mount_floppy disk
  run split src.bin -d disk -s 1024 --buffer 400 --recovery 100
  expect_rc 1
  if grep -qx "kelvaros: 没有恢复文件: '.*disk' 中的可用空间不足（它们需要 [0-9]* 字节）" "$err_file"; then
    pass
  else
    fail "no free-space message: $(cat "$err_file")"
  fi
  if ls disk/*.par2 > /dev/null 2>&1; then fail "recovery files left"; else pass; fi
  expect_file disk/S_src.000
  expect_file src.bin
  umount disk
}

# ---------------------------------------------------------------- sfx

# The joiner program the program under test carries: its own flavour's
# beside a Windows program, the i686 one natively.
if [ "$windows" = 1 ]; then
  joiner_file=${KELVAROS_CLI_JOINER:-$(dirname "$program")/kelvaros-joiner.exe}
else
  joiner_file=${KELVAROS_CLI_JOINER:-$repo/build/win32/kelvaros-joiner.exe}
fi

# sfx_trailer EXE: the trailer at the end of EXE as "name=value" lines.
sfx_trailer() {
  python3 - "$1" << 'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
(length,) = struct.unpack_from("<I", data, len(data) - 4)
r = data[len(data) - length:]
def text(at, n):
    return r[at:at + n].split(b"\0")[0].decode("latin-1")
def counted(at):
    (n,) = struct.unpack_from("<I", r, at)
    shown = r[at + 4:at + 4 + n].decode("latin-1")
    return shown.replace("\r", "<CR>").replace("\n", "<LF>"), at + 4 + n
out = {"length": length, "base": text(2, 261)}
out["count"], out["offset"], out["total"] = struct.unpack_from("<iQQ", r, 263)
out["output"] = text(334, 261)
out["overwrite"], out["compressed"] = r[602], r[603]
(out["agreement"],) = struct.unpack_from("<I", r, 604)
out["agreement_text"], at = counted(608)
out["agreement_title"], at = counted(at)
(out["comment"],) = struct.unpack_from("<I", r, at)
out["comment_text"], at = counted(at + 4)
out["comment_title"], at = counted(at)
out["silent"], out["autorun"] = struct.unpack_from("<II", r, at)
out["command"], at = counted(at + 8)
for k, v in out.items():
    print("%s=%s" % (k, v))
EOF
}

# expect_trailer EXE NAME=VALUE...: the trailer fields hold these values.
expect_trailer() {
  local exe=$1 want fields
  shift
  fields=$(sfx_trailer "$exe")
  for want in "$@"; do
    if grep -qxF -- "$want" <<< "$fields"; then
      pass
    else
      fail "trailer: no $want in: $(tr '\n' ' ' <<< "$fields")"
    fi
  done
}

# expect_joiner_prefix EXE: EXE starts with the joiner program, byte for byte,
# and its trailer's data offset is the joiner's length.
expect_joiner_prefix() {
  local d
  d=$(stat -c %s "$joiner_file")
  if cmp -s -n "$d" "$1" "$joiner_file"; then pass; else fail "$1 does not start with the joiner program"; fi
  expect_trailer "$1" "offset=$d"
}

test_sfx() {
  if [ ! -f "$joiner_file" ]; then
    begin "sfx: no joiner program here"
    fail "no joiner program at $joiner_file"
    return
  fi

  # The README tells what a self-joining set adds to its first piece, as
  # the Split page does (whole KB): the size of the joiner program carried
  # here, i686 or x86_64, give or take 5 % for the builds since.
  begin "sfx: the README's joiner size is the carried joiner's"
  local verdict
  verdict=$(python3 - "$repo/README.md" "$joiner_file" << 'PY'
import os, re, struct, sys
readme = open(sys.argv[1], encoding="utf-8").read().replace("\n", " ")
m = re.search(r"about (\d+) KB for i686 and (\d+) KB for x86_64", readme)
data = open(sys.argv[2], "rb").read(4096)
pe = struct.unpack_from("<I", data, 0x3C)[0]
machine = struct.unpack_from("<H", data, pe + 4)[0]
actual = os.path.getsize(sys.argv[2]) // 1024
if not m:
    print("the README states no joiner size")
else:
    stated = int(m.group(1) if machine == 0x14C else m.group(2))
    if abs(stated - actual) * 20 > actual:
        print("the README says %d KB, the joiner is %d KB" % (stated, actual))
PY
)
  if [ -z "$verdict" ]; then pass; else fail "$verdict"; fi

  local kind
  for kind in "" "-z" "-e" "-e --cipher blowfish" "-z -e --cipher blowfish"; do
    # A size typed: the executable holds a whole piece of data.
    begin "sfx: a three-piece set joins back with the tool ($kind)"
    mkfile 3000005 random data.bin
    mkdir pieces out
    # shellcheck disable=SC2086
    if [[ $kind == *-e* ]]; then
      run split data.bin -d pieces -s 1M -k --sfx $kind --password-file ../pw -q
    else
      run split data.bin -d pieces -s 1M -k --sfx $kind -q
    fi
    expect_rc 0
    expect_file pieces/S_data.exe
    expect_file pieces/S_data.001
    expect_no_file pieces/S_data.000
    expect_joiner_prefix pieces/S_data.exe
    expect_trailer pieces/S_data.exe count=3 base=S_data output=data.bin total=3000005 length=644
    run join "$(wp pieces/S_data.exe)" -d out --password-file ../pw -q
    expect_rc 0
    expect_same data.bin out/data.bin
  done

  begin "sfx: one piece; info names the set"
  mkfile 5000 text notes.txt
  run split notes.txt --sfx -n notes -q
  expect_rc 0
  expect_joiner_prefix notes.exe
  expect_trailer notes.exe count=1
  run info notes.exe
  expect_rc 0
  expect_info notes notes.txt 0 否 否

  begin "sfx: the options go into the trailer"
  printf 'line one\nline two\r\nthree' > comment.txt
  printf 'abc' > licence.txt
  mkfile 2000 text data.bin
  run split data.bin --sfx --sfx-comment-title "Read me" --sfx-comment comment.txt \
    --sfx-license-title T --sfx-license licence.txt --sfx-silent \
    --sfx-path 'C:\Data\data.bin' --sfx-overwrite --sfx-run 'notepad %1' -q
  expect_rc 0
  expect_trailer S_data.exe comment=1 "comment_title=Read me" \
    "comment_text=line one<CR><LF>line two<CR><LF>three" agreement=1 agreement_title=T \
    agreement_text=abc silent=1 'output=C:\Data\data.bin' overwrite=1 autorun=1 \
    "command=notepad %1" length=$((644 + 7 + 25 + 1 + 3 + 10))

  begin "sfx: a title alone sets its flag; nothing given leaves the texts empty"
  mkfile 2000 text data.bin
  run split data.bin --sfx --sfx-license-title Terms -q
  expect_rc 0
  expect_trailer S_data.exe agreement=1 agreement_title=Terms agreement_text= comment=0 \
    silent=0 autorun=0 overwrite=0 output=data.bin

  begin "sfx: the same set made again with -f replaces the executable"
  mkfile 3000000 random data.bin
  run split data.bin --sfx -s 2M --sfx-license-title "a long title for the first run" -q
  run split data.bin --sfx -s 2M -q
  expect_rc 2
  expect_err "kelvaros: '$(wp ./S_data.exe)' 已存在（同名的文件集）；给出 -f 以替换它"
  run split data.bin --sfx -s 2M -q -f
  expect_rc 0
  expect_joiner_prefix S_data.exe
  expect_trailer S_data.exe length=644
  mkdir out
  run join S_data.exe -d out -q
  expect_same data.bin out/data.bin

  begin "sfx: with a preset the executable fits the medium (the joiner comes off the first piece)"
  mkfile 3000000 random data.bin
  run split data.bin -p floppy --sfx -q
  expect_rc 0
  exe_size=$(stat -c %s S_data.exe)
  if (( exe_size <= 1382400 && exe_size <= 1474560 )); then pass; else
    fail "the executable of -p floppy --sfx is $exe_size bytes, more than the floppy holds"
  fi
  expect_file S_data.001
  expect_file S_data.002
  mkdir out
  run join S_data.exe -d out -q
  expect_rc 0
  expect_same data.bin out/data.bin

  begin "sfx: refused input"
  mkfile 2000 text data.bin
  run split data.bin --sfx-silent
  expect_rc 2
  expect_err "kelvaros: --sfx-... 选项需要 --sfx"
  run split data.bin --sfx --sfx-comment missing.txt
  expect_rc 2
  expect_err "kelvaros: 无法读取注释文件 'missing.txt'"
  run split data.bin --sfx --sfx-license missing.txt
  expect_rc 2
  expect_err "kelvaros: 无法读取许可协议文件 'missing.txt'"
  run split data.bin --sfx --sfx-path "$(head -c 261 /dev/zero | tr '\0' p)"
  expect_rc 2
  expect_err "kelvaros: --sfx-path: 路径超过 260 个字节"
  run split data.bin --sfx -s 4001M
  expect_rc 2
  expect_no_file S_data.exe
  run join data.bin --sfx
  expect_rc 2

  begin "sfx: an icon file that is no icon leaves the joiner's icon"
  mkfile 2000 text data.bin
  printf 'not an icon' > bad.ico
  run split data.bin --sfx --sfx-icon bad.ico -q
  expect_rc 0
  expect_joiner_prefix S_data.exe

  begin "sfx: a single-image icon replaces the joiner's image"
  mkfile 2000 text data.bin
  python3 "$repo/tools/make_icon.py" my.ico 48
  run split data.bin --sfx --sfx-icon my.ico -q
  expect_rc 0
  if python3 -c '
import sys
ico = open("my.ico", "rb").read()
exe = open("S_data.exe", "rb").read()
sys.exit(0 if ico[22:] in exe else 1)'; then pass; else fail "the icon image is not in the executable"; fi
  expect_trailer S_data.exe "offset=$(($(stat -c %s S_data.exe) - 2000 - 1 - 644))"
  mkdir out
  run join S_data.exe -d out -q
  expect_same data.bin out/data.bin

  # The executable joins by itself under Wine: the Windows program's sets,
  # and the Linux program's (they carry the i686 joiner program) when
  # $KELVAROS_SFX_WINE runs 32-bit Windows programs (scripts/wine-sid).
  local sfx_wine=${KELVAROS_SFX_WINE:-}
  [ "$windows" = 1 ] && sfx_wine=$KELVAROS_WINE
  if [ -n "$sfx_wine" ]; then
    while IFS='|' read -r name size kind options; do
      begin "sfx: the executable joins by itself under Wine ($name)"
      mkfile "$size" "$kind" data.bin
      # shellcheck disable=SC2086
      run split data.bin $options --sfx --sfx-silent -q
      expect_rc 0
      mkdir run
      mv S_data.* run/
      (cd run && "$sfx_wine" S_data.exe > /dev/null 2>&1)
      expect_same data.bin run/data.bin
    done << 'EOF2'
silent, compressed, three pieces|3000005|text|-s 1M -z
silent, two pieces, kept extension|1500001|random|-s 1M -k
silent, one piece|1001|random|
EOF2
    # The joiner program reads the names the set records: a Chinese name
    # and base name, the pieces beside it found by that base name.
    begin "sfx: a set with a Chinese name joins by itself under Wine"
    mkfile 2500001 random "$zh.txt"
    run split "$zh.txt" -s 1M --sfx --sfx-silent -q
    expect_rc 0
    mkdir run
    mv "S_$zh".* run/
    (cd run && "$sfx_wine" "S_$zh.exe" > /dev/null 2>&1)
    expect_same "$zh.txt" "run/$zh.txt"
    if [ "$(cd run && LC_ALL=C ls)" = "$(printf 'S_%s.001\nS_%s.002\nS_%s.exe\n%s.txt' "$zh" "$zh" "$zh" "$zh")" ]; then
      pass
    else
      fail "run holds: $(cd run && ls | tr '\n' '|')"
    fi
  fi
}

# ---------------------------------------------------------------- recovery

have_par2=0
command -v par2 > /dev/null 2>&1 && have_par2=1

# snapshot: names and checksums of every file in the current folder.
snapshot() { md5sum -- * 2> /dev/null | sort; }

# expect_pieces_as SAVED: the files in SAVED/ are here, byte for byte.
expect_pieces_as() {
  local f bad=
  for f in "$1"/*; do cmp -s "$f" "${f##*/}" || bad="$bad ${f##*/}"; done
  if [ -z "$bad" ]; then pass; else fail "not as made:$bad"; fi
}

# damage PLAN: each word d:NAME deletes, x:NAME flips a byte at 5000,
# t:NAME cuts the file to half its size.
damage() {
  local word
  for word in $1; do
    case $word in
      d:*) rm -f "${word#d:}" ;;
      x:*) printf '\377' | dd of="${word#x:}" bs=1 seek=5000 conv=notrunc status=none ;;
      t:*) truncate -s $(($(stat -c %s "${word#t:}") / 2)) "${word#t:}" ;;
    esac
  done
}

test_recovery() {
  begin "recovery: split --recovery writes files that verify"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 40
  expect_rc 0
  expect_file S_src.par2
  expect_file S_src.vol0+1.par2
  expect_file S_src.vol1+2.par2
  expect_file S_src.vol3+1.par2
  expect_err "kelvaros: 恢复文件 S_src.par2 和 3 个卷文件: 4 个恢复块，对应 10 个数据块，每块 411268 字节"
  expect_err "kelvaros: 它们可以重建任意 4 个丢失的分割文件"
  run info S_src.000
  expect_rc 0
  if grep -qxF "$(printf '恢复文件:\t\t4 个恢复块（10 个数据块，每块 411268 字节）')" "$out_file"; then pass; else fail "info has no recovery line"; fi
  run verify S_src.000
  expect_rc 0
  expect_err "kelvaros: 全部 10 个分割文件完好（现有 4 个恢复块）"
  if [ "$have_par2" = 1 ]; then
    if par2 verify -q -q S_src.par2 > /dev/null 2>&1; then pass; else fail "par2 verify refuses our files"; fi
  fi

  # Missing and damaged pieces up to the redundancy (4 blocks of one piece
  # each: 40% of 10), rebuilt byte for byte; each case starts from a fresh split.
  local name plan rebuilt count f
  while IFS='|' read -r name plan rebuilt verdict; do
    begin "recovery: repair $name"
    mkfile 4000000 random src.bin
    run split src.bin -s 401 --buffer 400 --recovery 40 -q
    mkdir saved
    cp S_src.0* saved/
    damage "$plan"
    run verify S_src.000 -q
    expect_rc 1
    expect_err "kelvaros: $verdict；恢复文件可以重建它们（现有 4 个恢复块）"
    run repair S_src.000
    expect_rc 0
    for f in $rebuilt; do expect_err "kelvaros: 已重建 $f"; done
    expect_pieces_as saved
    if ls ./*.kvr-tmp > /dev/null 2>&1; then fail "temporary files left"; else pass; fi
  done << 'EOF'
first piece lost|d:S_src.000|S_src.000|1 个分割文件缺少或已损坏（1 个数据块）
four pieces lost|d:S_src.001 d:S_src.004 d:S_src.005 d:S_src.009|S_src.001 S_src.004 S_src.005 S_src.009|4 个分割文件缺少或已损坏（4 个数据块）
lost, flipped and cut|d:S_src.002 x:S_src.003 t:S_src.009|S_src.002 S_src.003 S_src.009|3 个分割文件缺少或已损坏（3 个数据块）
EOF

  begin "recovery: one block beyond the redundancy changes nothing"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 40 -q
  damage "d:S_src.001 d:S_src.002 x:S_src.003 x:S_src.004 t:S_src.005"
  local before
  before=$(snapshot)
  run repair S_src.000
  expect_rc 1
  expect_err "kelvaros: 无法修复: 还需 1 个恢复块；没有作任何更改"
  if [ "$(snapshot)" = "$before" ]; then pass; else fail "the folder changed"; fi
  run verify S_src.000 -q
  expect_rc 1
  expect_err "kelvaros: 5 个分割文件缺少或已损坏（5 个数据块）；恢复文件无法重建它们: 还需 1 个恢复块"

  # Recovery files of an earlier split of the same name: a new split takes
  # them away; put back (a copy, an older program), they never turn the new
  # pieces into the earlier set's, whether every piece differs, only the
  # first and last (the source's last byte changed) or a piece is lost too.
  local change
  while IFS='|' read -r name change plan; do
    begin "recovery: files left from another split of the same name: $name"
    mkfile 4000000 random src.bin
    run split src.bin -s 401 --buffer 400 --recovery 100 -q
    mkdir old
    cp S_src.*par2 old/
    cp src.bin old.bin
    case $change in
      all) mkfile 4000000 text src.bin ;;
      last-byte) printf '\001' | dd of=src.bin bs=1 seek=3999999 conv=notrunc status=none ;;
    esac
    run split src.bin -s 401 --buffer 400 -q -f
    expect_rc 0
    expect_no_file S_src.par2
    expect_no_file S_src.vol00+01.par2
    cp old/* .
    damage "$plan"
    before=$(snapshot)
    run repair S_src.000
    expect_rc 1
    expect_err "kelvaros: 恢复文件描述的分割文件在这里没有一个是完好的，或者会以其他文件集的尾部重建分割文件；它们似乎属于其他文件集；没有作任何更改"
    if [ "$(snapshot)" = "$before" ]; then pass; else fail "repair changed the folder"; fi
    mkdir out
    run join S_src.000 -d out
    if [ -f out/src.bin ] && cmp -s out/src.bin old.bin; then fail "the join wrote the earlier file"; else pass; fi
    if [ "$(snapshot)" = "$before" ]; then pass; else fail "the join changed the folder"; fi
  done << 'EOF'
every piece differs|all|x:S_src.002
the last byte changed|last-byte|
the last byte changed and a piece lost|last-byte|d:S_src.004
EOF

  begin "recovery: a split removes recovery files cut short under its name"
  mkfile 1000000 random src.bin
  printf 'cut short' > S_src.vol0+1.par2.kvr-tmp
  printf 'cut short' > S_src.par2.kvr-tmp
  printf 'keep' > S_other.par2
  run split src.bin -s 401 --buffer 400 -q
  expect_rc 0
  expect_no_file S_src.vol0+1.par2.kvr-tmp
  expect_no_file S_src.par2.kvr-tmp
  expect_file S_other.par2

  begin "recovery: a self-joining set's executable is protected"
  mkfile 1000000 random src.bin
  run split src.bin -s 401 --buffer 400 --sfx --recovery 50 -q
  if [ -f S_src.exe ]; then
    mkdir saved
    cp S_src.exe S_src.00* saved/
    rm S_src.exe
    run repair S_src.exe
    expect_rc 0
    expect_err "kelvaros: 已重建 S_src.exe"
    expect_pieces_as saved
  else
    echo "SKIP: this build carries no joiner program"
  fi

  # A compressed set has as many pieces as its records fill: fewer than its
  # trailer's count when compression saves some, more when it adds (each
  # record of random data a piece of its own here). Every piece written is
  # protected, the last one too.
  local kind verdict last
  while IFS='|' read -r kind verdict last; do
    begin "recovery: a compressed set of $kind data is protected as written"
    mkfile 4000000 "$kind" src.bin
    run split src.bin -s 401 --buffer 400 -z --recovery 20
    expect_rc 0
    expect_no_err "no recovery files"
    run verify S_src.000
    expect_rc 0
    expect_err "kelvaros: $verdict"
    if [ "$have_par2" = 1 ]; then
      if par2 verify -q -q S_src.par2 > /dev/null 2>&1; then pass; else fail "par2 verify refuses our files"; fi
    fi
    rm "$last"
    mkdir out
    run join S_src.000 -d out
    expect_rc 0
    expect_err "kelvaros: 已重建 $last"
    expect_same src.bin out/src.bin
  done << 'EOF'
text|全部 4 个分割文件完好（现有 1 个恢复块）|S_src.003
random|全部 11 个分割文件完好（现有 3 个恢复块）|S_src.010
EOF

  # Pieces the recovery files can rebuild are rebuilt before the join:
  # the join never meets them missing, so no missing-piece error and no
  # "abandoned" come first.
  local harm rebuilt name
  while IFS='|' read -r harm rebuilt; do
    begin "recovery: the join rebuilds what is missing first: $harm"
    mkfile 4000000 random src.bin
    run split src.bin -s 401 --buffer 400 --recovery 20 -q
    damage "$harm"
    mkdir out
    run join S_src.000 -d out
    expect_rc 0
    expect_err "kelvaros: 有分割文件缺少或被截短；先用第一个分割文件旁边的恢复文件重建，再合并"
    for name in $rebuilt; do expect_err "kelvaros: 已重建 $name"; done
    expect_no_err "无法找到"
    expect_no_err "已放弃"
    expect_no_err "正在尝试第一个分割文件旁边的恢复文件"
    expect_no_err "正在重新合并"
    expect_err "$join_done"
    expect_same src.bin out/src.bin
  done << 'EOF'
d:S_src.006|S_src.006
d:S_src.000|S_src.000
t:S_src.003|S_src.003
d:S_src.001 t:S_src.008|S_src.001 S_src.008
EOF

  begin "recovery: the join repairs a damaged piece after the checksum fails"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 10 -q
  damage "x:S_src.004"
  mkdir out
  run join S_src.000 -d out
  expect_rc 0
  expect_err "$failed_plain"
  expect_err "kelvaros: 已重建 S_src.004"
  expect_same src.bin out/src.bin

  begin "recovery: without recovery files the join fails as before"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  damage "x:S_src.004"
  mkdir out
  run join S_src.000 -d out
  expect_rc 1
  expect_no_err "kelvaros: "

  begin "recovery: too little to rebuild: the join ends as before"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 10 -q
  rm S_src.001 S_src.002
  mkdir out
  run join S_src.000 -d out
  expect_rc 3
  expect_err "kelvaros: 无法修复: 还需 1 个恢复块；没有作任何更改"

  if [ "$have_par2" = 1 ]; then
    begin "recovery: par2 repairs the set with our recovery files"
    mkfile 4000000 random src.bin
    run split src.bin -s 401 --buffer 400 --recovery 40 -q
    mkdir saved
    cp S_src.0* saved/
    damage "d:S_src.000 x:S_src.003 d:S_src.008"
    if par2 repair -q -q S_src.par2 > /dev/null 2>&1; then pass; else fail "par2 repair failed"; fi
    expect_pieces_as saved

    begin "recovery: par2's files over our pieces: repair and join use them"
    mkfile 4000000 random src.bin
    run split src.bin -s 401 --buffer 400 -q
    mkdir saved
    cp S_src.0* saved/
    par2 create -q -q -s8192 -r30 S_src.par2 S_src.0* > /dev/null 2>&1
    damage "d:S_src.002 t:S_src.007"
    run repair S_src.000
    expect_rc 0
    expect_err "kelvaros: 已重建 S_src.002"
    expect_err "kelvaros: 已重建 S_src.007"
    expect_pieces_as saved
    damage "d:S_src.005"
    mkdir out
    run join S_src.000 -d out -q
    expect_rc 0
    expect_err "kelvaros: 已重建 S_src.005"
    expect_same src.bin out/src.bin
    expect_no_file out/src.bin.incomplete  # the first join's partial output
  else
    echo "SKIP: par2 is not installed (recovery round trips with par2)"
  fi

  begin "recovery: bad recovery files are skipped with a message"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 40 -q
  mkdir other
  mkfile 3000 text other/x.bin
  run split "$(wp other/x.bin)" -d other -s 401 --buffer 400 --recovery 50 -q
  cp other/S_x.par2 S_src.vol9+1.par2  # another set's packets
  head -c 150000 S_src.vol1+2.par2 > cut && mv cut S_src.vol1+2.par2  # cut short
  python3 - << 'EOF'
import hashlib, struct
# A main packet that claims 2^32-1 files, with a right packet checksum,
# amid junk, and a packet header with an absurd length.
body = struct.pack("<QI", 1024, 0xffffffff)
head = bytes(16) + b"PAR 2.0\0Main\0\0\0\0"
md5 = hashlib.md5(head + body).digest()
packet = b"PAR2\0PKT" + struct.pack("<Q", 64 + len(body)) + md5 + head + body
open("S_src.vol8+1.par2", "wb").write(b"junk" * 100 + packet + b"PAR2\0PKT" + b"\xff" * 60)
EOF
  damage "d:S_src.003"
  run repair S_src.000
  expect_rc 0
  expect_err "kelvaros: $(wp ./S_src.vol9+1.par2): packets of another recovery set skipped"
  expect_err "kelvaros: $(wp ./S_src.vol8+1.par2): a main packet with impossible values skipped"
  expect_err "kelvaros: $(wp ./S_src.vol1+2.par2): 1 damaged or cut packet skipped"
  expect_err "kelvaros: 已重建 S_src.003"

  begin "recovery: refused options and inputs"
  mkfile 1000 random src.bin
  local args
  for args in "--recovery 0" "--recovery 101" "--recovery 5x" "--recovery 10 --block-size 6" "--recovery 10 --block-size 0" "--block-size 8" "--recovery 10 --block-size 1073741824"; do
    # shellcheck disable=SC2086
    run split src.bin $args
    expect_rc 2
  done
  expect_no_file S_src.000
  run repair src.bin
  expect_rc 2
  expect_err "kelvaros: 'src.bin' 旁边没有恢复文件（src.par2）"

  begin "recovery: a block size above the largest piece is refused before the split"
  mkfile 3000000 random src.bin
  run split src.bin -s 1024 --buffer 400 --recovery 10 --block-size 1099511627776
  expect_rc 2
  expect_err "kelvaros: --block-size 大于此次分割最大的分割文件（最多 1114112 字节）"
  expect_no_file S_src.000

  begin "recovery: files that describe one piece twice are refused whole"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 40 -q
  python3 - << 'EOF'
import hashlib, struct
# A second description of S_src.001 (another file ID, other bytes) added
# to the index file's set.
data = open("S_src.par2", "rb").read()
packets, at = [], 0
while at + 64 <= len(data):
    (length,) = struct.unpack_from("<Q", data, at + 8)
    packets.append(data[at:at + length])
    at += length
set_id = packets[0][32:48]
main_type = b"PAR 2.0\0Main\0\0\0\0"
def packet(kind, body):
    hashed = set_id + kind + body
    return b"PAR2\0PKT" + struct.pack("<Q", 64 + len(body)) + hashlib.md5(hashed).digest() + hashed
main = [p for p in packets if p[48:64] == main_type][0][64:]
slice_size, count = struct.unpack_from("<QI", main, 0)
name, length = b"S_src.001", 12345
file_id = hashlib.md5(bytes(16) + struct.pack("<Q", length) + name).digest()
description = file_id + bytes(32) + struct.pack("<Q", length) + name + b"\0" * (-len(name) % 4)
out = packet(main_type, struct.pack("<QI", slice_size, count + 1) + main[12:12 + 16 * count] + file_id)
out += b"".join(p for p in packets if p[48:64] != main_type)
out += packet(b"PAR 2.0\0FileDesc", description)
open("S_src.par2", "wb").write(out)
EOF
  damage "d:S_src.003"
  before=$(snapshot)
  # verify falls back to decoding the set, which finds the lost piece;
  # repair refuses.
  local command want
  for command in verify repair; do
    run "$command" S_src.000
    want=2
    [ "$command" = verify ] && want=1
    expect_rc "$want"
    expect_err "kelvaros: the recovery files describe 'S_src.001' twice, as two different files; refused"
    expect_err "kelvaros: 恢复文件无法使用"
  done
  run verify S_src.000
  expect_err "kelvaros: 'S_src.003' 缺少"
  if [ "$(snapshot)" = "$before" ]; then pass; else fail "the folder changed"; fi

  begin "recovery: more missing blocks than one repair rebuilds change nothing"
  # The first piece in 2103 blocks of 200 bytes, the last in 6.
  mkfile 420840 random src.bin
  run split src.bin -s 410 --buffer 400 --recovery 100 --block-size 200 -q
  expect_rc 0
  rm S_src.000
  before=$(snapshot)
  run verify S_src.000 -q
  expect_rc 1
  expect_err "kelvaros: 1 个分割文件缺少或已损坏（2103 个数据块）；缺少超过 2048 个数据块；一次修复最多重建这么多"
  run repair S_src.000
  expect_rc 1
  expect_err "kelvaros: 无法修复: 缺少超过 2048 个数据块；一次修复最多重建这么多；没有作任何更改"
  if [ "$(snapshot)" = "$before" ]; then pass; else fail "the folder changed"; fi

  begin "recovery: --block-size sets the block size"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 5 --block-size 65536
  expect_rc 0
  expect_err "kelvaros: 恢复文件 S_src.par2 和 3 个卷文件: 4 个恢复块，对应 68 个数据块，每块 65536 字节"
  expect_err "kelvaros: 警告: 恢复文件无法重建丢失的分割文件: 一个分割文件最多需要 7 个数据块，而它们只有 4 个恢复块；请给出更大的 --recovery 或更大的 --block-size"

  begin "recovery: -q keeps the warning that no lost piece can be rebuilt"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 5 --block-size 65536 -q
  expect_rc 0
  expect_err "kelvaros: 警告: 恢复文件无法重建丢失的分割文件: 一个分割文件最多需要 7 个数据块，而它们只有 4 个恢复块；请给出更大的 --recovery 或更大的 --block-size"
  if [ "$(wc -l < "$err_file")" -eq 1 ]; then pass; else fail "more than the warning"; fi

  # Pieces of 100M would be 2 blocks of 50M each, and 10 % of 5 blocks is 1
  # recovery block: one block a piece is chosen instead, and a lost piece
  # is rebuilt.
  begin "recovery: a block size that rebuilds a lost piece is chosen"
  mkfile $((250 << 20)) zero src.bin
  run split src.bin -s 100M --recovery 10
  expect_rc 0
  expect_err "kelvaros: 恢复文件 S_src.par2 和 1 个卷文件: 1 个恢复块，对应 3 个数据块，每块 $(((100 << 20) + 644)) 字节"
  expect_err "kelvaros: 它们可以重建任意一个丢失的分割文件"
  expect_no_err "warning"
  rm S_src.001
  run repair S_src.000 -q
  expect_rc 0
  expect_file S_src.001

  begin "verify without recovery files: decoded and checked"
  mkfile 4000000 text src.bin
  run split src.bin -s 401 --buffer 400 -z -q
  run verify S_src.000
  expect_rc 0
  expect_err "kelvaros: 没有恢复文件；文件集解码后与其 CRC-32 相符: 完好"
  printf 'XXXXXXXXXXXXXXXX' | dd of=S_src.001 bs=1 seek=4 conv=notrunc status=none
  run verify S_src.000
  expect_rc 1
  expect_err "kelvaros: 'S_src.001' 已损坏: 它含有无法解码的压缩记录"

  begin "verify without recovery files: an encrypted set with its password"
  mkfile 300000 random src.bin
  run split src.bin -s 401 --buffer 400 -e --cipher simple --password-file ../pw -q
  run verify S_src.000 --password-file ../pw
  expect_rc 0
  run verify S_src.000 --password-file ../pw-wrong
  expect_rc 1
  expect_err "kelvaros: 文件集与其 CRC-32 不符（分割文件已损坏，或密码错误）"

  begin "verify without recovery files: a sealed set tells a wrong password"
  mkfile 300000 random src.bin
  run split src.bin -s 401 --buffer 400 -e --password-file ../pw -q -f
  run verify S_src.000 --password-file ../pw
  expect_rc 0
  run verify S_src.000 --password-file ../pw-wrong
  expect_rc 1
  expect_err "密码错误！"
}

# Boundary values in trailers; what is flushed before a delete.
# shellcheck source=hardening.sh
. "$here/hardening.sh"

# ---------------------------------------------------------------- main

# KELVAROS_CLI_GROUPS picks groups (default: all that the program can run).
# ---------------------------------------------------------------- recovery safety

# Recovery files and the runs around them never change a file that is not
# a piece to be rebuilt, and a source goes only when its recovery files exist.
test_recovery_safety() {
  begin "recovery safety: a described file that is no piece is never written"
  if [ "$have_par2" = 1 ]; then
    mkfile 1000000 random src.bin
    run split src.bin -s 401 --buffer 400 -q
    mkfile 3000 text notes.txt
    par2 create -q -q -s4000 -r60 S_src.par2 S_src.000 S_src.001 S_src.002 notes.txt > /dev/null 2>&1
    printf 'edited since' > notes.txt
    rm S_src.001
    run repair S_src.000
    expect_rc 0
    expect_err "kelvaros: the recovery files also describe 'notes.txt', which is not a piece of this set: it is checked but never written"
    expect_err "kelvaros: 已重建 S_src.001"
    if [ "$(cat notes.txt)" = "edited since" ]; then pass; else fail "notes.txt was written"; fi
    mkdir out
    run join S_src.000 -d out
    expect_rc 0
    expect_same src.bin out/src.bin
  else
    echo "SKIP: needs par2"
  fi

  begin "recovery safety: names from recovery files are escaped"
  if [ "$have_par2" = 1 ] && [ "$windows" = 0 ]; then
    mkfile 1000000 random src.bin
    run split src.bin -s 401 --buffer 400 -q
    local odd
    odd=$(printf 'S_src.\033[31mred')
    printf 'x' > "$odd"
    par2 create -q -q -s4000 -r10 S_src.par2 S_src.000 S_src.001 S_src.002 "$odd" > /dev/null 2>&1
    rm -f "$odd"
    for cmd in verify repair; do
      run $cmd S_src.000
      if grep -q $'\033' "$err_file" "$out_file"; then fail "$cmd printed an escape character"; else pass; fi
      if grep -qF 'S_src.\x1b[31mred' "$err_file" "$out_file"; then pass; else fail "$cmd does not show the name escaped"; fi
    done
  else
    echo "SKIP: needs par2 and control characters in file names"
  fi

  begin "recovery safety: verify with unusable recovery files decodes the set"
  mkfile 1000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 20 -q
  local f
  for f in S_src*.par2; do head -c 100 "$f" > cut && mv cut "$f"; done
  run verify S_src.000
  expect_rc 0
  expect_err "kelvaros: 恢复文件无法使用；文件集解码后与其 CRC-32 相符: 完好"

  begin "recovery safety: a repair removes what a killed repair left"
  mkfile 1000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 40 -q
  cp S_src.001 saved.001
  head -c 300000 /dev/zero > S_src.001.kvr-tmp
  head -c 300000 /dev/zero > S_src.001.kvr-tmp3
  rm S_src.001
  run repair S_src.000
  expect_rc 0
  expect_same saved.001 S_src.001
  if ls ./*.kvr-tmp* > /dev/null 2>&1; then fail "temporary files left: $(ls ./*.kvr-tmp*)"; else pass; fi

  begin "recovery safety: an empty piece is told as empty, a lost one as missing"
  mkfile 1000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  : > S_src.001
  run verify S_src.000
  expect_rc 1
  expect_err "kelvaros: 'S_src.001' 是空的"
  rm S_src.001
  run verify S_src.000
  expect_rc 1
  expect_err "kelvaros: 'S_src.001' 缺少"

  begin "recovery safety: a first piece rebuilt by a join into a new folder"
  mkfile 1000000 random src.bin
  run split src.bin -s 401 --buffer 400 --recovery 40 -q
  rm S_src.000
  run join S_src.000 -d "$(wp new/folder)"
  expect_rc 0
  expect_err "kelvaros: 已重建 S_src.000"
  expect_err "$join_done"
  expect_same src.bin new/folder/src.bin

  begin "recovery safety: a piece cut short is told as itself"
  mkfile 3000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  truncate -s 200000 S_src.002
  run verify S_src.000
  expect_rc 1
  expect_err "kelvaros: 'S_src.002' 已损坏: 它被截短了"
  mkdir out
  run join S_src.000 -d out
  expect_rc 1
  expect_no_err "S_src.008"
  mkdir r
  run split src.bin -d r -s 401 --buffer 400 --recovery 30 -q
  truncate -s 200000 r/S_src.002
  run join "$(wp r/S_src.000)" -d r/out
  expect_rc 0
  expect_err "kelvaros: 已重建 S_src.002"
  expect_same src.bin r/out/src.bin

  begin "recovery safety: counts that do not fit are refused"
  mkfile 1000 random src.bin
  local count
  for count in -1 2147483648 99999999999999999999; do
    run split src.bin -c "$count"
    expect_rc 2
    expect_err "kelvaros: --count 接受 1 到 2147483647 的文件数量，而不是 '$count'"
  done
  expect_no_file S_src.000

  begin "recovery safety: a join refuses a folder of the output's name, even with -f"
  mkfile 1000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  mkdir -p out/src.bin
  run join S_src.000 -d out -f
  expect_rc 2
  expect_err "kelvaros: '$(wp out/src.bin)' 是一个文件夹；无法在那里写入合并的文件（请用 -d 给出其他文件夹）"
  if ls out/ | grep -q incomplete; then fail "a partial file was left"; else pass; fi

  # A floppy's tmpfs is mounted here, outside the mount namespace a Wine
  # program may run in: natively only, as the terminal group's.
  if [ "$windows" = 1 ]; then
    echo "SKIP: the full-floppy cases of recovery_safety run natively only"
    return
  fi
  if ! mount_floppy "$work/probe"; then
    echo "SKIP: full-disk tests need 'mount -t tmpfs' (root): $(id -un)"
    return
  fi
  umount "$work/probe"

  begin "recovery safety: no room for the recovery files keeps the source"
  mkfile 1000000 random src.bin
  cp src.bin src.orig
  mount_floppy disk
  run split src.bin -d disk -s 500 --buffer 400 --recovery 100 --delete-source
  expect_rc 1
  expect_err "kelvaros: 'src.bin' 已保留: 没有创建恢复文件"
  expect_same src.orig src.bin
  if ls disk/*.par2 disk/*.kvr-tmp > /dev/null 2>&1; then fail "recovery files left: $(ls disk)"; else pass; fi
  umount disk

  begin "recovery safety: the source goes once the recovery files are made"
  mkfile 800000 random src.bin
  cp src.bin src.orig
  mount_floppy disk
  run split src.bin -d disk -s 401 --buffer 400 --recovery 50 --delete-source -q
  expect_rc 0
  expect_no_file src.bin
  expect_file disk/S_src.par2
  mkdir out
  run join "$(wp disk/S_src.000)" -d out
  expect_rc 0
  expect_same src.orig out/src.bin
  umount disk
}

# ---------------------------------------------------------------- checksum files

# expect_checksum_lines FILE N: FILE holds N lines, none naming a .par2 file.
expect_checksum_lines() {
  local n
  n=$(wc -l < "$1")
  if [ "$n" -eq "$2" ]; then pass; else fail "$1 has $n lines, wanted $2"; fi
  if grep -q '\.par2$' "$1"; then fail "$1 lists recovery files"; else pass; fi
}

test_checksum_file() {
  # split --checksum-file: BASE.sha256 beside the pieces, a line per piece
  # and the source's own; sha256sum checks the pieces, and the joined file
  # in the folder it was joined into; verify checks the pieces too.
  local name size options source base first lines password
  while IFS='|' read -r name size options source base first lines; do
    password=()
    [[ $options == *-e* ]] && password=(--password-file ../pw)
    [ "$windows" = 1 ] && [ "$name" = "a backslash in the base name" ] && continue
    begin "checksum file: $name"
    mkdir pieces out
    mkfile "$size" random "$source"
    # shellcheck disable=SC2086
    run split "$source" -d pieces -n "$base" --checksum-file "${password[@]}" $options
    expect_rc 0
    expect_err "$split_done"
    expect_err "kelvaros: 已写出 $base.sha256（sha256sum 的格式）"
    expect_file "pieces/$base.sha256"
    expect_checksum_lines "pieces/$base.sha256" "$lines"
    # The pieces by sha256sum (the source is not beside them) ...
    if (cd pieces && sha256sum -c --quiet --ignore-missing "$base.sha256" > /dev/null 2>&1); then
      pass
    else
      fail "sha256sum -c --ignore-missing refuses $base.sha256"
    fi
    # ... and by verify.
    run verify "$(wp "pieces/$first")" "${password[@]}"
    expect_rc 0
    expect_err "kelvaros: 已检查 $base.sha256: $((lines - 1)) 个分割文件完好"
    # The joined file by sha256sum, in the folder it was joined into.
    run join "$(wp "pieces/$first")" -d out "${password[@]}" -q
    expect_rc 0
    expect_same "$source" "out/$source"
    if (cd out && LC_ALL=C sha256sum -c --ignore-missing "../pieces/$base.sha256" 2> /dev/null |
          grep -qxF "$source: OK"); then
      pass
    else
      fail "sha256sum does not check the joined $source"
    fi
  done << 'EOF'
one piece|5000||src.bin|S_src|S_src.000|2
several pieces|3000000||src.bin|S_src|S_src.000|4
a space in the names|3000000|-s 1000K|my file.bin|my set|my set.000|4
kept extension|3000000|-k|src.bin|S_src|S_src-000.bin|4
self-joining|3000000|--sfx|src.bin|S_src|S_src.exe|4
compressed and encrypted|3000000|-z -e --cipher blowfish|src.bin|S_src|S_src.000|4
with recovery files|3000000|--recovery 10|src.bin|S_src|S_src.000|4
a backslash in the base name|3000000||src.bin|a\b|a\b.000|4
EOF

  # A name sha256sum writes escaped is written as sha256sum writes it.
  if [ "$windows" = 0 ]; then
    begin "checksum file: escaped names as sha256sum writes them"
    mkdir pieces
    mkfile 5000 random 'a\b.bin'
    run split 'a\b.bin' -d pieces -n 'a\b' --checksum-file -q
    expect_rc 0
    if diff <(cd pieces && sha256sum 'a\b.000') <(head -1 'pieces/a\b.sha256') > /dev/null; then
      pass
    else
      fail "the piece's line is not sha256sum's: $(head -1 'pieces/a\b.sha256')"
    fi
    if diff <(sha256sum 'a\b.bin') <(tail -1 'pieces/a\b.sha256') > /dev/null; then
      pass
    else
      fail "the source's line is not sha256sum's: $(tail -1 'pieces/a\b.sha256')"
    fi
  fi

  # verify names a changed piece as damaged and a missing one as missing,
  # says what it checked, and exits 1; the set's own check follows.
  local change piece line
  while IFS='|' read -r name change piece line; do
    begin "checksum file: verify finds a $name piece"
    mkfile 3000000 random src.bin
    run split src.bin --checksum-file -q
    expect_rc 0
    case $change in
      changed) printf 'X' | dd of="$piece" bs=1 seek=1000 conv=notrunc 2> /dev/null ;;
      missing) rm "$piece" ;;
    esac
    run verify S_src.000
    expect_rc 1
    if grep -qxF "$line" "$out_file"; then pass; else fail "stdout has no line: $line"; fi
    expect_err "kelvaros: 已检查 S_src.sha256: 1 个分割文件缺少或已损坏"
    expect_no_err "完好"
  done << 'EOF'
changed|changed|S_src.001|S_src.001: 已损坏（其 SHA-256 与 S_src.sha256 不符）
missing|missing|S_src.002|S_src.002: 缺少
changed first|changed|S_src.000|S_src.000: 已损坏（其 SHA-256 与 S_src.sha256 不符）
EOF

  # A failed split leaves no checksum file, under its own name or another.
  begin "checksum file: a failed split leaves none"
  mkfile 3000000 random src.bin
  mkdir pieces pieces/S_src.001
  run split src.bin -d pieces --checksum-file
  expect_rc 1
  expect_no_err "$split_done"
  if ls pieces/*.sha256* > /dev/null 2>&1; then fail "checksum file left: $(ls pieces)"; else pass; fi

  begin "checksum file: --delete-source deletes only once it is written"
  mkfile 3000000 random src.bin
  cp src.bin src.orig
  mkdir pieces out
  run split src.bin -d pieces --checksum-file --delete-source -q
  expect_rc 0
  expect_no_file src.bin
  expect_file pieces/S_src.sha256
  run join "$(wp pieces/S_src.000)" -d out -q
  expect_same src.orig out/src.bin

  if [ "$windows" = 1 ] || ! mount_floppy "$work/probe"; then
    echo "SKIP: the full-disk checksum-file case needs 'mount -t tmpfs' (root), natively"
    return
  fi
  umount "$work/probe"
  begin "checksum file: a write failure on a full disk leaves none, source kept"
  mount_floppy disk
  local free
  free=$(free_bytes disk)
  mkfile $((free - 1)) random src.bin
  run split src.bin -d disk -s 4M --checksum-file --delete-source
  expect_rc 1
  expect_no_err "$split_done"
  expect_file src.bin
  if ls disk/*.sha256* > /dev/null 2>&1; then fail "checksum file left: $(ls disk)"; else pass; fi
  umount disk
}

# ---------------------------------------------------------------- recovery files by any name

test_recovery_names() {
  if [ "$have_par2" = 0 ]; then
    echo "SKIP: recovery_names needs par2"
    return 0
  fi
  # par2's files over the pieces under another name (a block a piece),
  # beside files of another recovery set (named to come first) that
  # protect other files: repair, verify and join find and use the right
  # ones; the damage is missing, changed or cut-short pieces.
  local name plan
  while IFS='|' read -r name plan; do
    begin "recovery by any name: $name"
    mkfile 4000000 random src.bin
    run split src.bin -s 401 --buffer 400 -q
    mkdir saved out
    cp S_src.0* saved/
    mkfile 300000 random album.bin
    par2 create -q -q -r10 aaa.par2 album.bin > /dev/null 2>&1
    par2 create -q -q -s411268 -r30 other.par2 S_src.* > /dev/null 2>&1
    damage "$plan"
    run verify S_src.000
    expect_rc 1
    run repair S_src.000
    expect_rc 0
    expect_pieces_as saved
    run verify S_src.000
    expect_rc 0
    # The join repairs the same damage by itself.
    damage "$plan"
    run join S_src.000 -d out -q
    expect_rc 0
    expect_same src.bin out/src.bin
  done << 'EOF'
a missing piece|d:S_src.002
a changed piece|x:S_src.001
a piece cut short and the first missing|t:S_src.003 d:S_src.000
EOF

  begin "recovery by any name: join -o - checks the pieces first with them"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  par2 create -q -q -s411268 -r10 backup.par2 S_src.* > /dev/null 2>&1
  damage "x:S_src.002"
  run join S_src.000 -o -
  expect_rc 0
  expect_same src.bin "$out_file"
  expect_err "kelvaros: 已重建 S_src.002"

  # Files that protect other files only are not the set's: none found.
  begin "recovery by any name: another set's files are not used"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  mkfile 300000 random album.bin
  par2 create -q -q -r10 album.par2 album.bin > /dev/null 2>&1
  cp S_src.001 S_src.001.orig
  damage "x:S_src.001"
  run repair S_src.000
  expect_rc 2
  expect_err "kelvaros: 'S_src.000' 旁边没有恢复文件（S_src.par2）"
  expect_no_err "已重建"

  # --par2 FILE names them, in another folder: its volumes come with it.
  begin "recovery by any name: --par2 names them in another folder"
  mkfile 4000000 random src.bin
  run split src.bin -s 401 --buffer 400 -q
  mkdir saved kept
  cp S_src.0* saved/
  par2 create -q -q -s411268 -r30 mine.par2 S_src.* > /dev/null 2>&1
  mv mine*.par2 kept/
  damage "d:S_src.001 x:S_src.003"
  run repair S_src.000
  expect_rc 2
  run repair S_src.000 --par2 "$(wp kept/mine.par2)"
  expect_rc 0
  expect_err "kelvaros: 已重建 S_src.001"
  expect_err "kelvaros: 已重建 S_src.003"
  expect_pieces_as saved
  run verify S_src.000 --par2 "$(wp kept/mine.par2)"
  expect_rc 0
}

# ---------------------------------------------------------------- pipes

# run_piped FILE ARGS...: the program with FILE poured into its standard
# input through a pipe (not a file it could measure or seek).
run_piped() {
  local from=$1
  shift
  if [ "$skipping" = 1 ]; then
    : > "$out_file"
    : > "$err_file"
    rc=0
    return 0
  fi
  cat -- "$from" | "${CLI[@]}" "$@" > "$out_file" 2> "$err_file"
  rc=${PIPESTATUS[1]}
}

# expect_same_sets DIR1 DIR2: the same file names, each byte for byte.
expect_same_sets() {
  local a b f
  a=$(cd "$1" && ls)
  b=$(cd "$2" && ls)
  if [ "$a" != "$b" ]; then
    fail "different files: [$a] and [$b]"
    return
  fi
  for f in $a; do
    if ! cmp -s "$1/$f" "$2/$f"; then
      fail "$2/$f is not the same as $1/$f"
      return
    fi
  done
  pass
}

test_pipes() {
  # split - makes the set a split of the file named BASE makes, byte for
  # byte: the counts, the checksum and the padding count completed when
  # the stream ends (sizes that are and are not a multiple of the piece
  # size, of 8, one piece and many); join -o - gives the file back.
  local name size options first password
  while IFS='|' read -r name size options first; do
    password=()
    [[ $options == *-e* ]] && password=(--password-file ../pw)
    begin "pipes: split - is the file's set: $name"
    mkdir file stream
    mkfile "$size" random data.tar
    # shellcheck disable=SC2086
    run split data.tar -d file -n data.tar "${password[@]}" -q $options
    expect_rc 0
    # shellcheck disable=SC2086
    run_piped data.tar split - -d stream -n data.tar "${password[@]}" $options
    expect_rc 0
    expect_err "$split_done"
    expect_same_sets file stream
    run join "$(wp "stream/$first")" -o - "${password[@]}" -q
    expect_rc 0
    expect_same data.tar "$out_file"
  done << 'EOF'
one piece|5001|-s 600K|data-000.tar
one piece, a multiple of 8|8192|-s 600K|data-000.tar
several pieces|2000003|-s 410K --buffer 400|data-000.tar
a multiple of the piece size|2048000|-s 500K --buffer 400|data-000.tar
compressed|2000003|-s 410K --buffer 400 -z|data-000.tar
compressed, the padding count in a piece before the last|2097200|-s 410K --buffer 400 -z|data-000.tar
blowfish|2000003|-s 600K -e --cipher blowfish|data-000.tar
simple cipher, compressed|2000003|-s 600K -e --cipher simple -z|data-000.tar
kept extension|2000003|-s 600K -k|data-000.tar.tar
self-joining|2000003|-s 600K --sfx|data.tar.exe
self-joining, one piece|5001|-s 600K --sfx|data.tar.exe
self-joining cut for a medium|2000003|-p floppy --sfx|data.tar.exe
recovery files|2000003|-s 600K --recovery 10|data-000.tar
recovery files of a given block size|2000003|-s 600K --recovery 10 --block-size 131072|data-000.tar
checksum file|2000003|-s 600K --checksum-file|data-000.tar
no checksum|2000003|-s 600K --no-crc|data-000.tar
EOF

  # A compressible stream: records close pieces before the planned last
  # one, and the padding count lands in a piece in the middle of the set
  # (or in none).
  local size_text
  for size_text in 3000001 700001; do
    begin "pipes: split - of $size_text bytes of text is the file's set, compressed"
    mkdir file stream
    mkfile "$size_text" text data.tar
    run split data.tar -d file -n data.tar -s 600K -z -q
    run_piped data.tar split - -d stream -n data.tar -s 600K -z -q
    expect_rc 0
    expect_same_sets file stream
    run join "$(wp stream/data-000.tar)" -o - -q
    expect_rc 0
    expect_same data.tar "$out_file"
  done

  # A folder through tar and back, in pieces.
  begin "pipes: tar -c | split - and join -o - | tar -x round-trip a folder"
  mkdir -p photos/2026 pieces back
  mkfile 700001 random photos/a.jpg
  mkfile 1200003 text photos/2026/b.txt
  mkfile 9 random photos/2026/c
  tar -cf photos.tar photos
  run_piped photos.tar split - -n photos.tar -s 600K -d pieces -q
  expect_rc 0
  run join "$(wp pieces/photos-000.tar)" -o - -q
  expect_rc 0
  tar -xf "$out_file" -C back 2> /dev/null
  if diff -r photos back/photos > /dev/null; then pass; else fail "the folder did not come back"; fi

  # What a stream split refuses: before anything is written.
  local message
  while IFS='|' read -r name options message; do
    begin "pipes: split - refused: $name"
    mkdir pieces
    mkfile 1000000 random data.tar
    # shellcheck disable=SC2086
    run_piped data.tar split - -d pieces $options
    expect_rc 2
    expect_err "$message"
    expect_empty_dir pieces
  done << 'EOF'
no -n|-s 600K|kelvaros: split -（标准输入）需要 -n BASE：分割文件和合并后文件的名称
a count|-n B -c 3|kelvaros: split - 无法把标准输入分成指定数目的分割文件（其长度到结束时才知道）：请用 -s 或 -p 指定分割文件大小
--delete-source|-n B -s 600K --delete-source|kelvaros: split - 没有可删除的来源文件：--delete-source 只用于文件
-e, sealed by default|-n B -s 600K -e --password-file ../pw|错误: 密封的文件集从第一个字节起就绑定其大小，而标准输入到结束时才知道大小：请分割文件，或选择其他加密方式（--cipher blowfish）。
-e --cipher sealed|-n B -s 600K -e --cipher sealed --password-file ../pw|错误: 密封的文件集从第一个字节起就绑定其大小，而标准输入到结束时才知道大小：请分割文件，或选择其他加密方式（--cipher blowfish）。
EOF

  begin "pipes: split - of an empty stream writes nothing"
  mkdir pieces
  : > empty
  run_piped empty split - -n B -d pieces
  expect_rc 1
  expect_err "错误: 标准输入没有给出任何字节，无需分割！"
  expect_empty_dir pieces

  begin "pipes: split - replaces a set only with -f"
  mkfile 1000000 random data.tar
  run_piped data.tar split - -n B -s 600K -q
  expect_rc 0
  cp B.000 B.000.orig 2> /dev/null
  run_piped data.tar split - -n B -s 700K -q
  expect_rc 2
  expect_same B.000.orig B.000

  # join -o -: the messages on standard error only, no file made.
  begin "pipes: join -o - writes only the file to standard output"
  mkfile 2000003 random src.bin
  mv src.bin orig.bin
  cp orig.bin src.bin
  run split src.bin -s 600K -q
  rm src.bin
  run join S_src.000 --stdout
  expect_rc 0
  expect_same orig.bin "$out_file"
  expect_err "$join_done"
  expect_no_file src.bin
  if ls ./*.incomplete* > /dev/null 2>&1; then fail "a staged output was made"; else pass; fi

  # A damaged set: exit 1, and the bytes already written are disowned.
  begin "pipes: join -o - of a damaged set exits 1 and says the bytes do not match"
  mkfile 2000003 random src.bin
  run split src.bin -s 600K -q
  printf 'X' | dd of=S_src.002 bs=1 seek=1000 conv=notrunc 2> /dev/null
  run join S_src.000 -o -
  expect_rc 1
  expect_err "失败: 已经写到标准输出的字节与文件集不符：请勿使用。"
  expect_no_err "$join_done"

  # A sealed set's wrong password: nothing written.
  begin "pipes: join -o - of a sealed set with a wrong password writes nothing"
  mkfile 1000000 random src.bin
  run split src.bin -s 600K -e --password-file ../pw -q
  run join S_src.000 -o - --password-file ../pw-wrong
  expect_rc 1
  expect_err "错误: 密码错误！"
  if [ -s "$out_file" ]; then fail "standard output holds $(stat -c %s "$out_file") bytes"; else pass; fi

  # Recovery files beside the set: the pieces checked and mended before
  # the first byte is written; the join runs once.
  local damage
  while IFS='|' read -r name damage; do
    begin "pipes: join -o - checks the pieces first: $name"
    mkfile 2000003 random src.bin
    run split src.bin -s 600K --recovery 20 -q
    case $damage in
      changed) printf 'X' | dd of=S_src.002 bs=1 seek=1000 conv=notrunc 2> /dev/null ;;
      missing) rm -f S_src.003 ;;
      none) ;;
    esac
    run join S_src.000 -o -
    expect_rc 0
    expect_same src.bin "$out_file"
    expect_err "kelvaros: 合并的文件写到标准输出：先用恢复文件检查每个分割文件"
    expect_no_err "失败"
    expect_no_err "再次合并"
  done << 'EOF'
a changed piece|changed
a missing piece|missing
an intact set|none
EOF

  begin "pipes: join -o - of damage the recovery files cannot mend writes nothing"
  mkfile 2000003 random src.bin
  run split src.bin -s 600K --recovery 5 -q
  printf 'X' | dd of=S_src.001 bs=1 seek=1000 conv=notrunc 2> /dev/null
  printf 'X' | dd of=S_src.002 bs=1 seek=1000 conv=notrunc 2> /dev/null
  printf 'X' | dd of=S_src.003 bs=1 seek=1000 conv=notrunc 2> /dev/null
  run join S_src.000 -o -
  expect_rc 1
  if [ -s "$out_file" ]; then fail "standard output holds $(stat -c %s "$out_file") bytes"; else pass; fi

  while IFS='|' read -r name options message; do
    begin "pipes: join refused: $name"
    mkfile 1000000 random src.bin
    run split src.bin -s 600K -q
    # shellcheck disable=SC2086
    run join S_src.000 $options
    expect_rc 2
    expect_err "$message"
    expect_no_file out
    if [ -s "$out_file" ]; then fail "standard output is not empty"; else pass; fi
  done << 'EOF'
-o FILE|-o out|kelvaros: -o 只接受 '-'（标准输出），而不是 'out'；合并文件的文件夹用 -d 给出
-o - with -d|-o - -d out|kelvaros: join -o - 不写文件：-d、-f 和 --delete-pieces 不能与它同用
--stdout with --delete-pieces|--stdout --delete-pieces|kelvaros: join -o - 不写文件：-d、-f 和 --delete-pieces 不能与它同用
EOF
}

# ---------------------------------------------------------------- other tools' volumes

# expect_out LINE: standard output holds exactly this line.
expect_out() {
  if grep -qxF -- "$1" "$out_file"; then pass; else fail "no stdout line: $1"; fi
}

test_foreign() {
  # Sets other tools made, joined and verified from their first volume and
  # checked against the checksum file beside them. Each row: how the
  # volumes are made (in the folder "v", from ../src.bin), how the checksum
  # file is made there, the first volume, the joined file's name, the
  # checksum file's name.
  local name cut sums first joined list
  while IFS='|' read -r name cut sums first joined list; do
    begin "foreign: $name"
    mkdir v out
    mkfile 350000 random src.bin
    (cd v && eval "$cut" && eval "$sums") || fail "could not make the set"
    run join "$(wp "v/$first")" -d out
    expect_rc 0
    expect_err "$join_done"
    expect_same src.bin "out/$joined"
    if [ -n "$list" ]; then
      expect_err "成功: 已按校验和文件 $list 检查，文件完好"
    else
      expect_no_err "校验和文件"
    fi
    run verify "$(wp "v/$first")"
    expect_rc 0
    if [ -n "$list" ]; then
      expect_err "kelvaros: 已按 $list 检查: 4 个分卷已读完，文件完好"
    else
      expect_err "kelvaros: 4 个分卷已读完；旁边没有校验和文件，无法检查其内容"
    fi
  done << 'EOF'
GNU split's letters, sha256sum of the volumes|split -b 100K ../src.bin|sha256sum xa? > x.sha256|xaa|x|x.sha256
GNU split's letters behind a name, sha256sum of the file|split -b 100K ../src.bin src.bin.|(cd .. && sha256sum src.bin) > src.bin.sha256|src.bin.aa|src.bin|src.bin.sha256
GNU split -d|split -d -b 100K ../src.bin part|md5sum part0? > parts.md5|part00|part|parts.md5
.001 volumes, md5sum|split -d -a 3 --numeric-suffixes=1 -b 100K ../src.bin src.bin.|md5sum src.bin.00? > src.bin.md5|src.bin.001|src.bin|src.bin.md5
.0001 volumes, sha1sum binary|split -d -a 4 --numeric-suffixes=1 -b 100K ../src.bin src.bin.|sha1sum -b src.bin.000? > src.bin.sha1|src.bin.0001|src.bin|src.bin.sha1
.000 volumes, sha512sum|split -d -a 3 -b 100K ../src.bin src.bin.|sha512sum src.bin.00? > src.bin.sha512|src.bin.000|src.bin|src.bin.sha512
.partN volumes, cksfv|split -d -a 1 --numeric-suffixes=1 -b 100K ../src.bin film.part|cksfv -q film.part? > film.sfv|film.part1|film|film.sfv
.part01 volumes, cksfv with CRLF|split -d -a 2 --numeric-suffixes=1 -b 100K ../src.bin film.part|cksfv -q film.part0? > lf && sed 's/$/\r/' lf > film.sfv && rm lf|film.part01|film|film.sfv
no checksum file|split -b 100K ../src.bin src.bin.|:|src.bin.aa|src.bin|
EOF

  # A changed volume is named, by join and verify; nothing is put in place.
  local kind tool
  while IFS='|' read -r kind tool; do
    begin "foreign: a changed volume named ($kind)"
    mkdir v out
    mkfile 350000 random src.bin
    (cd v && split -b 100K ../src.bin && eval "$tool")
    list=$(cd v && ls *.sfv *.md5 *.sha* 2> /dev/null)
    printf 'X' | dd of=v/xab bs=1 seek=5000 conv=notrunc 2> /dev/null
    run join "$(wp v/xaa)" -d out
    expect_rc 1
    expect_err "失败: 分卷: $(wp v/xab) 已损坏，与校验和文件 $list 不符！要合并的文件与来源文件不相同！"
    expect_no_err "$join_done"
    expect_no_file out/x
    run verify "$(wp v/xaa)"
    expect_rc 1
    expect_out "xaa: 完好"
    expect_out "xab: 已损坏（其 $kind 与 $list 不符）"
    expect_err "kelvaros: 已按 $list 检查: 4 个分卷中有文件已损坏"
  done << 'EOF'
CRC-32|cksfv -q xa? > set.sfv
MD5|md5sum xa? > set.md5
SHA-1|sha1sum xa? > set.sha1
SHA-256|sha256sum xa? > set.sha256
SHA-512|sha512sum xa? > set.sha512
EOF

  begin "foreign: the joined file does not match the checksum file that lists it"
  mkdir v out
  mkfile 350000 random src.bin
  (cd v && split -b 100K ../src.bin src.bin. && cd .. && sha256sum src.bin > v/src.bin.sha256)
  printf 'X' | dd of=v/src.bin.ac bs=1 seek=10 conv=notrunc 2> /dev/null
  run join "$(wp v/src.bin.aa)" -d out
  expect_rc 1
  expect_err "失败: 合并的文件与校验和文件 src.bin.sha256 不符！要合并的文件与来源文件不相同！"
  expect_no_file out/src.bin
  run verify "$(wp v/src.bin.aa)"
  expect_rc 1
  expect_err "kelvaros: 合并的文件与校验和文件 src.bin.sha256 不符！要合并的文件与来源文件不相同！"

  # The set's end without a trailer: the highest number beside the first
  # volume, or listed in the checksum file.
  begin "foreign: a missing middle volume is asked for"
  mkdir v out
  mkfile 350000 random src.bin
  (cd v && split -d -a 3 --numeric-suffixes=1 -b 100K ../src.bin src.bin.)
  rm v/src.bin.002
  run join "$(wp v/src.bin.001)" -d out
  expect_rc 3
  expect_err "错误: 文件: $(wp v/src.bin.002) 无法找到，请输入有此文件的磁盘"
  expect_no_file out/src.bin
  run verify "$(wp v/src.bin.001)"
  expect_rc 1

  begin "foreign: a missing last volume the checksum file lists is asked for"
  mkdir v out
  mkfile 350000 random src.bin
  (cd v && split -d -a 3 --numeric-suffixes=1 -b 100K ../src.bin src.bin. && md5sum src.bin.* > s.md5)
  rm v/src.bin.004
  run join "$(wp v/src.bin.001)" -d out
  expect_rc 3
  expect_err "错误: 文件: $(wp v/src.bin.004) 无法找到，请输入有此文件的磁盘"
  expect_no_file out/src.bin

  begin "foreign: a lone file of a volume's name is no set"
  mkfile 1000 random name.001
  mkdir out
  run join name.001 -d out
  expect_rc 2
  expect_err "错误: 输入文件错误！"
  expect_empty_dir out
  run info name.001
  expect_rc 1
  expect_err "无法检索文件信息！"

  # Our own sets come first: a stray checksum file beside them changes
  # nothing.
  begin "foreign: our own set with a stray .sfv stays ours"
  mkdir pieces out
  mkfile 3000000 random src.bin
  run split src.bin -d pieces
  expect_rc 0
  (cd pieces && cksfv -q S_src.00? > S_src.sfv && printf 'S_src.000 00000000\n' > S_src.sfv)
  run join "$(wp pieces/S_src.000)" -d out
  expect_rc 0
  expect_same src.bin out/src.bin
  expect_no_err "校验和文件"
  run info "$(wp pieces/S_src.000)"
  expect_rc 0
  expect_info S_src src.bin 2 否 否

  # A first piece of ours whose trailer is damaged is refused as before,
  # never joined as another tool's volumes.
  local damage
  while IFS='|' read -r name damage; do
    begin "foreign: our first piece with $name is no other tool's volume"
    mkdir pieces out
    mkfile 3000000 random src.bin
    run split src.bin -d pieces -s 1M
    expect_rc 0
    eval "$damage"
    run join "$(wp pieces/S_src.000)" -d out
    expect_rc 2
    expect_err "错误: 输入文件错误！"
    expect_empty_dir out
    run info "$(wp pieces/S_src.000)"
    expect_rc 1
    expect_err "无法检索文件信息！"
  done << 'EOF'
its piece count cleared|printf '\0\0\0\0' | dd of=pieces/S_src.000 bs=1 seek=263 conv=notrunc 2> /dev/null
its trailer overwritten|head -c 644 /dev/zero | dd of=pieces/S_src.000 conv=notrunc 2> /dev/null
its trailer cut short|truncate -s 320 pieces/S_src.000
EOF

  begin "foreign: info shows the volumes and the checksum file"
  mkdir v
  mkfile 250000 random src.bin
  (cd v && split -d -a 3 --numeric-suffixes=1 -b 100000 ../src.bin src.bin. && sha256sum src.bin.* > src.bin.sha256)
  rm v/src.bin.002
  run info "$(wp v/src.bin.001)"
  expect_rc 0
  local want
  want=$(printf '输出文件名:\t%s\n分卷:\t\t3 个（由其他工具分割，2 个存在）\n  src.bin.001\t100000 字节\n  src.bin.002\t缺少\n  src.bin.003\t50000 字节\n校验和文件:\tsrc.bin.sha256（SHA-256，3 行）' src.bin)
  if [ "$(cat "$out_file")" = "$want" ]; then pass; else fail "info printed: $(cat -A "$out_file" | tr '\n' '|')"; fi
  run info "$(wp v/src.bin.001)" --json
  expect_rc 0
  if python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
assert d["joins_as"] == "src.bin", d
assert [v["size"] for v in d["volumes"]] == [100000, None, 50000], d
assert d["checksum_file"] == {"name": "src.bin.sha256", "kind": "SHA-256", "lines": 3}, d
' "$out_file"; then pass; else fail "info --json: $(cat "$out_file")"; fi

  begin "foreign: --delete-pieces keeps volumes nothing can check"
  mkdir v out
  mkfile 250000 random src.bin
  (cd v && split -b 100K ../src.bin)
  run join "$(wp v/xaa)" -d out --delete-pieces
  expect_rc 0
  expect_same src.bin out/x
  expect_err "警告: 这些分卷由其他工具分割，旁边没有列出全部分卷或合并文件的校验和文件，无法确认合并的文件是否正确，因此没有删除分卷。"
  expect_sizes v 102400 102400 45200

  begin "foreign: a checksum file of another file beside the volumes is left alone"
  mkdir v out
  mkfile 250000 random src.bin
  (cd v && split -b 100K ../src.bin && printf '%064d  other.iso\n' 0 > other.iso.sha256 &&
     printf '%064d  notes.txt\n' 0 > SUMS.sha256)
  run join "$(wp v/xaa)" -d out
  expect_rc 0
  expect_same src.bin out/x
  expect_no_err "校验和文件"
  run info "$(wp v/xaa)"
  expect_rc 0
  if grep -qxF "$(printf '校验和文件:\t无')" "$out_file"; then pass; else fail "info printed: $(cat "$out_file")"; fi

  begin "foreign: --delete-pieces deletes checked volumes"
  mkdir v out
  mkfile 250000 random src.bin
  (cd v && split -b 100K ../src.bin && sha256sum xa? > x.sha256)
  run join "$(wp v/xaa)" -d out --delete-pieces
  expect_rc 0
  expect_same src.bin out/x
  expect_sizes v 210

  begin "foreign: join to standard output"
  mkdir v
  mkfile 250000 random src.bin
  (cd v && split -b 100K ../src.bin && cksfv -q xa? > x.sfv)
  "${CLI[@]}" join "$(wp v/xaa)" -o - > joined 2> "$err_file"
  rc=$?
  expect_rc 0
  expect_same src.bin joined
}

groups=${KELVAROS_CLI_GROUPS:-usage roundtrips layouts destination empty_source info names refused passwords pieces sfx recovery recovery_safety checksum_file pipes recovery_names foreign resume interrupt terminal boundaries durability}
run_group() {
  case $1 in
    interrupt | terminal | durability)
      if [ "$windows" = 1 ]; then
        echo "SKIP: $1 runs natively only"
        return 0
      fi
      ;;
  esac
  "test_$1"
}

jobs=${KELVAROS_CLI_JOBS:-1}
if [ "$jobs" -le 1 ]; then
  for group in $groups; do
    run_group "$group"
  done
else
  # Each group in a subshell of its own, with its own folder, counts and
  # mounts; at most $jobs at a time.
  for group in $groups; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
      wait -n
    done
    (
      case_root=$work/g-$group
      mkdir -p "$case_root"
      # The cases name the password files as ../pw*, beside their folders.
      cp "$work"/pw* "$case_root"/
      out_file=$case_root/stdout
      err_file=$case_root/stderr
      passed=0
      failed=0
      case_number=0
      mounted=()
      run_group "$group" > "$case_root.log" 2>&1
      echo "$passed $failed" > "$case_root.count"
      cd /
      for m in "${mounted[@]}"; do umount "$m" 2> /dev/null; done
    ) &
  done
  wait
  for group in $groups; do
    cat "$work/g-$group.log" 2> /dev/null
    if read -r p f < "$work/g-$group.count" 2> /dev/null; then
      passed=$((passed + p))
      failed=$((failed + f))
    else
      failed=$((failed + 1))
      echo "FAIL [group $group] ended without its counts"
    fi
  done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
