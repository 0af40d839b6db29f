// The window tests' fixture and shared steps.
#include "tests/ui/ui_test.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kelvaros::ui {

// The path goes in unchanged and ExpectBox compares whole texts, so a caller must spell it exactly
// as the box shows it.
std::string says::MissingPiece(const std::string& path) {
  return "文件: " + path + " 无法找到，请输入有此文件的磁盘";
}

// The tabs and line ends belong to the compared text. The size is printed as the whole number
// given, so any rounding is up to the caller.
std::string says::Summary(const std::string& base, const std::string& output, int megabytes,
                          bool encrypted, bool compressed) {
  return "基准文件名:\t\t" + base + "\n输出文件名:\t" + output + "\n大小总计:\t\t" +
         std::to_string(megabytes) + " MBs\n是否加密: \t\t" + (encrypted ? "是" : "否") +
         "\n是否压缩: \t\t" + (compressed ? "是" : "否") + "\n";
}

// Only the exact value "en" selects English; any other value, "EN" included, gives Chinese.
Language RunLanguage() {
  return Env("KELVAROS_UI_LANGUAGE") == "en" ? Language::kEnglish : Language::kChinese;
}

// Both tables are filled by position, so a new field of Words needs its word at the same place in
// each. They are static, so the returned reference stays valid after the call.
const Words& WordsOf(Language language) {
  static const Words kChinese = {says::kReady,
                                 caption::kError,
                                 caption::kSuccess,
                                 says::kSplitButton,
                                 says::kJoinButton,
                                 says::kSplitDone,
                                 says::kJoined,
                                 prompt::kTitle,
                                 aboutbox::kTitle,
                                 "SFX 选项",
                                 "恢复文件:",
                                 says::kFolderNotMade};
  static const Words kEnglish = {"Ready",
                                 "Error",
                                 "Success",
                                 "&Split",
                                 "&Join",
                                 "Split complete.",
                                 "Files joined",
                                 "Enter the encryption password",
                                 "About Kelvaros",
                                 "SFX options",
                                 "Recovery files:",
                                 "Cannot create the target folder: "};
  return language == Language::kEnglish ? kEnglish : kChinese;
}

// The letters start again after z: a count of 28 gives a to z, then "ab".
std::string AsciiPassword(size_t count) {
  std::string password;
  for (size_t i = 0; i < count; ++i) password += static_cast<char>('a' + i % 26);
  return password;
}

// The count is in characters, not bytes: as UTF-8 each takes three, so 5 gives 15 bytes.
std::string CjkPassword(size_t count) {
  std::string password;
  for (size_t i = 0; i < count; ++i) password += "密";
  return password;
}

void UiTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suite and test name together, such as "Stop.SplitAndJoinRunAtTheSameTime", keep the tests'
  // folders apart.
  scratch_ = std::make_unique<Scratch>(std::string(info->test_suite_name()) + "." + info->name());
}

void UiTest::TearDown() {
  // Described before the kill, while the program still has windows to describe.
  if (HasFailure() && app.Running())
    std::printf("At the end of the test:\n%s\n", app.Describe().c_str());
  // Ended before the scratch folder is let go, since Windows can refuse to delete files a running
  // program holds open.
  app.Kill();
  // Null when SetUp failed before making the folder.
  if (!scratch_) return;
  if (HasFailure() || !Env("KELVAROS_UI_KEEP").empty()) {
    scratch_->Keep();
    std::printf("Files kept in %s\n", scratch_->dir().c_str());
  }
  scratch_.reset();
}

void DataSetTest::MakeFolders() {
  MakeFolder(Path("set"));
  MakeFolder(Path("out"));
}

// The index is padded to three digits: 1 gives "set\S_data.001".
std::string DataSetTest::Piece(int index) const {
  char name[32];
  std::snprintf(name, sizeof name, "set\\S_data.%03d", index);
  return Path(name);
}

// Only fills the page; the test presses Join itself, after any further settings.
void DataSetTest::StartOnJoinPage() {
  app.Start();
  app.ShowPage(1);
  FillJoin(Piece(0), Path("out"));
}

std::string UiTest::Source(const std::string& name, const std::string& bytes) const {
  std::string path = Path(name);
  WriteBytes(path, bytes);
  return path;
}

