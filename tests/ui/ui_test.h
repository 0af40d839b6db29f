// The fixture every window test starts from: a scratch folder named after
// the test, one program process, and the steps a person repeats (fill a
// page, read and answer a message box, answer the password prompt).
//
// The expected texts are written out here as the user sees them, not taken
// from the program's sources, so that a wrong text in the program shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/driver.h"

namespace kelvaros::ui {

namespace caption {
inline constexpr char kError[] = "错误";
inline constexpr char kWarning[] = "警告";
inline constexpr char kFailed[] = "失败";
inline constexpr char kSuccess[] = "成功";
// The password prompt's own boxes carry the program file's name.
inline constexpr char kProgram[] = "kelvaros";
}  // namespace caption

namespace says {
// The Run buttons, with their access keys, idle and while a run goes on.
inline constexpr char kSplitButton[] = "分割(&S)";
inline constexpr char kJoinButton[] = "合并(&J)";
inline constexpr char kStopButton[] = "停止(&T)";
inline constexpr char kReady[] = "就绪";
inline constexpr char kDone[] = "完成";
inline constexpr char kStopped[] = "已停止！";
inline constexpr char kVerifying[] = "正在验证...";
inline constexpr char kBadSize[] = "对于“文件大小”输入的数值错误！";
inline constexpr char kBadCount[] = "对于“文件数量”输入的数值错误！";
inline constexpr char kBadPassword[] = "密码错误！";
inline constexpr char kPasswordTooLong[] = "密码太长！";
inline constexpr char kFieldsMissing[] = "一个或多个字段丢失！";
inline constexpr char kSfxTooLargeBySize[] =
    "您不能创建一个大于 4000 MB 的自解压文件！\n"
    "请将您的文件大小减小到 4000 MB 以下或不选定创建自解压文件。";
inline constexpr char kSfxTooLargeByCount[] =
    "您不能创建一个大于 4000 MB 的自解压文件！\n"
    "请增加您的文件数量或不选定创建自解压文件。";
inline constexpr char kBadBuffer[] = "对于“缓存大小”输入的数值设置错误！";
inline constexpr char kBufferTooSmall[] = "“缓存大小”不能低于 400 KB！";
inline constexpr char kBadRate[] = "对于“磁盘传输速率”输入的数值设置错误！";
inline constexpr char kBufferNotBelowPiece[] = "您不能将“缓存大小”设置为大于组块大小！";
inline constexpr char kSourceNotOpened[] = "无法打开/找到来源文件！放弃：（";
inline constexpr char kEmptySource[] = "来源文件是空的（0 字节），无需分割！";
inline constexpr char kNoSpace[] = "在您的目标文件夹磁盘空间不足，请插入一张有足够空间的磁盘！";
inline constexpr char kAbandoned[] = "已放弃";
inline constexpr char kSplitDone[] = "分割完成。";
inline constexpr char kSourceNotFound[] = "没有找到来源文件！放弃：（";
inline constexpr char kBadInputFile[] = "输入文件错误！";
inline constexpr char kOutputNotCreated[] = "无法找到文件！放弃：（";
// Followed by the folder and, on a line of its own, the system's reason.
inline constexpr char kFolderNotMade[] = "无法创建目标文件夹: ";
inline constexpr char kJoined[] = "文件已合并";
inline constexpr char kJoinFailed[] =
    "合并文件失败，一个或多个分割文件已损坏。\n要合并的文件与来源文件不相同！";
inline constexpr char kJoinFailedEncrypted[] =
    "合并文件失败，一个或多个分割文件已损坏，或您输入了一个错误的密码。\n"
    "要合并的文件与来源文件不相同！";
inline constexpr char kNoSetInformation[] = "无法检索文件信息！";
// "文件: %s 无法找到，请输入有此文件的磁盘"
std::string MissingPiece(const std::string& path);
// The set summary of the information view.
std::string Summary(const std::string& base, const std::string& output, int megabytes,
                    bool encrypted, bool compressed);
}  // namespace says

// The interface language of the programs of this run: Chinese, the test
// prefix's (zh_CN.UTF-8), or English in run.sh's English pass
// (KELVAROS_UI_LANGUAGE=en; Wine then runs every program with
// LC_MESSAGES=en_US.UTF-8, the code page staying 936, as on an English
// system that holds Chinese names). The English pass runs a chosen few of
// the tests: those written for either language, and the English ones.
enum class Language { kChinese, kEnglish };
Language RunLanguage();

// What a test looks for, in the language it started the program in.
struct Words {
  const char* ready;
  const char* error;
  const char* success;
  const char* split_button;
  const char* join_button;
  const char* split_done;
  const char* joined;
  const char* prompt_title;
  const char* about_title;
  const char* sfx_title;
  const char* recovery_line;  // the information view's line of a set with recovery files
  const char* folder_not_made;
};
const Words& WordsOf(Language language);

// A password of `count` ASCII letters; CjkPassword: `count` characters 密,
// two bytes each in code page 936.
std::string AsciiPassword(size_t count);
std::string CjkPassword(size_t count);

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& relative) const { return scratch_->Path(relative); }
  const std::string& Dir() const { return scratch_->dir(); }
  // A file of these bytes in the scratch folder; its path.
  std::string Source(const std::string& name, const std::string& bytes) const;

  // Waits for the next message box (not one in `except`), checks its caption
  // and text, presses `answer` and returns what it showed.
  MessageBoxInfo ExpectBox(const std::string& caption, const std::string& text, int answer = IDOK,
                           const std::vector<HWND>& except = {});
  // No message box appears while the program is watched for a moment.
  void ExpectQuiet(DWORD ms = 1000, const std::vector<HWND>& except = {});

  // The Split page's three path fields, the Join page's two.
  void FillSplit(const std::string& source, const std::string& folder, const std::string& base);
  void FillJoin(const std::string& first_piece, const std::string& folder);
  // Encrypt ticked and the password typed.
  void Encrypt(const std::string& password);

  // Waits for the password prompt, types `password` and presses OK. The
  // prompt's handle is returned; it may stay open if the text is refused.
  HWND AnswerPrompt(const std::string& password);

  // Runs a split (waiting for "分割完成。") or a join (waiting for
  // "文件已合并", answering the prompt with `password` for an encrypted set).
  void SplitAndConfirm();
  void JoinAndConfirm(const std::string& password = "");

  // A set made by the command-line program (same engines) from `args` after
  // "split" (quiet); the password, if any, through KELVAROS_PASSWORD.
  void CliSplit(const std::vector<std::string>& args, const std::string& password = "");

  App app;

 private:
  std::unique_ptr<Scratch> scratch_;
};

// A fixture for tests that hold in either language: words() are what the
// programs of this run show.
class EitherLanguageTest : public UiTest {
 protected:
  const Words& words() const { return WordsOf(RunLanguage()); }
};

// A fixture for tests of the English texts: skipped in a Chinese run.
class EnglishTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    if (RunLanguage() != Language::kEnglish)
      GTEST_SKIP() << "English run only (run.sh's English pass)";
  }
};

// A set of data.bin with the base name "S_data" in the folder "set", joined
// into the folder "out" from the Join page.
class DataSetTest : public UiTest {
 protected:
  // The two folders, empty.
  void MakeFolders();
  // Piece `index` (set\S_data.NNN) and the joined file (out\data.bin).
  std::string Piece(int index) const;
  std::string Output() const { return Path("out\\data.bin"); }
  // The program started on the Join page, its fields filled in.
  void StartOnJoinPage();

  std::string bytes_;  // data.bin's bytes
};

}  // namespace kelvaros::ui
