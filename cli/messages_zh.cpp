// The command line's texts in Chinese: its language under a zh locale, in
// the words of the core's Chinese texts (core/run/texts_zh.cpp). Options,
// file names and the program's name stay as they are typed.
#include "cli/messages.h"

namespace kelvaros::cli {

const MessageTable& ChineseMessages() {
  static const MessageTable table = [] {
    MessageTable t;
    // Prompts.
    t.kPasswordPrompt = "密码: ";
    t.kPasswordAgainPrompt = "再次输入密码: ";
    t.kAnswerYesNo = " [y/N] ";

    // Parsing the command line: a word, an option ("--name", "-x"), a command.
    t.kNoCommand = "没有给出命令";
    t.kUnknownCommand = "未知的命令 '%s'";
    t.kNotAnOption = "'%s' 不是 %s 的选项";
    t.kNeedsValue = "%s 需要一个值";
    t.kTakesNoValue = "%s 不接受值";
    t.kNeedsFile = "%s 需要一个文件";
    t.kTakesOneFile = "%s 只接受一个文件，而不是 %s 个";
    t.kOneCutOnly = "-s、-c 和 -p 只能使用其中一个";
    t.kNameIsPath = "-n 接受基准名称，而不是路径: '%s'（请用 -d 给出文件夹）";
    t.kBadPieceSize = "-s 接受大于 0 的组块大小: %s；而不是 '%s'";
    t.kPieceSizeWords =
        "一个数字，可带小数，可带单位 B、K、KB、KiB、M、MB、MiB、G、GB 或 GiB"
        "（不分大小写；无单位: K；K = 1024 字节，M = 1024 K，G = 1024 M）";
    t.kBadCount = "--count 接受 1 到 2147483647 的文件数量，而不是 '%s'";
    t.kUnknownPreset = "未知的预设 '%s'（%s）";
    t.kUnknownCipher = "未知的加密方式 '%s'（sealed、simple、blowfish）";
    t.kBadThreads = "--threads 接受 1 到 64 的数字，而不是 '%s'";
    t.kBadNameCodepage =
        "--name-codepage 接受代码页编号（936、950、932、949、874、1250 到 1258，或表示 UTF-8 的 "
        "65001），而不是 '%s'";
    t.kCipherNeedsEncrypt = "--cipher 需要 -e";
    t.kPasswordFileNeedsEncrypt = "--password-file 需要 -e";
    t.kSfxOptionsNeedSfx = "--sfx-... 选项需要 --sfx";
    t.kBlockSizeNeedsRecovery = "--block-size 需要 --recovery";
    t.kOutputOnlyStdout = "-o 只接受 '-'（标准输出），而不是 '%s'；合并文件的文件夹用 -d 给出";
    t.kStdoutNoFileOptions = "join -o - 不写文件：-d、-f 和 --delete-pieces 不能与它同用";
    t.kVerifyingFirst = "合并的文件写到标准输出：先用恢复文件检查每个分割文件";
    t.kStreamNeedsName = "split -（标准输入）需要 -n BASE：分割文件和合并后文件的名称";
    t.kStreamNoCount = "split - 无法把标准输入分成指定数目的分割文件（其长度到结束时才知道）：请用 -s 或 -p 指定分割文件大小";
    t.kStreamNoDelete = "split - 没有可删除的来源文件：--delete-source 只用于文件";
    t.kHelpHint = "运行 'kelvaros --help' 查看选项。\n";

    // Passwords and the self-joining options.
    t.kPasswordFileUnreadable = "无法读取密码文件 '%s'";
    t.kNoPasswordSource =
        "没有密码: 请给出 --password-file、设置 KELVAROS_PASSWORD，或在终端上运行";
    t.kPasswordsDiffer = "两次输入的密码不一致";
    t.kCommentFileUnreadable = "无法读取注释文件 '%s'";
    t.kLicenseFileUnreadable = "无法读取许可协议文件 '%s'";
    t.kSfxPathTooLong = "--sfx-path: 路径超过 260 个字节";
    t.kSfxIconTooLong = "--sfx-icon: 路径超过 260 个字节";

    // Texts the set cannot record: what, then the message (what, code page).
    t.kUnrecordableBaseName = "基准名称 '%s'";
    t.kUnrecordablePath = "路径 '%s'（--sfx-path）";
    t.kUnrecordableName = "文件名 '%s'";
    t.kUnrecordableLicenseTitle = "许可协议标题（--sfx-license-title）";
    t.kUnrecordableLicense = "许可协议文字（--sfx-license）";
    t.kUnrecordableCommentTitle = "注释标题（--sfx-comment-title）";
    t.kUnrecordableComment = "注释文字（--sfx-comment）";
    t.kUnrecordableCommand = "命令（--sfx-run）";
    t.kNotRecordable =
        "%s 无法记录在文件集中: Windows 程序读取它所用的代码页 %s 没有相应的字符"
        "（或它不是 UTF-8 文字）；没有写入任何文件（--name-codepage 可选择其他代码页）";

    // Destination checks; the names are quoted.
    t.kFolderNotMade = "无法创建文件夹 %s: %s";
    t.kFolderIsFile = "%s 是一个文件，不是文件夹；-d 给出要写入的文件夹";
    t.kSourceIsFolder = "来源 %s 是一个文件夹，不是文件";
    t.kSourceNotOpened = "无法打开来源 %s: %s";
    t.kSetExists = "%s 已存在（同名的文件集）；给出 -f 以替换它";
    t.kLeftPieceNotRemoved = "无法删除 %s，它是此次分割所替换的文件集的分割文件";
    t.kLeftPieceRemoved = "已删除此次分割所替换的文件集留下的 1 个分割文件";
    t.kLeftPiecesRemoved = "已删除此次分割所替换的文件集留下的 %s 个分割文件";
    t.kUnfitName = "警告: 文件名 %s 含有 Windows 文件名不能含有的字符（%s）；";
    t.kUnfitNameNotWritten = "合并时无法以任何名称写入它";
    t.kUnfitNameWrittenAs = "合并时将其写为 %s";
    t.kRecordedNameWrittenAs = "文件集记录的名称 %s 写为 %s";
    t.kOutputIsFolder = "%s 是一个文件夹；无法在那里写入合并的文件（请用 -d 给出其他文件夹）";
    t.kOutputIsPiece = "%s 是文件集自身的一个分割文件；请合并到其他文件夹（-d）";
    t.kOutputExists = "%s 已存在；给出 -f 以替换它";

    // The split's checks.
    t.kPiecesOfBytes = "%s 字节的分割文件（此来源文件分为 %s 个）";
    t.kPiecesOfSize = "%s 的分割文件";
    t.kPiecesBelowBuffer = "%s不大于缓存（--buffer %s）: 它接受的最小组块大小为 %s";
    t.kCutFewer = "；请分割为更少的文件";
    t.kSmallerBuffer = "；或给出更小的 --buffer（至少 400）";
    t.kBadRecoveryPercent = "--recovery 接受 1 到 100 的百分比";
    t.kBadBlockSize = "--block-size 接受字节数，须为 4 的倍数";
    t.kBlockSizeTooLarge = "--block-size 大于此次分割最大的分割文件（最多 %s 字节）";
    t.kSourceKeptNoRecovery = "'%s' 已保留: 没有创建恢复文件";
    t.kSourceKeptNotSynced = "'%s' 已保留: 分割文件和恢复文件无法写入磁盘";

    // Counts.
    t.kBlockOne = "%s 个数据块";
    t.kBlockMany = "%s 个数据块";
    t.kRecoveryBlockOne = "%s 个恢复块";
    t.kRecoveryBlockMany = "%s 个恢复块";
    t.kMoreRecoveryBlockOne = "还需 %s 个恢复块";
    t.kMoreRecoveryBlockMany = "还需 %s 个恢复块";
    t.kVolumeFileOne = "%s 个卷文件";
    t.kVolumeFileMany = "%s 个卷文件";
    t.kPieceOne = "%s 个分割文件";
    t.kPieceMany = "%s 个分割文件";

    // Recovery files: the progress line's statuses, and how a step ended.
    t.kMakingRecovery = "正在创建恢复文件...";
    t.kRepairing = "正在修复...";
    t.kStatusDone = "完成";
    t.kCannotRead = "无法读取 '%s'";
    t.kCannotWrite = "无法写入 '%s'";
    t.kStatusStopped = "已停止";
    t.kStatusRefused = "此文件集不能有这种恢复文件";
    t.kStatusNoMemory = "内存不足";
    t.kStatusNotEnough = "恢复数据不足";
    t.kStatusUnsolvable = "现有的恢复块无法重建缺少的数据块";
    t.kStatusCheckFailed = "重建的 '%s' 与其校验和不符；没有保留它";
    t.kStatusTooManyMissing = "缺少超过 %s 个数据块；一次修复最多重建这么多";
    t.kStatusNoSpace = "'%s' 中的可用空间不足";
    t.kStatusFailed = "失败";

    // Recovery files: making them.
    t.kNoRecoveryUnreadable = "没有恢复文件: 无法读回分割文件";
    t.kNoRecoveryTooManyBlocks = "没有恢复文件: 文件集会超过 32768 个数据块；请给出更大的 --block-size";
    t.kNoRecoveryBlockNotMultiple = "没有恢复文件: 块大小须为 4 的倍数";
    t.kNoRecoveryBlockTooLarge = "没有恢复文件: 块大小大于最大的分割文件";
    t.kNoRecoveryNoSpace = "没有恢复文件: %s（它们需要 %s 字节）";
    t.kNoRecoveryBecause = "没有恢复文件: %s";
    // The first file, the volume files, the recovery blocks, the blocks, bytes.
    t.kRecoveryMade = "恢复文件 %s 和 %s: %s，对应 %s，每块 %s 字节";
    // The blocks a piece costs, the recovery blocks, then kOrLargerBlockSize
    // or nothing.
    t.kRecoveryRebuildsNone =
        "警告: 恢复文件无法重建丢失的分割文件: 一个分割文件最多需要 %s，而它们只有 %s；"
        "请给出更大的 --recovery%s";
    t.kOrLargerBlockSize = " 或更大的 --block-size";
    t.kRecoveryRebuildsOne = "它们可以重建任意一个丢失的分割文件";
    t.kRecoveryRebuildsMany = "它们可以重建任意 %s 个丢失的分割文件";

    // Recovery files: verify and repair.
    t.kNoRecoveryFiles = "没有恢复文件";
    t.kNoRecoveryFilesBeside = "'%s' 旁边没有恢复文件（%s.par2）";
    t.kRecoveryUnusable = "恢复文件无法使用";
    t.kPieceIntact = "%s: 完好\n";
    t.kPieceMissing = "%s: 缺少\n";
    // The piece, its intact blocks, its blocks.
    t.kPieceDamaged = "%s: 已损坏（完好 %s，共 %s）\n";
    // The pieces, the blocks; then kCanRebuild, kCannotRebuild or a status.
    t.kMissingOrDamaged = "%s缺少或已损坏（%s）；";
    t.kCanRebuild = "恢复文件可以重建它们（现有 %s）";
    t.kCannotRebuild = "恢复文件无法重建它们: %s";
    t.kAllIntact = "全部 %s完好（现有 %s）";
    // Why the recovery files take no part (kNoRecoveryFiles, kRecoveryUnusable).
    t.kDecodesIntact = "%s；文件集解码后与其 CRC-32 相符: 完好";
    t.kDecodesUnchecked = "%s；文件集解码无误，但没有记录 CRC-32";
    t.kCrcMismatch = "文件集与其 CRC-32 不符（分割文件已损坏，或密码错误）";
    t.kPieceCutShort = "'%s' 已损坏: 它被截短了";
    t.kPieceBadRecord = "'%s' 已损坏: 它含有无法解码的压缩记录";
    t.kPieceSealBroken = "'%s' 已损坏或被改动: 其中的加密数据无法打开";
    t.kPieceEmpty = "'%s' 是空的";
    t.kPieceAbsent = "'%s' 缺少";
    t.kRebuilt = "已重建 %s";
    t.kForeignRecovery =
        "恢复文件描述的分割文件在这里没有一个是完好的，或者会以其他文件集的尾部重建分割文件；"
        "它们似乎属于其他文件集；没有作任何更改";
    t.kCannotRepairShort = "无法修复: %s；没有作任何更改";
    t.kCannotRepairBecause = "无法修复: %s；没有作任何更改";
    t.kNothingToRepair = "每个分割文件都完好；无需修复";
    t.kRepairingFirst = "有分割文件缺少或被截短；先用第一个分割文件旁边的恢复文件重建，再合并";
    t.kTryingRecovery = "正在尝试第一个分割文件旁边的恢复文件";
    t.kJoiningAgain = "正在重新合并";
    t.kRecoveryFindsIntact = "恢复文件发现每个分割文件都完好";

    // The checksum file (BASE.sha256).
    t.kChecksumFileMade = "已写出 %s（sha256sum 的格式）";
    // Why: kCannotRead or kCannotWrite with the file's name, or kStatusStopped.
    t.kNoChecksumFile = "没有校验和文件: %s";
    t.kSourceKeptNoChecksum = "'%s' 已保留: 没有创建校验和文件";
    // The piece, the checksum file.
    t.kChecksumPieceDamaged = "%s: 已损坏（其 SHA-256 与 %s 不符）\n";
    // The checksum file, the pieces.
    t.kChecksumAllIntact = "已检查 %s: %s完好";
    t.kChecksumNotAllIntact = "已检查 %s: %s缺少或已损坏";
    t.kChecksumFileUnreadable = "%s 无法作为校验和文件读取: 未检查";
    return t;
  }();
  return table;
}

}  // namespace kelvaros::cli