// The checks do not end the test, so a box with the wrong text is still answered and does not
// block the run. The returned window has already been answered; the other fields serve for further
// checks.
MessageBoxInfo UiTest::ExpectBox(const std::string& caption, const std::string& text, int answer,
                                 const std::vector<HWND>& except) {
  MessageBoxInfo box = app.WaitForMessageBox(except);
  EXPECT_EQ(box.caption, caption) << "box text: " << box.text;
  EXPECT_EQ(box.text, text) << "box caption: " << box.caption;
  bool has_answer = std::find(box.buttons.begin(), box.buttons.end(), answer) != box.buttons.end();
  EXPECT_TRUE(has_answer) << "the box \"" << box.text << "\" has no button " << answer;
  // Without the wanted button the first one is pressed: IDOK asked of a Yes/No box presses Yes. If
  // no buttons were found, the wanted answer is sent anyway.
  app.Answer(box.window, has_answer || box.buttons.empty() ? answer : box.buttons.front());
  return box;
}

// Covers only the given time; a later box goes unnoticed. A box that does appear is a failure, but
// is answered so that later steps can go on.
void UiTest::ExpectQuiet(DWORD ms, const std::vector<HWND>& except) {
  std::optional<MessageBoxInfo> box = app.MessageBoxWithin(ms, except);
  if (box) {
    ADD_FAILURE() << "unexpected box \"" << box->caption << "\": " << box->text;
    app.Answer(box->window, box->buttons.empty() ? IDOK : box->buttons.front());
  }
}

void UiTest::FillSplit(const std::string& source, const std::string& folder,
                       const std::string& base) {
  app.SetText(app.split(), splitpage::kSource, source);
  app.SetText(app.split(), splitpage::kFolder, folder);
  app.SetText(app.split(), splitpage::kBase, base);
}

void UiTest::FillJoin(const std::string& first_piece, const std::string& folder) {
  app.SetText(app.join(), joinpage::kSource, first_piece);
  app.SetText(app.join(), joinpage::kFolder, folder);
}

void UiTest::Encrypt(const std::string& password) {
  app.Tick(app.split(), splitpage::kEncrypt, true);
  app.SetText(app.split(), splitpage::kPassword, password);
}

// The click is posted, so the prompt may still be open on return; callers that need it gone wait
// on the returned window.
HWND UiTest::AnswerPrompt(const std::string& password) {
  HWND prompt = app.WaitForDialog(prompt::kTitle);
  app.SetText(prompt, prompt::kPassword, password);
  app.Post(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
           reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDOK)));
  return prompt;
}

// Needs the exact done text, so it does not suit a split whose box adds lines after it.
void UiTest::SplitAndConfirm() {
  app.Press(app.split(), splitpage::kSplit);
  MessageBoxInfo box = ExpectBox(caption::kSuccess, says::kSplitDone);
  EXPECT_FALSE(box.has_icon) << "\"分割完成。\" shows no icon";
}

void UiTest::JoinAndConfirm(const std::string& password) {
  app.Press(app.join(), joinpage::kJoin);
  // An empty password means that no prompt is expected.
  if (!password.empty()) {
    HWND prompt = AnswerPrompt(password);
    // A hidden prompt counts as closed, as well as a destroyed one.
    EXPECT_TRUE(app.WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }))
        << "the password prompt did not close";
  }
  MessageBoxInfo box = ExpectBox(caption::kSuccess, says::kJoined);
  EXPECT_TRUE(box.has_icon) << "\"文件已合并\" shows the information icon";
}

// The password travels in the environment, not among the arguments. A failed split throws, so the
// test does not go on with a missing or partial set.
void UiTest::CliSplit(const std::vector<std::string>& args, const std::string& password) {
  std::vector<std::string> all = {"split"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("-q");
  std::vector<std::string> env;
  if (!password.empty()) env.push_back("KELVAROS_PASSWORD=" + password);
  DWORD code = RunProgram(ProgramPath("KELVAROS_CLI_EXE", "kelvaros-cli.exe"), all, env);
  if (code != 0)
    throw std::runtime_error("kelvaros-cli split failed with exit code " + std::to_string(code));
}

}  // namespace kelvaros::ui
