// The layout of the window program's dialogs at the screen's DPI, with every
// control that shows only on request shown (tests/ui/layout.h; run.sh runs
// these at 96 and again at 144 DPI, in the Chinese run and the English
// pass: the English texts are longer than the Chinese in the same places).
#include "tests/ui/layout.h"
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using Layout = EitherLanguageTest;

TEST_F(Layout, ProgramRunsPerMonitorDpiAware) {
  // From its manifest: per-monitor (v2; Wine tells it as per-monitor), so
  // the system never stretches its windows as a bitmap. Without the
  // manifest's entry it would be unaware (0); with the fallback only,
  // system-aware (1).
  app.Start();
  DPI_AWARENESS_CONTEXT context = GetWindowDpiAwarenessContext(app.main());
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST_F(Layout, MainWindowAndItsPagesWithEveryOptionShown) {
  app.Start({"-s", "D:\\video\\holiday.2004.avi"});
  ExpectDialogUnitsWide(app.Item(app.split(), splitpage::kSplit), 50, kProgramFont);
  // The controls that show only on request.
  app.Tick(app.split(), splitpage::kEncrypt, true);
  app.Tick(app.split(), splitpage::kRecovery, true);
  app.SetText(app.split(), splitpage::kPassword, "secret");
  ExpectLayoutHolds(app, app.main(), kProgramFont, "main window");
  // The information box with its longest lines: a set with recovery files.
  MakeFolder(Path("set"));
  // (Blocks of seven digits' bytes, the counts of two digits.)
  CliSplit({Source("holiday.2004.avi", NoiseBytes(30000000, 90)), "-d", Path("set"), "-s", "2M",
            "--buffer", "400", "--recovery", "100"});
  app.ShowPage(1);
  app.SetText(app.join(), joinpage::kSource, Path("set\\S_holiday.000"));
  app.Press(app.join(), joinpage::kShowInfo);
  ASSERT_NE(app.Text(app.join(), joinpage::kInfoBox).find(words().recovery_line),
            std::string::npos);
  ExpectLayoutHolds(app, app.join(), kProgramFont, "join page with a set's information");
  ExpectLinesUnwrapped(app, app.Item(app.join(), joinpage::kInfoBox), kProgramFont);
  // The texts that stand while a run goes on, or after it.
  app.ShowPage(0);
  app.SetText(app.split(), splitpage::kSource, Path("missing.bin"));
  app.SetText(app.split(), splitpage::kFolder, Path("out"));
  app.SetText(app.split(), splitpage::kBase, "S_missing");
  app.Press(app.split(), splitpage::kSplit);
  MessageBoxInfo box = app.WaitForMessageBox();
  EXPECT_EQ(box.caption, words().error) << box.text;
  app.Answer(box.window, IDOK);
  app.Choose(app.split(), splitpage::kByCount);
  ExpectLayoutHolds(app, app.main(), kProgramFont, "main window after a refused split, by count");
}

TEST_F(Layout, PasswordPromptAboutBoxAndSfxOptions) {
  MakeFolder(Path("set"));
  CliSplit({Source("data.bin", NoiseBytes(100000, 91)), "-d", Path("set"), "-e"}, "secret");
  app.Start({"/j", Path("set\\S_data.000")});
  HWND prompt = app.WaitForDialog(words().prompt_title);
  ExpectDialogUnitsWide(app.Item(prompt, IDOK), 50, kProgramFont);
  ExpectLayoutHolds(app, prompt, kProgramFont, "password prompt");
  app.Answer(prompt, IDCANCEL);

  app.PressNoSync(app.main(), mainwin::kAbout);
  HWND about = app.WaitForDialog(words().about_title);
  ExpectLayoutHolds(app, about, kProgramFont, "about box");
  app.Answer(about, IDOK);

  app.ShowPage(0);
  app.PressNoSync(app.split(), splitpage::kSfxOptions);
  HWND sfx = app.WaitForDialog(words().sfx_title);
  // Every page, whichever is in front: their controls are checked by
  // their own styles.
  ExpectLayoutHolds(app, sfx, kProgramFont, "self-joining options");
  app.Answer(sfx, IDCANCEL);
}

}  // namespace
}  // namespace kelvaros::ui
