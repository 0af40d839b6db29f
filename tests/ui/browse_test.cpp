// The system dialogs behind the "浏览" and "选择" buttons, answered as a
// person answers them: a file typed into the open-file dialog, the folder
// browser cancelled.
#include <algorithm>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

// Ids inside the system's open-file dialog.
constexpr int kFileName = 1148;  // the file name field (an edit in a combo box)
// The file type list of the same dialog, a combo box read with ListItems.
constexpr int kFileTypes = 1136;

class Browse : public UiTest {
 protected:
  // Presses the page's browse button and returns the open-file dialog.
  HWND OpenFileDialog(HWND page) {
    // Dialogs already open are noted before the press, so that the one returned is new and not a
    // leftover with the same window class.
    std::vector<HWND> before = app.Dialogs();
    // The press is just posted: the test has to go on and look for the dialog while the program's
    // handler is still running it.
    app.PressNoSync(page, splitpage::kBrowse);
    HWND dialog = nullptr;
    if (!app.WaitUntil([&] {
          for (HWND d : app.Dialogs()) {
            if (std::find(before.begin(), before.end(), d) == before.end()) dialog = d;
          }
          return dialog != nullptr;
        })) {
      throw std::runtime_error("no open-file dialog appeared\n" + app.Describe());
    }
    return dialog;
  }
  void TypeFileAndOpen(HWND dialog, const std::string& path) {
    // The edit is nested inside a combo box, so it is looked up among all descendants; App::Item
    // sees direct children and would miss it.
    HWND field = app.Find(dialog, "Edit", kFileName);
    ASSERT_NE(field, nullptr) << "no file name field in the open-file dialog";
    app.Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(path).c_str()));
    app.Answer(dialog, IDOK);
    // Answer returns once the dialog is gone, but the page's handler may still be storing the
    // choice; Sync waits until that is done, so the fields can be read.
    app.Sync();
  }
};

TEST_F(Browse, SplitSourceChosenFillsSourceAndBaseNameOnly) {
  std::string file = Source("holiday.2004.avi", "video");
  app.Start();
  // Both fields start with known text, to show that choosing a source replaces the base name and
  // leaves the folder alone.
  app.SetText(app.split(), splitpage::kFolder, "Z:\\somewhere");
  app.SetText(app.split(), splitpage::kBase, "typed");
  HWND dialog = OpenFileDialog(app.split());
  EXPECT_EQ(app.ListItems(dialog, kFileTypes), std::vector<std::string>{"所有文件"});
  TypeFileAndOpen(dialog, file);
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), file);
  // The base name is cut at the first dot, not the last: "holiday.2004.avi" gives "holiday", with
  // "S_" in front.
  EXPECT_EQ(app.Text(app.split(), splitpage::kBase), "S_holiday");
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), "Z:\\somewhere");
}

TEST_F(Browse, SplitSourceDialogCancelledChangesNothing) {
  app.Start();
  FillSplit("Z:\\a\\b.bin", "Z:\\a", "base");
  HWND dialog = OpenFileDialog(app.split());
  app.Answer(dialog, IDCANCEL);
  app.Sync();
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), "Z:\\a\\b.bin");
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), "Z:\\a");
  EXPECT_EQ(app.Text(app.split(), splitpage::kBase), "base");
}

TEST_F(Browse, JoinFirstPieceChosenFillsTheSourceOnly) {
  // The dialog has no file-type filter and does not insist that the file
  // exists.
  std::string piece = Path("S_data.000");
  app.Start();
  app.ShowPage(1);
  app.SetText(app.join(), joinpage::kFolder, "Z:\\somewhere");
  HWND dialog = OpenFileDialog(app.join());
  EXPECT_EQ(app.ListItems(dialog, kFileTypes), std::vector<std::string>{});
  TypeFileAndOpen(dialog, piece);
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), piece);
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), "Z:\\somewhere");
}

// One case of the folder browser test: the label used in the test's name and the page index that
// App::ShowPage takes, 0 for split and 1 for join.
struct FolderField {
  const char* name;
  int page;
};

// GoogleTest finds this by argument lookup and prints the label in failure messages instead of the
// struct's raw bytes.
void PrintTo(const FolderField& value, std::ostream* os) { *os << value.name; }

class FolderBrowser : public UiTest, public ::testing::WithParamInterface<FolderField> {};

TEST_P(FolderBrowser, CancelledLeavesTheFolderFieldEmpty) {
  app.Start();
  app.ShowPage(GetParam().page);
  HWND page = GetParam().page == 0 ? app.split() : app.join();
  // The split page's ids are used on the join page too, so the test relies on both pages numbering
  // these controls alike. The field is filled first, as an empty one would prove nothing after the
  // cancel.
  app.SetText(page, splitpage::kFolder, Dir());
  app.PressNoSync(page, splitpage::kChoose);
  HWND browser = nullptr;
  ASSERT_TRUE(app.WaitUntil([&] {
    std::vector<HWND> dialogs = app.Dialogs();
    // No list of earlier dialogs is kept here, so the first one found is taken; no other dialog
    // may be open at the press.
    if (!dialogs.empty()) browser = dialogs.front();
    return browser != nullptr;
  })) << "no folder browser appeared";
  std::vector<std::string> texts = app.Texts(browser);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "请选择一个目录"), texts.end())
      << "the browser tells the user to choose a folder";
  app.Answer(browser, IDCANCEL);
  app.Sync();
  // A cancelled folder browser clears the field, unlike the cancelled open-file dialog above,
  // which leaves the page as it was.
  EXPECT_EQ(app.Text(page, splitpage::kFolder), "");
}

INSTANTIATE_TEST_SUITE_P(Pages, FolderBrowser,
                         ::testing::Values(FolderField{"split", 0}, FolderField{"join", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaros::ui
