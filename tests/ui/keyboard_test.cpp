// The keyboard, in either language (the Chinese run and the English pass): Tab visits every control
// of each page and dialog in the order they are read (left to right, top to bottom), as the dialog
// manager itself walks them (GetNextDlgTabItem, which Tab's WM_NEXTDLGCTL follows); every button,
// check box and choice has an access key, none used twice in one window nor taken from the main
// window's accelerators (Alt+S, Alt+J, Alt+X); Enter starts the page's action but never stops a
// run.
#include <cctype>
#include <map>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

class Keyboard : public EitherLanguageTest {
 protected:
  // The ids of the controls Tab visits in `window`, from its first, that
  // are children of `parent`.
  static std::vector<int> TabOrder(HWND window, HWND parent) {
    std::vector<int> ids;
    HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    HWND at = first;
    for (int steps = 0; at != nullptr && steps < 100; ++steps) {
      if (GetParent(at) == parent) ids.push_back(GetDlgCtrlID(at));
      at = GetNextDlgTabItem(window, at, FALSE);
      if (at == first) break;
    }
    return ids;
  }

  // The access key of a control's text ("分割(&S)", "&Split": 'S'), or 0.
  static char AccessKey(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
  }

  // Every visible button, check box and choice of `windows` has an access
  // key (but a dialog's OK and Cancel, which Enter and Escape press), and
  // no key is used twice. Keys by control text.
  std::map<char, std::string> ExpectAccessKeys(const std::vector<HWND>& windows,
                                               const std::string& name, bool ok_cancel_exempt) {
    std::map<char, std::string> keys;
    for (HWND window : windows) {
      for (HWND w = GetWindow(window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(w, cls, 32);
        LONG style = GetWindowLongW(w, GWL_STYLE);
        if (lstrcmpiW(cls, L"Button") != 0 || !(style & WS_VISIBLE)) continue;
        if ((style & BS_TYPEMASK) == BS_GROUPBOX) continue;
        int id = GetDlgCtrlID(w);
        if (ok_cancel_exempt && (id == IDOK || id == IDCANCEL)) continue;
        std::string text = app.TextOf(w);
        char key = AccessKey(text);
        EXPECT_NE(key, 0) << name << ": \"" << text << "\" has no access key";
        if (key == 0) continue;
        auto [at, fresh] = keys.emplace(key, text);
        EXPECT_TRUE(fresh) << name << ": \"" << text << "\" and \"" << at->second
                           << "\" share the access key " << key;
      }
    }
    return keys;
  }

  // The main window with `page` in front: the page's keys and the main
  // window's own, and the accelerators' letters only on their buttons.
  void ExpectMainWindowKeys(HWND page, const std::string& name) {
    std::map<char, std::string> keys = ExpectAccessKeys({app.main(), page}, name, false);
    const std::map<char, int> accelerators = {
        {'S', splitpage::kSplit}, {'J', joinpage::kJoin}, {'X', mainwin::kExit}};
    for (const auto& [letter, button] : accelerators) {
      auto found = keys.find(letter);
      if (found == keys.end()) continue;
      HWND owner = button == mainwin::kExit ? app.main() : page;
      EXPECT_EQ(found->second, app.Text(owner, button))
          << name << ": Alt+" << letter << " belongs to the main window's accelerator";
    }
  }
};

TEST_F(Keyboard, TabVisitsEveryControlOfEachPageInReadingOrder) {
  app.Start();
  using namespace splitpage;
  const std::vector<int> kMainButtons = {mainwin::kAbout, mainwin::kHelp, mainwin::kExit};
  std::vector<int> split = {kSource,  kBrowse,   kFolder,   kChoose,  kBase,        kKeepExtension,
                            kBySize,  kValue,    kKB,       kPresets, kSelfJoining, kSfxOptions,
                            kEncrypt, kCompress, kRecovery, kSplit};
  EXPECT_EQ(TabOrder(app.split(), app.split()), split);
  EXPECT_EQ(TabOrder(app.main(), app.split()), split) << "through the main window";
  EXPECT_EQ(TabOrder(app.main(), app.main()), kMainButtons);
  // The fields that show or wake on request take their places, and the
  // chosen unit and mode are the ones visited.
  app.Tick(app.split(), kEncrypt, true);
  app.Tick(app.split(), kRecovery, true);
  app.Choose(app.split(), kMB);
  split = {kSource,        kBrowse,          kFolder,  kChoose,   kBase,
           kKeepExtension, kBySize,          kValue,   kMB,       kPresets,
           kSelfJoining,   kSfxOptions,      kEncrypt, kPassword, kCompress,
           kRecovery,      kRecoveryPercent, kSplit};
  EXPECT_EQ(TabOrder(app.split(), app.split()), split);
  app.Choose(app.split(), kByCount);
  split.erase(std::find(split.begin(), split.end(), kMB));
  split[6] = kByCount;
  EXPECT_EQ(TabOrder(app.split(), app.split()), split) << "by count: no unit";

  app.ShowPage(1);
  using namespace joinpage;
  const std::vector<int> join = {joinpage::kSource, joinpage::kBrowse, joinpage::kFolder,
                                 joinpage::kChoose, kShowInfo,         kJoin};
  EXPECT_EQ(TabOrder(app.join(), app.join()), join);
  EXPECT_EQ(TabOrder(app.main(), app.join()), join) << "through the main window";

  app.ShowPage(2);
  using namespace optionspage;
  int cipher = kSealed;
  for (int id : {kSealed, kBlowfish, kSimpleCipher}) {
    if (app.Checked(app.options(), id)) cipher = id;
  }
  const std::vector<int> options = {kDeleteSource, kDeletePieces, kExplorerMenu, kNoChecksum,
                                    kBuffer,       kRate,         kPriority,     cipher};
  EXPECT_EQ(TabOrder(app.options(), app.options()), options);
}

TEST_F(Keyboard, EveryButtonAndBoxHasItsOwnAccessKey) {
  MakeFolder(Path("set"));
  CliSplit({Source("data.bin", NoiseBytes(100000, 93)), "-d", Path("set"), "-e"}, "secret");
  app.Start();
  app.Tick(app.split(), splitpage::kEncrypt, true);
  app.Tick(app.split(), splitpage::kRecovery, true);
  ExpectMainWindowKeys(app.split(), "Split page");
  app.ShowPage(1);
  ExpectMainWindowKeys(app.join(), "Join page");
  app.ShowPage(2);
  ExpectMainWindowKeys(app.options(), "Options page");

  // The self-joining options: one window, its four pages.
  app.ShowPage(0);
  app.PressNoSync(app.split(), splitpage::kSfxOptions);
  HWND sfx = app.WaitForDialog(words().sfx_title);
  std::vector<HWND> sfx_windows = {sfx};
  HWND sheet = FindWindowExW(sfx, nullptr, nullptr, nullptr);
  for (HWND w = sheet; w != nullptr; w = FindWindowExW(sfx, w, nullptr, nullptr)) {
    for (HWND page = FindWindowExW(w, nullptr, L"#32770", nullptr); page != nullptr;
         page = FindWindowExW(w, page, L"#32770", nullptr)) {
      // Every page, the ones behind too.
      ShowWindow(page, SW_SHOWNA);
      sfx_windows.push_back(page);
    }
  }
  EXPECT_GE(sfx_windows.size(), 5u) << "the dialog and its four pages";
  std::map<char, std::string> sfx_keys = ExpectAccessKeys(sfx_windows, "SFX options", true);
  EXPECT_EQ(sfx_keys.size(), 7u) << "three boxes on 常规, one on each other page, 浏览";
  app.Answer(sfx, IDCANCEL);

  // The password prompt: its text, then OK and Cancel.
  app.Kill();
  app.Start({"/j", Path("set\\S_data.000")});
  HWND prompt = app.WaitForDialog(words().prompt_title);
  EXPECT_EQ(TabOrder(prompt, prompt), (std::vector<int>{prompt::kPassword, IDOK, IDCANCEL}));
  app.Answer(prompt, IDCANCEL);
}

// Enter in a field presses the page's action: Join on the Join page.
TEST_F(Keyboard, EnterOnTheJoinPageStartsTheJoin) {
  MakeFolder(Path("set"));
  MakeFolder(Path("out"));
  std::string bytes = NoiseBytes(3000000, 94);
  CliSplit({Source("data.bin", bytes), "-d", Path("set"), "-s", "1M"});
  app.Start();
  app.ShowPage(1);
  FillJoin(Path("set\\S_data.000"), Path("out"));
  app.Send(app.main(), WM_NEXTDLGCTL,
           reinterpret_cast<WPARAM>(app.Item(app.join(), joinpage::kFolder)), TRUE);
  app.Sync();
  app.PressKeys({VK_RETURN});
  MessageBoxInfo box = app.WaitForMessageBox();
  EXPECT_EQ(box.caption, words().success);
  EXPECT_EQ(box.text, words().joined);
  app.Answer(box.window, IDOK);
  EXPECT_TRUE(ReadBytes(Path("out\\data.bin")) == bytes);
  EXPECT_TRUE(app.WaitForText(app.join(), joinpage::kJoin, words().join_button));
}

}  // namespace
}  // namespace kelvaros::ui
