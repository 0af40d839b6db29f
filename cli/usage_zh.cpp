// The usage texts in Chinese, for a zh locale; the option words and their
// values as in the English texts (arguments.cpp), which the option table is
// checked against.
#include "cli/arguments.h"

namespace kelvaros::cli {

// Holds the Chinese help as two constant texts, a short reminder of the command forms and the full
// description of commands, options and exit states. There is no logic here: the texts are plain
// data for code elsewhere to print. Both already end with a line end, so a writer need not add
// one. The characters must reach the program as UTF-8, which is what the console's Write expects,
// so the file has to be saved and compiled in that encoding. Command and option words stay in
// ASCII, since they are what the user types.
const char kShortUsageChinese[] =
    "用法: kelvaros split|join|info|verify|repair FILE [options] | --help | --version\n"
    "运行 'kelvaros --help' 查看选项。\n";

// A raw string: line breaks, indentation and backslashes are printed just as they stand, and the
// first closing parenthesis followed by a straight double quote ends it, so that pair cannot occur
// in the text. Bare percent signs (PCT%, %1) mean it must be written as data and never passed as a
// printf format. Chinese characters usually take two terminal columns, so wrap lines by width
// shown, not by character count. Sizes are binary: the fat32 preset, 4194303K, is 1K below 4 GiB
// (4194304K), and github's 2047M is 1M below 2 GiB.
const char kUsageChinese[] =
    R"(用法: kelvaros split SOURCE [options]
      kelvaros join FIRST_PIECE [options]
      kelvaros info [--json] FIRST_PIECE
      kelvaros verify FIRST_PIECE [options]
      kelvaros repair FIRST_PIECE [options]
      kelvaros --help | --version

split  将 SOURCE 分割成编号的分割文件（BASE.000、BASE.001……；使用 -k 时为
       BASE-000.ext……），可压缩和加密，并记录整个文件的 CRC-32。SOURCE
       为 - 时读取标准输入（需要 -n BASE，它也是合并后文件的名称；按大小
       分割，不能按数目；-e 时用 --cipher blowfish 或 simple）。
join   由文件集的第一个分割文件（或其自解压文件 BASE.exe）还原原始文件，
       并以记录的 CRC-32 校验；使用 -o -（--stdout）时把文件写到标准输出。
info   显示文件集的内容：名称、大小、是否加密、是否压缩，以及旁边的恢复
       文件；使用 --json 时输出一个供脚本使用的 JSON 对象。
verify 检查文件集而不写出文件：有恢复文件时，用它们检查每个分割文件（指出
       每个丢失或损坏的分割文件，以及能否重建）；没有时，解码整个文件集并
       比较 CRC-32。
repair 由恢复文件重建丢失和损坏的分割文件（PAR 2.0 文件：Kelvaros 自己的，
       或其他 PAR 2.0 客户端为这些分割文件制作的）。
join、info 和 verify 也接受其他工具分割的分卷中的第一个（NAME.001、xaa、
NAME.part1），并以旁边的 .sfv、.md5、.sha1、.sha256 或 .sha512 校验和文件
检查它们。

分割选项:
  -d, --dir DIR          分割文件的文件夹（默认：来源文件的文件夹）；不存在时
                         连同缺少的上级文件夹一起创建
  -n, --name BASE        分割文件的基准名称（默认：S_ 加上来源文件名第一个点
                         之前的部分）
  -s, --size SIZE        分割文件大小：一个数字，可带小数，可带单位 B、K（KB、
                         KiB）、M（MB、MiB）或 G（GB、GiB），不分大小写；无单位
                         为 K。单位是二进制的：K = 1024 字节，M = 1024 K，
                         G = 1024 M（1.5M 为 1572864 字节）
  -c, --count COUNT      改为分割成 COUNT 个文件
  -p, --preset MEDIUM    适合某种介质或限制的分割文件大小：
                         floppy (1350K, 默认), zip100 (95M), zip250 (238M),
                         cd650 (648M), cd700 (699M), dvd (4470M),
                         fat32 (4194303K: FAT32 能容纳的最大文件),
                         dvd-r (4470M), bd25 (23800M), github (2047M: 发布
                         附件), telegram (1900M: 上传), email (17M: 25 MB 的
                         附件)；使用 --sfx 时自解压文件也能放入该介质
  -f, --force            替换同名的文件集（其第一个分割文件已存在；没有 -f 时
                         拒绝）：新文件集不替换的旧分割文件将被删除
  -k, --keep-extension   在分割文件名中保留来源文件的扩展名
  -z, --compress         压缩分割文件（LZO）
  -e, --encrypt          用密码加密分割文件
      --cipher NAME      与 -e 一起：sealed（默认：带认证，能发现错误的密码或
                         被改动的分割文件），或 simple、blowfish（较弱；用于
                         旧版合并程序必须能打开的文件集）
      --no-crc           不记录 CRC-32（更快；合并时无法校验）
      --delete-source    分割完成后删除 SOURCE
      --recovery PCT     同时写出 PAR 2.0 恢复文件（BASE.par2、
                         BASE.volNN+MM.par2），大小为文件集的 PCT%（1 到 100）：
                         它们最多能重建这么多丢失或损坏的分割文件；分割时会说明
                         能重建几个丢失的分割文件，一个也不能时发出警告
      --block-size BYTES 与 --recovery 一起：恢复块大小，4 的倍数（默认：选择
                         使一个丢失的分割文件占用尽可能少的恢复块的大小，并在
                         能够重建一个丢失的分割文件时更大，最大 1 GiB）
      --checksum-file    同时在分割文件旁写出 BASE.sha256（sha256sum 的格式）：
                         每个分割文件一行（不含 .par2 文件），来源文件一行；
                         verify 会检查它；没有本程序时 sha256sum -c 也能检查
                         （见 README）

自解压文件（split）:
      --sfx              将第一个分割文件做成 BASE.exe，一个能自行还原文件的
                         Windows 程序（其余分割文件为 BASE.001……；分割文件最大
                         4000M）
      --sfx-comment-title TEXT, --sfx-comment FILE
                         先显示的说明（FILE：其文字）
      --sfx-license-title TEXT, --sfx-license FILE
                         用户必须接受的协议（FILE：其文字）
      --sfx-silent       合并时不显示消息和进度窗口
      --sfx-path PATH    还原文件的完整路径（默认：其名称，在当前文件夹中）
      --sfx-overwrite    替换同名的现有文件
      --sfx-run COMMAND  之后运行 COMMAND；%1 代表还原的文件
      --sfx-icon FILE    程序的图标，取自一个 .ico 文件

合并选项:
  -d, --dir DIR          还原文件的文件夹（默认：第一个分割文件的文件夹；不存在
                         时创建）；文件使用记录的名称
  -f, --force            替换同名的现有文件
      --delete-pieces    校验通过的合并之后删除分割文件
  -o, --output -         把文件写到标准输出（消息写到标准错误）；结束时校验其
                         CRC-32，不符时以状态 1 退出；文件集旁边有恢复文件时
                         先检查每个分割文件
      --stdout           与 -o - 相同
      --restart          即使上次中断的合并留下了可继续的文件，也从头开始合并
中断的合并（Ctrl-C、崩溃、断电）保留 FILE.incomplete 和一份记录，说明已有多少
字节写到磁盘上；再次运行同一个合并时，先用该记录核对文件集、密码和保留的字节，
说明后从中断处继续；不符时说明原因并从头开始。
合并时若发现分割文件丢失（且未插入）或文件未通过 CRC-32 校验，而第一个分割文件
旁边的恢复文件能够修复，则修复文件集，说明重建了哪些分割文件，并再次合并。

校验和修复选项:
      --password-file F  没有恢复文件时校验：加密文件集的密码
  -q, --quiet            不显示进度行；只报告问题
      --par2 FILE        （合并也可用）要使用的恢复文件，无论其名称；默认为
                         Kelvaros 自己的（BASE.par2 ……），没有时为文件集旁边
                         保护其分割文件的任何 *.par2

分割和合并:
      --buffer KB        缓存大小（KB），至少 400（默认 500）；分割文件必须大于
                         缓存
      --rate MBPS        调节长时间运行的磁盘传输速率，2 到 199（默认 25）
      --threads N        同时加密、压缩和计算校验和的线程数，1 到 64（默认：
                         处理器核心数）
      --password-file F  密码为 F 的第一行
  -q, --quiet            不显示进度行和成功消息
  -h, --help             本帮助

信息选项:
      --json             以一个 JSON 对象输出描述

名称（所有命令）:
      --name-codepage CP 文件集记录其名称和自解压文字所用的代码页，与 Windows
                         程序读取它们的方式相同：936（GBK，默认）、950、932、
                         949、874、1250 到 1258，或 65001 按原样（UTF-8）记录。
                         CP 无法表示的名称，分割时拒绝；记录的名称是有效的
                         UTF-8 时按 UTF-8 读取。在 Windows 上只接受系统的代码页

加密文件集的密码依次取自 --password-file、环境变量 KELVAROS_PASSWORD，否则在
终端上不回显地询问（分割时询问两次）。密码从不作为参数给出。

消息以“标题: 文字”写到标准错误。问题（可用空间不足：插入另一张磁盘；分割文件
丢失）在终端上询问，没有终端时回答“否”。Ctrl-C 停止运行；再按一次 Ctrl-C 立即
结束程序。

退出状态：0 完成；1 失败（出错，例如无法创建文件夹，或还原的文件与其 CRC-32
不符，如密码错误之后，或无法打开来源文件）；2 用法错误或输入被拒绝（没有 -f
时已存在的文件或文件集）；3 在问题处放弃、已停止，或没有给出密码。verify：
0 每个分割文件完好，1 有损坏，2 输入被拒绝。repair：0 已修复（或无需修复），
1 恢复数据不足或失败（没有更改任何内容），2 输入被拒绝。
)";

}  // namespace kelvaros::cli
