// Screenshots of the program's windows for the documentation: the three
// pages, the Join page with a set's summary, a join that rebuilt a piece
// from the recovery files, a destination that cannot be made, the password
// prompt and the about box (build/screenshots/*.png, made by run.sh from
// the BMP files; scripts/refresh-screenshots.sh copies them into docs/).
// The English pass takes the three pages and the box again (NAME-en).
#include "tests/ui/layout.h"
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

class Screenshots : public UiTest {
 protected:
  // A screenshot, and for the program's own dialogs (not message boxes) the
  // layout checked at this DPI.
  void Shoot(HWND window, const std::string& name, bool own_dialog = true) {
    if (own_dialog) ExpectLayoutHolds(app, window, kProgramFont, name);
    Image image = Capture(window);
    EXPECT_GT(image.Colours(), 8u) << name << ": the captured image looks blank";
    SaveShot(image, name);
  }
};

TEST_F(Screenshots, ThreePages) {
  // The start-up switch fills the Split page; the file need not exist.
  app.Start({"-s", "D:\\video\\holiday.2004.avi"});
  Shoot(app.main(), "split-page");
  app.ShowPage(1);
  FillJoin("E:\\S_holiday.000", "D:\\restored");
  Shoot(app.main(), "join-page");
  app.ShowPage(2);
  Shoot(app.main(), "options-page");
}

TEST_F(Screenshots, JoinPageWithSetInformation) {
  MakeFolder(Path("set"));
  CliSplit({Source("holiday.2004.avi", NoiseBytes(3145728, 62)), "-d", Path("set"), "-z",
            "--recovery", "10"});
  app.Start({"/v", Path("set\\S_holiday.000")});
  ASSERT_NE(app.Text(app.join(), joinpage::kInfoBox).find("恢复文件:"), std::string::npos);
  Shoot(app.main(), "join-page-info");
}

TEST_F(Screenshots, JoinRebuiltAMissingPiece) {
  MakeFolder(Path("set"));
  CliSplit({Source("holiday.2004.avi", NoiseBytes(3145728, 64)), "-d", Path("set"),
            "--recovery", "10"});
  RemoveFile(Path("set\\S_holiday.001"));
  app.Start({"/j", Path("set\\S_holiday.000")});
  // The recovery files can rebuild the piece: repaired before the join, so
  // the one box is the success that names it.
  MessageBoxInfo box = app.WaitForMessageBox();
  ASSERT_EQ(box.caption, caption::kSuccess) << box.text;
  ASSERT_NE(box.text.find("S_holiday.001"), std::string::npos) << box.text;
  Shoot(box.window, "join-rebuilt", false);
  app.Answer(box.window, IDOK);
}

TEST_F(Screenshots, AFolderThatCannotBeMadeNamesTheCause) {
  // The destination lies under a file, so it cannot be made: the box names
  // the folder and, on a line of its own, the system's reason.
  std::string blocker = Source("notes.txt", "a file, not a folder");
  app.Start();
  FillSplit(Source("holiday.2004.avi", NoiseBytes(100000, 65)), blocker + "\\pieces",
            "S_holiday");
  app.Press(app.split(), splitpage::kSplit);
  MessageBoxInfo box = app.WaitForMessageBox();
  ASSERT_NE(box.text.find(WordsOf(RunLanguage()).folder_not_made), std::string::npos) << box.text;
  ASSERT_NE(box.text.find(blocker + "\\pieces"), std::string::npos) << box.text;
  ASSERT_NE(box.text.find('\n'), std::string::npos) << "no reason line: " << box.text;
  Shoot(box.window, "split-folder-not-made", false);
  app.Answer(box.window, IDOK);
  EXPECT_FALSE(Exists(blocker + "\\pieces"));
}

TEST_F(Screenshots, PasswordPrompt) {
  MakeFolder(Path("set"));
  CliSplit({Source("data.bin", NoiseBytes(100000, 63)), "-d", Path("set"), "-e"}, "secret");
  app.Start({"/j", Path("set\\S_data.000")});
  HWND prompt = app.WaitForDialog(prompt::kTitle);
  app.SetText(prompt, prompt::kPassword, "secret");
  Shoot(prompt, "password-prompt");
  app.Answer(prompt, IDCANCEL);
}

TEST_F(Screenshots, AboutBox) {
  app.Start();
  app.PressNoSync(app.main(), mainwin::kAbout);
  HWND about = app.WaitForDialog(aboutbox::kTitle);
  Shoot(about, "about-box");
  app.Answer(about, IDOK);
}

}  // namespace
}  // namespace kelvaros::ui
