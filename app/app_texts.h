// Texts that only the window program shows (UTF-8): button captions,
// tooltips, dialog titles. The texts the engines share are in core/texts.h.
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
inline constexpr char kVersionFormat[] = "Kelvaros 版本 %s";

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

// Join page tooltips.
inline constexpr char kTipJoinSource[] = "请输入来源文件名称 (要合并文件的第一个文件)";
inline constexpr char kTipJoinFolder[] = "请输入目标文件夹 (要保存合并文件的路径)";

}  // namespace kelvaros::app_texts
