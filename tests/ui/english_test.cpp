// The window program on a system whose interface language is not Chinese
// (run.sh's English pass; skipped in the Chinese run):
// every text English (the layout in both languages: layout_test.cpp, the
// keys: keyboard_test.cpp), a split and a join made through the English
// window, and an English message box read back.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using English = EnglishTest;

TEST_F(English, EveryTextOfThePagesIsEnglish) {
  app.Start();
  EXPECT_EQ(app.Status(), "Ready");
  EXPECT_EQ(app.Text(app.main(), mainwin::kExit), "E&xit");
  EXPECT_EQ(app.Text(app.split(), splitpage::kSplit), "&Split");
  EXPECT_EQ(app.Text(app.split(), splitpage::kValueLabel), "Piece size:");
  std::vector<std::string> presets = app.ListItems(app.split(), splitpage::kPresets);
  ASSERT_FALSE(presets.empty());
  EXPECT_EQ(presets[0], "1.44 MB floppy");
  EXPECT_EQ(app.Text(app.join(), joinpage::kJoin), "&Join");
  EXPECT_EQ(app.Text(app.options(), optionspage::kExplorerMenu),
            "Add Split and Join to Explorer's right-click &menu");
  // No control of any page shows a Chinese character.
  for (HWND page : {app.main(), app.split(), app.join(), app.options()}) {
    for (const std::string& text : app.Texts(page)) {
      for (unsigned char c : text) {
        EXPECT_LT(c, 0x80) << "\"" << text << "\" is not English";
        if (c >= 0x80) break;
      }
    }
  }
}

TEST_F(English, SplitAndJoinThroughTheEnglishWindow) {
  MakeFolder(Path("set"));
  MakeFolder(Path("out"));
  const std::string bytes = NoiseBytes(2500000, 95);
  app.Start();
  FillSplit(Source("data.bin", bytes), Path("set"), "S_data");
  app.Choose(app.split(), splitpage::kMB);
  app.SetText(app.split(), splitpage::kValue, "1");
  app.Press(app.split(), splitpage::kSplit);
  ExpectBox("Success", "Split complete.");
  EXPECT_TRUE(app.WaitForText(app.split(), splitpage::kSplit, "&Split"))
      << "the button keeps its access key after a run";
  EXPECT_TRUE(Exists(Path("set\\S_data.002")));

  app.ShowPage(1);
  FillJoin(Path("set\\S_data.000"), Path("out"));
  app.Press(app.join(), joinpage::kJoin);
  ExpectBox("Success", "Files joined");
  EXPECT_TRUE(ReadBytes(Path("out\\data.bin")) == bytes);
  EXPECT_TRUE(app.WaitForText(app.join(), joinpage::kJoin, "&Join"));
}

TEST_F(English, ARefusedSplitSaysWhyInEnglish) {
  app.Start();
  FillSplit(Path("missing.bin"), Path("set"), "S_missing");
  app.Press(app.split(), splitpage::kSplit);
  ExpectBox("Error", "Cannot open or find the source file! Aborting");
  ASSERT_TRUE(app.WaitForText(app.split(), splitpage::kSplit, "&Split"));
  app.SetText(app.split(), splitpage::kSource, "");
  app.Press(app.split(), splitpage::kSplit);
  ExpectBox("Error", "One or more fields are missing!");
}

}  // namespace
}  // namespace kelvaros::ui
