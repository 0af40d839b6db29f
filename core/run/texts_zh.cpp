// The fixed texts in Chinese: the window program's and the command line's
// language on a Chinese system (the command line's: under a zh locale), and
// the joiner program's.
#include "core/run/texts.h"

namespace kelvaros::texts {

const Table& ChineseTable() {
  static const Table table = [] {
    Table t;
    // Captions.
    t.kCaptionError = "错误";
    t.kCaptionWarning = "警告";
    t.kCaptionFailed = "失败";
    t.kCaptionSuccess = "成功";

    // Split request checks.
    t.kBadSizeValue = "对于“文件大小”输入的数值错误！";
    t.kBadCountValue = "对于“文件数量”输入的数值错误！";
    t.kBadPassword = "密码错误！";
    t.kPasswordTooLong = "密码太长！";
    t.kFieldsMissing = "一个或多个字段丢失！";
    t.kSfxTooLargeBySize =
        "您不能创建一个大于 4000 MB 的自解压文件！\n"
        "请将您的文件大小减小到 4000 MB 以下或不选定创建自解压文件。";
    t.kSfxTooLargeByCount =
        "您不能创建一个大于 4000 MB 的自解压文件！\n"
        "请增加您的文件数量或不选定创建自解压文件。";
    t.kBufferLargerThanPiece = "您不能将“缓存大小”设置为大于组块大小！";
    // Paths are held in 260-byte buffers by every reader of a set.
    t.kPathTooLong = "路径太长！路径不能超过 259 个字节。";

    // Options checks.
    t.kBadBufferSize = "对于“缓存大小”输入的数值设置错误！";
    t.kBufferTooSmall = "“缓存大小”不能低于 400 KB！";
    t.kBadTransferRate = "对于“磁盘传输速率”输入的数值设置错误！";

    // Split engine.
    t.kInitialising = "正在初始化...";
    t.kSourceNotOpened = "无法打开/找到来源文件！放弃：（";
    // A name or self-joining text that the code page of the set's record
    // (that of the Windows programs) has no characters for.
    t.kNameNotRecorded = "文件名或自解压文字含有 Windows 代码页无法表示的字符！放弃：（";
    t.kEmptySource = "来源文件是空的（0 字节），无需分割！";
    t.kEmptyStream = "标准输入没有给出任何字节，无需分割！";
    t.kStandardOutputUnverified = "已经写到标准输出的字节与文件集不符：请勿使用。";
    t.kStreamNotSealed =
        "密封的文件集从第一个字节起就绑定其大小，而标准输入到结束时才知道大小：请分割文件，或选择其他加密方式（--cipher blowfish）。";
    t.kTargetNotCreated = "无法创建目标文件！放弃：（";
    // A split over a set of the same name whose recovery files cannot be
    // removed (they would rebuild the new pieces into the old ones).
    t.kStaleRecoveryKept = "无法删除同名文件集的旧恢复文件 %s！放弃：（";
    t.kAbandoned = "已放弃";
    t.kSplitDone = "分割完成。";
    t.kNoSpace = "在您的目标文件夹磁盘空间不足，请插入一张有足够空间的磁盘！";
    // Write and read failures, which would otherwise pass for success.
    t.kWriteFailed = "写入目标文件失败（磁盘已满或介质已被移除）！放弃：（";
    t.kSourceReadFailed = "读取来源文件失败，或来源文件在分割时被修改！放弃：（";
    t.kPieceIsSource = "分割文件会覆盖来源文件！请选择其他目标文件夹或基准名称。";
    t.kOutOfMemory = "内存不足，无法分配缓存！放弃：（";
    t.kNoJoinerProgram = "此版本不含自解压程序，无法创建自解压文件！";

    // Join engine.
    t.kSourceNotFound = "没有找到来源文件！放弃：（";
    t.kBadInputFile = "输入文件错误！";
    t.kOutputNotCreated = "无法找到文件！放弃：（";
    t.kMissingPiece = "文件: %s 无法找到，请输入有此文件的磁盘";
    t.kPieceNotOpened = "无法打开分割文件: %s 放弃：（";
    t.kOutputIsPiece = "输出文件会覆盖一个分割文件！请选择其他目标文件夹。";
    t.kVerifying = "正在验证...";
    t.kJoinFailedEncrypted =
        "合并文件失败，一个或多个分割文件已损坏，或您输入了一个错误的密码。\n"
        "要合并的文件与来源文件不相同！";
    t.kJoinFailed =
        "合并文件失败，一个或多个分割文件已损坏。\n要合并的文件与来源文件不相同！";
    t.kJoined = "文件已合并";
    // After kJoined, one line for each file that an earlier failed join of
    // the same set had kept and that this join removed.
    t.kLeftoverRemoved = "已删除之前合并失败留下的文件: %s";
    // A join that goes on from where an earlier, stopped one left its
    // output: the bytes kept, and the piece the reading goes on in.
    t.kJoinResumed = "已继续上次中断的合并: 保留已合并的 %s 字节，从分割文件: %s 接着读取";
    // The record of a stopped join was not trusted: %s is one of the
    // five reasons below.
    t.kJoinRestarted = "没有继续上次中断的合并，已从头开始合并: %s";
    t.kResumeRecordDamaged = "合并进度记录已损坏";
    t.kResumeOtherSet = "合并进度记录属于另一个分割文件组";
    t.kResumePieceChanged = "已读取的分割文件已被改动";
    t.kResumeOtherPassword = "密码与上次合并时的不同";
    t.kResumeOutputChanged = "未完成的合并文件已被截短或改动";
    t.kPieceReadFailed = "读取分割文件失败: %s 放弃：（";
    t.kSealedPieceDamaged =
        "分割文件: %s 已损坏或被改动，其中的加密数据无法打开。合并已在此停止，合并的文件没有放到位。";
    t.kSealNewer = "此文件集由较新版本的程序加密，这里无法读取。";
    t.kOutputExists = "文件: %s 已存在，没有替换它！合并的文件保存为: %s";
    t.kPiecesKeptUnverified =
        "此文件集已加密但没有校验和，无法确认密码是否正确，因此没有删除分割文件。";
    t.kOutputIsLink = "文件: %s 是一个链接，不会写入它！放弃：（";
    // Plain volumes that another tool made, and the checksum file beside
    // them (.sfv, .md5, .sha1, .sha256, .sha512).
    t.kVolumesKeptUnverified =
        "这些分卷由其他工具分割，旁边没有列出全部分卷或合并文件的校验和文件，无法确认合并的文件是否正确，因此没有删除分卷。";
    t.kVolumeDamaged = "分卷: %s 已损坏，与校验和文件 %s 不符！要合并的文件与来源文件不相同！";
    t.kJoinedFileMismatch = "合并的文件与校验和文件 %s 不符！要合并的文件与来源文件不相同！";
    t.kVolumesMatchList = "已按校验和文件 %s 检查，文件完好";

    // Status line.
    t.kDone = "完成";
    t.kStopped = "已停止！";
    t.kElapsedFormat = "已用: %02d:%02d:%02d";
    t.kRemainingFormat = "%s\t\t剩余: %02d:%02d:%02d\t\t%dMB/%dMB";

    // Set information view.
    t.kNoSetInformation = "无法检索文件信息！";
    t.kSummaryNames = "基准文件名:\t\t%s\n输出文件名:\t%s\n";
    t.kSummarySize = "%s大小总计:\t\t%d MBs\n";
    // The same line with the number as a text, for a size of any magnitude.
    t.kSummarySizeFull = "%s大小总计:\t\t%s MBs\n";
    t.kSummaryEncrypted = "%s是否加密: \t\t%s\n";
    t.kSummaryCompressed = "%s是否压缩: \t\t%s\n";
    t.kSummaryCipher = "加密方式:\t\t%s\n";
    // Recovery files beside the set: recovery blocks, data blocks, block size.
    t.kSummaryRecovery = "恢复文件:\t\t%llu 个恢复块（%llu 个数据块，每块 %llu 字节）\n";
    // The window's information box: one line that fits it at 144 DPI.
    t.kSummaryRecoveryBrief = "恢复文件:\t\t%llu 个恢复块，%llu 个数据块\n";
    t.kSummaryRecoveryUnusable = "恢复文件:\t\t无法使用\n";
    // A note of the command line's repair and verify (their notes are in
    // English): a name the recovery files describe that is no piece of the set.
    t.kRecoveryNotAPiece =
        "the recovery files also describe '%s', which is not a piece of this set: it is checked "
        "but never written";
    // Another tool's volumes: the joined file's name, the volumes (how many,
    // each with its size in bytes or missing), the checksum file beside them.
    t.kSummaryVolumes = "输出文件名:\t%s\n分卷:\t\t%s 个（由其他工具分割，%s 个存在）\n";
    t.kSummaryVolume = "  %s\t%s 字节\n";
    t.kSummaryVolumeMissing = "  %s\t缺少\n";
    t.kSummaryChecksumList = "校验和文件:\t%s（%s，%s 行）\n";
    t.kSummaryNoChecksumList = "校验和文件:\t无\n";
    // verify of another tool's volumes: a line per volume the checksum
    // file lists, then what was checked.
    t.kVolumeListedDamaged = "%s: 已损坏（其 %s 与 %s 不符）\n";
    t.kVolumesChecked = "已按 %s 检查: %s 个分卷已读完，文件完好";
    t.kVolumesNotAllIntact = "已按 %s 检查: %s 个分卷中有文件已损坏";
    t.kVolumesReadUnchecked = "%s 个分卷已读完；旁边没有校验和文件，无法检查其内容";
    t.kYes = "是";
    t.kNo = "否";
    return t;
  }();
  return table;
}

Table current_texts = ChineseTable();

}  // namespace kelvaros::texts
