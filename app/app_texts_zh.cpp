// The window program's texts in Chinese: its language on a Chinese system,
// and in the tests. An access key is written "(&K)" after the text.
#include "app/app_texts.h"

namespace kelvaros::app_texts {

const Table& ChineseTable() {
  static const Table table = [] {
    Table t;
    // The main window.
    t.kExitButton = "退出(&X)";
    t.kAboutButton = "关于(&A)";
    t.kHelpButton = "帮助(&H)";
    t.kReady = "就绪";
    // The system menu's item.
    t.kAboutItem = "关于 Kelvaros(&A)...";

    // The Split page. Its Run button reads kSplitCaption while idle and
    // kStopCaption while a run goes on.
    t.kSplitPageTitle = "分割";
    t.kSplitCaption = "分割(&S)";
    t.kStopCaption = "停止(&T)";
    t.kSourceLabel = "来源文件:";
    t.kFolderLabel = "目标文件夹:";
    t.kBaseLabel = "目标基准名称:";
    t.kBrowseButton = "浏览(&B)";
    t.kChooseButton = "选择(&C)";
    t.kKeepExtension = "保留原文件扩展名(&E)";
    t.kBySize = "按大小(&Z)";
    t.kByCount = "按文件数量(&N)";
    // The value field's label: by size, by count.
    t.kSizeLabel = "文件大小:";
    t.kCountLabel = "文件数量:";
    t.kKbUnit = "KB(&K)";
    t.kMbUnit = "MB(&M)";
    t.kPresetsLabel = "可移动介质快速选择:";
    // The preset list's one entry with a word in it (the others are sizes
    // and names).
    t.kFloppyPreset = "1.44 MB 软盘";
    t.kSfxBox = "创建一个自解压文件吗？(&F)";
    t.kSfxOptionsButton = "SFX 选项(&O)";
    t.kEncryptBox = "加密？(&Y)";
    t.kPasswordLabel = "加密密码:";
    t.kCompressBox = "压缩 (较慢 - 但是生成的文件较小)(&P)";
    t.kRecoveryBox = "恢复文件(&R)";
    t.kSourceGroup = "来源与目标文件";
    t.kSplitTypeGroup = "分割类型";
    t.kSplitOptionsGroup = "分割选项";
    t.kOkButton = "确定";
    t.kCancelButton = "取消";
    // The size note beside the self-joining box: the joiner program's KB.
    t.kSfxSizeNote = "(文件大小将增加 %d KB)";

    // The Join page.
    t.kJoinPageTitle = "合并";
    t.kJoinCaption = "合并(&J)";
    t.kJoinGroup = "合并文件";
    t.kShowInfoButton = "查看文件信息(&I)";
    t.kInfoGroup = "文件信息";

    // The Options page.
    t.kOptionsPageTitle = "选项";
    t.kDeleteSource = "在分割完成后删除原文件(&D)";
    t.kDeletePieces = "在合并完成后删除所有分割文件(&P)";
    t.kExplorerMenuBox = "在资源管理器的右键菜单中加入分割与合并(&M)";
    t.kNoCrc = "禁用 CRC 文件校验 (加快分割与合并处理的速度)(&C)";
    t.kBufferLabel = "缓存大小 (KB):";
    t.kRateLabel = "平均磁盘传输速率:";
    t.kRateUnit = "MB/秒";
    t.kPriorityLabel = "进程优先级:";
    t.kSealedCipher = "使用认证加密 (推荐 - 能发现错误的密码或被改动的文件)(&U)";
    t.kBlowfishCipher = "使用 Blowfish 加密 (旧版兼容 - 供旧版合并程序打开)(&B)";
    t.kSimpleCipher = "使用一种简单的加密 (旧版兼容 - 供旧版合并程序打开)(&L)";
    t.kGeneralGroup = "常规选项";
    t.kOptimiseGroup = "优化选项";
    t.kCipherGroup = "加密选项";
    t.kOptimiseNote = "注意: 如果您不知道它们表示什么意思，请不要更改这些数值。";

    // The password prompt and the about box.
    t.kPasswordTitle = "输入加密的密码";
    t.kAboutTitle = "关于 Kelvaros";
    t.kAboutMaker = "Kelvaros 开发组\n文件分割与合并工具，免费使用。";
    t.kVersionFormat = "Kelvaros 版本 %s";

    // Messages.
    t.kChooseFolderTitle = "请选择一个目录";
    t.kAllFilesFilter = "所有文件";
    // A destination folder that cannot be made: followed by the folder, and
    // the system's reason on a line of its own.
    t.kFolderNotMade = "无法创建目标文件夹: ";
    // The help page beside the program; followed by its path.
    t.kHelpMissing = "找不到帮助文件: ";
    t.kHelpNotOpened = "无法打开帮助文件: ";
    // Several files dropped on the window at once; followed by the path taken.
    t.kFirstDroppedOnly = "一次只能拖放一个文件！只使用第一个文件: ";

    // Explorer's context menu (the Options page's box).
    t.kSplitVerbText = "用 Kelvaros 分割";
    t.kJoinVerbText = "用 Kelvaros 合并";
    t.kExplorerMenuNotAdded = "无法在资源管理器的右键菜单中加入分割与合并！";
    t.kExplorerMenuNotRemoved = "无法从资源管理器的右键菜单中删除分割与合并！";

    // Recovery files (PAR 2.0) on the Split and Join pages.
    t.kBadRecoveryPercent = "对于“恢复文件”输入的百分比错误！请输入 1 到 100 之间的数值。";
    t.kMakingRecovery = "正在创建恢复文件...";
    // The split's "分割完成。" followed by: the index file, the volume
    // files, recovery blocks, data blocks.
    t.kRecoveryMade = "\n已创建恢复文件 %s 和 %d 个卷文件（%llu 个恢复块，%llu 个数据块）。";
    // The split's "分割完成。" followed by why no recovery files were made.
    t.kRecoveryNotMade = "\n但是没有创建恢复文件: %s";
    t.kRecoveryNoPieces = "无法读回分割文件！";
    // After either of those when the source was to be deleted: it goes only
    // once the recovery files are made and on the disk with the pieces.
    t.kSourceKept = "\n源文件已保留: 无法将分割文件和恢复文件写入磁盘！";
    t.kSourceKeptNoRecovery = "\n源文件已保留。";
    t.kRecoveryTooManyBlocks = "文件集的数据块超过 32768 个！";
    t.kRecoveryReadFailed = "无法读取文件: %s";
    t.kRecoveryWriteFailed = "无法写入文件: %s";
    t.kRecoveryNoMemory = "内存不足！";
    t.kRecoveryStopped = "已停止！";
    t.kRecoveryFailed = "恢复文件出错！";
    t.kRecoveryNoSpace = "磁盘空间不足，无法写入恢复文件: %s";
    t.kRecoveryTooManyMissing = "丢失或损坏的数据块超过 %llu 个，无法一次重建！";
    // The join, when recovery files lie beside the first piece.
    t.kRecoveryChecking = "正在使用恢复文件验证分割文件...";
    t.kRecoveryRepairing = "正在使用恢复文件重建分割文件...";
    // "文件已合并" followed by the rebuilt pieces, a line each.
    t.kRebuiltPieces = "\n已使用恢复文件重建以下分割文件:";
    t.kMorePieces = "\n……共 %llu 个分割文件";
    t.kRecoveryUnusable = "分割文件旁的恢复文件无法使用！没有修复任何文件。";
    t.kRecoveryIntact = "恢复文件显示所有分割文件都完好无损。";
    t.kRecoveryNotEnough =
        "恢复文件不足，无法重建丢失或损坏的分割文件: 还需要 %llu 个恢复块。没有更改任何文件。";
    t.kRecoveryForeign =
        "恢复文件与这些分割文件不相符（可能属于另一个同名的文件集）。没有更改任何文件。";
    t.kRepairFailed = "无法使用恢复文件重建分割文件: %s 没有更改任何文件。";

    // Split page tooltips.
    t.kTipSplitSource = "请输入来源文件名称 (要分割的文件)";
    t.kTipSplitFolder = "请输入目标文件夹 (要保存分割文件的路径)";
    t.kTipSplitBase = "请输入分割目标的“基准”文件名";
    t.kTipSplitValue = "请输入每个分割文件的大小 (单位 KB)";
    t.kTipBySize = "如果您想要按文件大小来分割，请选取它";
    t.kTipByCount = "如果您想要按文件数量来分割，请选取它";
    t.kTipSfx = "如果您想要生成一个自解压文件，请选取它 (可以不需要此软件就能合并分割文件)";
    t.kTipEncrypt = "如果您想要加密分割文件，请选取它";
    t.kTipPassword = "请输入加密的密码";
    t.kTipSplitButton = "单击在“来源文件”中分割文件";
    t.kTipCompress = "如果您想要在分割后压缩文件，请选取它";
    t.kTipRecovery = "如果您想要创建恢复文件 (PAR 2.0，可以重建丢失或损坏的分割文件)，请选取它";
    t.kTipRecoveryPercent = "请输入恢复文件的大小，占文件集大小的百分比 (1 - 100)";

    // Join page tooltips.
    t.kTipJoinSource = "请输入来源文件名称 (要合并文件的第一个文件)";
    t.kTipJoinFolder = "请输入目标文件夹 (要保存合并文件的路径)";
    return t;
  }();
  return table;
}

// The texts shown before the program chooses: Chinese.
Table current_texts = ChineseTable();

}  // namespace kelvaros::app_texts
