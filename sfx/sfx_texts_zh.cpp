// The self-joining options' texts in Chinese. An access key is written
// "(&K)" after the text.
#include "sfx/sfx_texts.h"

namespace kelvaros::sfx_texts {

const Table& ChineseTable() {
  static const Table table = [] {
    Table t;
    t.kDialogTitle = "SFX 选项";
    t.kOkButton = "确定";
    t.kCancelButton = "取消";
    t.kGeneralTitle = "常规";
    t.kSilentBox = "静默合并？(&S)";
    t.kExtractGroup = "释放选项";
    t.kExtractPathLabel = "保存释放文件的完整路径: (默认留空)";
    t.kOverwriteBox = "覆盖已存在的文件吗？(&O)";
    t.kAutorunGroup = "自动运行选项";
    t.kAutorunBox = "自动运行命令？(&R)";
    t.kCommandLabel = "备注:";
    t.kCommandNote = "使用 %1 附加到已释放的文件。例如: \nnotepad %1";
    t.kLicenseTitle = "许可";
    t.kLicenseBox = "添加一个许可到该文件(&L)";
    t.kLicenseTitleLabel = "许可标题:";
    t.kLicenseTextLabel = "许可文本:";
    t.kIconTitle = "图标";
    t.kIconBox = "更改默认的分割图标吗？(&I)";
    t.kIconFileLabel = "图标文件:";
    t.kBrowseButton = "浏览(&B)";
    t.kIconNote = "请注意，此选项无法在 Windows 95、98 和 ME 中运行。";
    // The icon page's file-open dialog: icon files first, then all files.
    t.kIconFiles = "图标文件 (*.ico)";
    t.kAllFiles = "所有文件 (*.*)";
    t.kCommentTitle = "备注";
    t.kCommentBox = "添加一个备注到该文件(&C)";
    t.kCommentTitleLabel = "备注标题:";
    t.kCommentTextLabel = "备注文本:";
    t.kCommentNote = "注意: 此备注文本将在已选择的许可文本之前显示。";
    return t;
  }();
  return table;
}

Table current_texts = ChineseTable();

}  // namespace kelvaros::sfx_texts
