// The system's fixed texts (UTF-8): messages, captions and status lines, in
// one place so that every front end shows the same words.
#pragma once

namespace kelvaros::texts {

// Captions.
inline constexpr char kCaptionError[] = "错误";
inline constexpr char kCaptionWarning[] = "警告";
inline constexpr char kCaptionFailed[] = "失败";
inline constexpr char kCaptionSuccess[] = "成功";

// Split request checks.
inline constexpr char kBadSizeValue[] = "对于“文件大小”输入的数值错误！";
inline constexpr char kBadCountValue[] = "对于“文件数量”输入的数值错误！";
inline constexpr char kBadPassword[] = "密码错误！";
inline constexpr char kPasswordTooLong[] = "密码太长！";
inline constexpr char kFieldsMissing[] = "一个或多个字段丢失！";
inline constexpr char kSfxTooLargeBySize[] =
    "您不能创建一个大于 4000 MB 的自解压文件！\n"
    "请将您的文件大小减小到 4000 MB 以下或不选定创建自解压文件。";
inline constexpr char kSfxTooLargeByCount[] =
    "您不能创建一个大于 4000 MB 的自解压文件！\n"
    "请增加您的文件数量或不选定创建自解压文件。";
inline constexpr char kBufferLargerThanPiece[] = "您不能将“缓存大小”设置为大于组块大小！";
// Paths are held in 260-byte buffers by every reader of a set.
inline constexpr char kPathTooLong[] = "路径太长！路径不能超过 259 个字节。";

// Options checks.
inline constexpr char kBadBufferSize[] = "对于“缓存大小”输入的数值设置错误！";
inline constexpr char kBufferTooSmall[] = "“缓存大小”不能低于 400 KB！";
inline constexpr char kBadTransferRate[] = "对于“磁盘传输速率”输入的数值设置错误！";

// Split engine.
inline constexpr char kInitialising[] = "正在初始化...";
inline constexpr char kSourceNotOpened[] = "无法打开/找到来源文件！放弃：（";
// A name or self-joining text that the code page of the set's record
// (that of the Windows programs) has no characters for.
inline constexpr char kNameNotRecorded[] = "文件名或自解压文字含有 Windows 代码页无法表示的字符！放弃：（";
inline constexpr char kEmptySource[] = "来源文件是空的（0 字节），无需分割！";
inline constexpr char kTargetNotCreated[] = "无法创建目标文件！放弃：（";
// A split over a set of the same name whose recovery files cannot be
// removed (they would rebuild the new pieces into the old ones).
inline constexpr char kStaleRecoveryKept[] = "无法删除同名文件集的旧恢复文件 %s！放弃：（";
inline constexpr char kAbandoned[] = "已放弃";
inline constexpr char kSplitDone[] = "分割完成。";
inline constexpr char kNoSpace[] = "在您的目标文件夹磁盘空间不足，请插入一张有足够空间的磁盘！";
// Write and read failures, which would otherwise pass for success.
inline constexpr char kWriteFailed[] = "写入目标文件失败（磁盘已满或介质已被移除）！放弃：（";
inline constexpr char kSourceReadFailed[] = "读取来源文件失败，或来源文件在分割时被修改！放弃：（";
inline constexpr char kPieceIsSource[] = "分割文件会覆盖来源文件！请选择其他目标文件夹或基准名称。";
inline constexpr char kOutOfMemory[] = "内存不足，无法分配缓存！放弃：（";
inline constexpr char kNoJoinerProgram[] = "此版本不含自解压程序，无法创建自解压文件！";

// Join engine.
inline constexpr char kSourceNotFound[] = "没有找到来源文件！放弃：（";
inline constexpr char kBadInputFile[] = "输入文件错误！";
inline constexpr char kOutputNotCreated[] = "无法找到文件！放弃：（";
inline constexpr char kMissingPiece[] = "文件: %s 无法找到，请输入有此文件的磁盘";
inline constexpr char kPieceNotOpened[] = "无法打开分割文件: %s 放弃：（";
inline constexpr char kOutputIsPiece[] = "输出文件会覆盖一个分割文件！请选择其他目标文件夹。";
inline constexpr char kVerifying[] = "正在验证...";
inline constexpr char kJoinFailedEncrypted[] =
    "合并文件失败，一个或多个分割文件已损坏，或您输入了一个错误的密码。\n"
    "要合并的文件与来源文件不相同！";
inline constexpr char kJoinFailed[] =
    "合并文件失败，一个或多个分割文件已损坏。\n要合并的文件与来源文件不相同！";
inline constexpr char kJoined[] = "文件已合并";
// Said after kJoined, one line for each file that an earlier failed join of
// the same set had kept and that this join removed.
inline constexpr char kLeftoverRemoved[] = "已删除之前合并失败留下的文件: %s";
inline constexpr char kPieceReadFailed[] = "读取分割文件失败: %s 放弃：（";
inline constexpr char kOutputExists[] = "文件: %s 已存在，没有替换它！合并的文件保存为: %s";
inline constexpr char kPiecesKeptUnverified[] =
    "此文件集已加密但没有校验和，无法确认密码是否正确，因此没有删除分割文件。";
inline constexpr char kOutputIsLink[] = "文件: %s 是一个链接，不会写入它！放弃：（";

// Status line.
inline constexpr char kDone[] = "完成";
inline constexpr char kStopped[] = "已停止！";
inline constexpr char kElapsedFormat[] = "已用: %02d:%02d:%02d";
inline constexpr char kRemainingFormat[] = "%s\t\t剩余: %02d:%02d:%02d\t\t%dMB/%dMB";

// Set information view.
inline constexpr char kNoSetInformation[] = "无法检索文件信息！";
inline constexpr char kSummaryNames[] = "基准文件名:\t\t%s\n输出文件名:\t%s\n";
inline constexpr char kSummarySize[] = "%s大小总计:\t\t%d MBs\n";
// The same line with the number as a text, for a size of any magnitude.
inline constexpr char kSummarySizeFull[] = "%s大小总计:\t\t%s MBs\n";
inline constexpr char kSummaryEncrypted[] = "%s是否加密: \t\t%s\n";
inline constexpr char kSummaryCompressed[] = "%s是否压缩: \t\t%s\n";
// Recovery files beside the set: recovery blocks, data blocks, block size.
inline constexpr char kSummaryRecovery[] = "恢复文件:\t\t%llu 个恢复块（%llu 个数据块，每块 %llu 字节）\n";
inline constexpr char kSummaryRecoveryUnusable[] = "恢复文件:\t\t无法使用\n";
// A note of the command line's repair and verify (their notes are in
// English): a name the recovery files describe that is no piece of the set.
inline constexpr char kRecoveryNotAPiece[] =
    "the recovery files also describe '%s', which is not a piece of this set: it is checked "
    "but never written";
inline constexpr char kYes[] = "是";
inline constexpr char kNo[] = "否";

// The joiner program (English). %s is a file name.
namespace joiner {
inline constexpr char kCaptionError[] = "Error";
inline constexpr char kCaptionWarning[] = "Warning";
inline constexpr char kCaptionSuccess[] = "Success";
inline constexpr char kCaptionFailure[] = "Failure";
inline constexpr char kCaptionAborting[] = "Aborting";
inline constexpr char kBadExecutable[] = "Incorrect self extracting file found! Aborting";
inline constexpr char kNotAgreed[] = "You didn't agree with the License Agreement, Aborting";
inline constexpr char kIncorrectPassword[] = "Incorrect Password!";
inline constexpr char kPasswordTooLong[] = "Password too long!";
inline constexpr char kOutputExists[] = "File: %s already found, can not overwrite";
inline constexpr char kMissingPiece[] = "File: %s not found, please enter disk having this file";
inline constexpr char kAborted[] = "Aborted";
inline constexpr char kPercent[] = "%d%% Complete";
inline constexpr char kVerifying[] = "Merging complete... Verifying";
inline constexpr char kJoined[] = "Files joined";
inline constexpr char kLeftoverRemoved[] = "File: %s left by an earlier failed join was removed";
inline constexpr char kJoinFailedEncrypted[] =
    "Failure joining files, either one or more split files is corrupt, or you entered an "
    "incorrect password\nJoined file is not identical to original file!";
inline constexpr char kJoinFailed[] =
    "Failure joining files, one or more split files is corrupt\nJoined file is not identical "
    "to original file!";
// Failures that would otherwise pass unnoticed.
inline constexpr char kOutputIsSetFile[] =
    "File: %s is one of the files being joined, can not overwrite";
inline constexpr char kOutputNotCreated[] = "File: %s can not be created, Aborting";
inline constexpr char kPieceNotOpened[] = "File: %s can not be opened, Aborting";
inline constexpr char kPieceReadFailed[] = "File: %s could not be read, Aborting";
inline constexpr char kOutputReplaceFailed[] =
    "File: %s could not be put in place, the joined file is kept as %s";
inline constexpr char kWriteFailed[] = "File: %s could not be written completely, Aborting";
inline constexpr char kOutOfMemory[] = "Not enough memory to join the files, Aborting";
}  // namespace joiner

}  // namespace kelvaros::texts
