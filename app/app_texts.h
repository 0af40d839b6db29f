// Texts that only the window program shows (UTF-8): button captions,
// tooltips, dialog titles. The texts the engines share are in core/run/texts.h.
#pragma once

namespace kelvaros::app_texts {

inline constexpr char kSplitCaption[] = "分割";
inline constexpr char kJoinCaption[] = "合并";
inline constexpr char kStopCaption[] = "停止";
inline constexpr char kSizeLabel[] = "文件大小:";
inline constexpr char kCountLabel[] = "文件数量:";
inline constexpr char kSfxSizeNote[] = "(文件大小将增加 %d KB)";
inline constexpr char kChooseFolderTitle[] = "请选择一个目录";
inline constexpr char kAllFilesFilter[] = "所有文件";
// A destination folder that cannot be made: followed by the folder, and the
// system's reason on a line of its own.
inline constexpr char kFolderNotMade[] = "无法创建目标文件夹: ";
inline constexpr char kVersionFormat[] = "Kelvaros 版本 %s";
// The help page beside the program; followed by its path.
inline constexpr char kHelpMissing[] = "找不到帮助文件: ";
inline constexpr char kHelpNotOpened[] = "无法打开帮助文件: ";
// Several files dropped on the window at once; followed by the path taken.
inline constexpr char kFirstDroppedOnly[] = "一次只能拖放一个文件！只使用第一个文件: ";

// Explorer's context menu (the Options page's box).
inline constexpr char kSplitVerbText[] = "用 Kelvaros 分割";
inline constexpr char kJoinVerbText[] = "用 Kelvaros 合并";
inline constexpr char kExplorerMenuNotAdded[] = "无法在资源管理器的右键菜单中加入分割与合并！";
inline constexpr char kExplorerMenuNotRemoved[] = "无法从资源管理器的右键菜单中删除分割与合并！";

// Recovery files (PAR 2.0) on the Split and Join pages.
inline constexpr char kBadRecoveryPercent[] = "对于“恢复文件”输入的百分比错误！请输入 1 到 100 之间的数值。";
inline constexpr char kMakingRecovery[] = "正在创建恢复文件...";
// The split's "分割完成。" followed by: the index file, the volume files,
// recovery blocks, data blocks.
inline constexpr char kRecoveryMade[] = "\n已创建恢复文件 %s 和 %d 个卷文件（%llu 个恢复块，%llu 个数据块）。";
// The split's "分割完成。" followed by why no recovery files were made.
inline constexpr char kRecoveryNotMade[] = "\n但是没有创建恢复文件: %s";
inline constexpr char kRecoveryNoPieces[] = "无法读回分割文件！";
// After either of those when the source was to be deleted: it goes only
// once the recovery files are made and on the disk with the pieces.
inline constexpr char kSourceKept[] = "\n源文件已保留: 无法将分割文件和恢复文件写入磁盘！";
inline constexpr char kSourceKeptNoRecovery[] = "\n源文件已保留。";
inline constexpr char kRecoveryTooManyBlocks[] = "文件集的数据块超过 32768 个！";
inline constexpr char kRecoveryReadFailed[] = "无法读取文件: %s";
inline constexpr char kRecoveryWriteFailed[] = "无法写入文件: %s";
inline constexpr char kRecoveryNoMemory[] = "内存不足！";
inline constexpr char kRecoveryStopped[] = "已停止！";
inline constexpr char kRecoveryFailed[] = "恢复文件出错！";
inline constexpr char kRecoveryNoSpace[] = "磁盘空间不足，无法写入恢复文件: %s";
inline constexpr char kRecoveryTooManyMissing[] = "丢失或损坏的数据块超过 %llu 个，无法一次重建！";
// The join, when recovery files lie beside the first piece.
inline constexpr char kRecoveryChecking[] = "正在使用恢复文件验证分割文件...";
inline constexpr char kRecoveryRepairing[] = "正在使用恢复文件重建分割文件...";
// "文件已合并" followed by the rebuilt pieces, a line each.
inline constexpr char kRebuiltPieces[] = "\n已使用恢复文件重建以下分割文件:";
inline constexpr char kMorePieces[] = "\n……共 %llu 个分割文件";
inline constexpr char kRecoveryUnusable[] = "分割文件旁的恢复文件无法使用！没有修复任何文件。";
inline constexpr char kRecoveryIntact[] = "恢复文件显示所有分割文件都完好无损。";
inline constexpr char kRecoveryNotEnough[] =
    "恢复文件不足，无法重建丢失或损坏的分割文件: 还需要 %llu 个恢复块。没有更改任何文件。";
inline constexpr char kRecoveryForeign[] =
    "恢复文件与这些分割文件不相符（可能属于另一个同名的文件集）。没有更改任何文件。";
inline constexpr char kRepairFailed[] = "无法使用恢复文件重建分割文件: %s 没有更改任何文件。";

// Split page tooltips.
inline constexpr char kTipSplitSource[] = "请输入来源文件名称 (要分割的文件)";
inline constexpr char kTipSplitFolder[] = "请输入目标文件夹 (要保存分割文件的路径)";
inline constexpr char kTipSplitBase[] = "请输入分割目标的“基准”文件名";
inline constexpr char kTipSplitValue[] = "请输入每个分割文件的大小 (单位 KB)";
inline constexpr char kTipBySize[] = "如果您想要按文件大小来分割，请选取它";
inline constexpr char kTipByCount[] = "如果您想要按文件数量来分割，请选取它";
inline constexpr char kTipSfx[] =
    "如果您想要生成一个自解压文件，请选取它 (可以不需要此软件就能合并分割文件)";
inline constexpr char kTipEncrypt[] = "如果您想要加密分割文件，请选取它";
inline constexpr char kTipPassword[] = "请输入加密的密码";
inline constexpr char kTipSplitButton[] = "单击在“来源文件”中分割文件";
inline constexpr char kTipCompress[] = "如果您想要在分割后压缩文件，请选取它";
inline constexpr char kTipRecovery[] =
    "如果您想要创建恢复文件 (PAR 2.0，可以重建丢失或损坏的分割文件)，请选取它";
inline constexpr char kTipRecoveryPercent[] = "请输入恢复文件的大小，占文件集大小的百分比 (1 - 100)";

// Join page tooltips.
inline constexpr char kTipJoinSource[] = "请输入来源文件名称 (要合并文件的第一个文件)";
inline constexpr char kTipJoinFolder[] = "请输入目标文件夹 (要保存合并文件的路径)";

}  // namespace kelvaros::app_texts
