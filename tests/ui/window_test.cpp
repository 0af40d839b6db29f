// The main window: closing it (idle and during a run), Escape doing
// nothing, the about box from its button and from the system menu (its
// version that of the console program, its licence, no addresses), the help
// button, and the priority trackbar acting on the window's own thread.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

// An exit status from 0xC0000000 up is an exception that ended the program.
bool EndedCleanly(DWORD code) { return code < 0xC0000000u; }

struct CloseWay {
  const char* name;
  void (*close)(const App&);
};

void PrintTo(const CloseWay& value, std::ostream* os) { *os << value.name; }

const CloseWay kCloseWays[] = {
    {"exit_button", [](const App& a) { a.PressNoSync(a.main(), mainwin::kExit); }},
    {"close_box", [](const App& a) { a.Post(a.main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"alt_x_command",
     [](const App& a) { a.Post(a.main(), WM_COMMAND, MAKEWPARAM(mainwin::kAltXCommand, 1), 0); }},
    {"alt_x_keys",
     [](const App& a) {
       a.PressKeys({VK_MENU, 'X'});
     }},
};

class CloseIdle : public UiTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(CloseIdle, EndsTheProgram) {
  app.Start();
  GetParam().close(app);
  ASSERT_TRUE(app.WaitForExit()) << "the program is still running";
  EXPECT_TRUE(EndedCleanly(app.ExitCode())) << std::hex << app.ExitCode();
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseIdle, ::testing::ValuesIn(kCloseWays),
                         [](const auto& info) { return std::string(info.param.name); });

class CloseDuringSplit : public UiTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(CloseDuringSplit, EndsTheProgramAndKeepsThePiecesWritten) {
  MakeFolder(Path("out"));
  std::string big = Path("big.bin");
  MakeSparseFile(big, 300ull * 1048576);
  app.Start();
  FillSplit(big, Path("out"), "S_big");
  app.Choose(app.split(), splitpage::kByCount);
  app.SetText(app.split(), splitpage::kValue, "3");
  app.Choose(app.options(), optionspage::kBlowfish);
  app.Tick(app.split(), splitpage::kEncrypt, true);
  app.SetText(app.split(), splitpage::kPassword, "slow");
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  app.Press(app.split(), splitpage::kSplit);
  ASSERT_TRUE(app.WaitUntil([&] { return app.Progress() > 0; })) << "the split does not start";
  GetParam().close(app);
  ASSERT_TRUE(app.WaitForExit()) << "the program is still running";
  EXPECT_TRUE(EndedCleanly(app.ExitCode())) << std::hex << app.ExitCode();
  EXPECT_GT(SizeOf(Path("out\\S_big.000")), 644u) << "the data written so far stays";
  EXPECT_TRUE(Exists(big)) << "an unfinished split keeps its source";
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringSplit, ::testing::Values(kCloseWays[0], kCloseWays[1]),
                         [](const auto& info) { return std::string(info.param.name); });

class MainWindow : public UiTest {};

TEST_F(MainWindow, EscapeDoesNothingAnywhere) {
  app.Start();
  struct Target {
    HWND page;
    int id;
  };
  const Target targets[] = {
      {app.split(), splitpage::kSource}, {app.split(), splitpage::kSplit},
      {app.join(), joinpage::kSource},   {app.options(), optionspage::kBuffer},
      {app.main(), mainwin::kExit},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE("control " + std::to_string(t.id));
    HWND control = app.Item(t.page, t.id);
    app.Post(control, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    app.Post(control, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    app.Sync();
    ASSERT_TRUE(app.Running());
    EXPECT_TRUE(IsWindowVisible(app.main()));
    EXPECT_EQ(app.Dialogs(), std::vector<HWND>{});
  }
  EXPECT_EQ(app.Status(), says::kReady);
}

TEST_F(MainWindow, EscapeKeyOnTheKeyboardDoesNothing) {
  app.Start();
  for (int page : {0, 1, 2}) {
    SCOPED_TRACE("page " + std::to_string(page));
    app.ShowPage(page);
    app.PressKeys({VK_ESCAPE});
    app.Sync();
    ASSERT_TRUE(app.Running());
    EXPECT_TRUE(IsWindowVisible(app.main()));
    EXPECT_EQ(app.Dialogs(), std::vector<HWND>{});
  }
}

// What a console program prints (standard output and error) when run with
// `args`; empty when it cannot be started.
std::string OutputOf(const std::string& program, const std::string& args) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return std::string();
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = write;
  start.hStdError = write;
  PROCESS_INFORMATION info = {};
  std::wstring line = L"\"" + Widen(program) + L"\" " + Widen(args);
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &start, &info);
  CloseHandle(write);
  std::string output;
  if (started) {
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(read);
  return output;
}

struct AboutWay {
  const char* name;
  void (*open)(const App&);
};

void PrintTo(const AboutWay& value, std::ostream* os) { *os << value.name; }

class About : public UiTest, public ::testing::WithParamInterface<AboutWay> {};

TEST_P(About, ShowsTheVersionAndClosesWithOk) {
  app.Start();
  GetParam().open(app);
  HWND about = app.WaitForDialog(aboutbox::kTitle);
  EXPECT_EQ(app.Text(about, aboutbox::kVersion).rfind("Kelvaros 版本 ", 0), 0u);
  EXPECT_EQ(app.Text(about, IDOK), "确定");
  app.Answer(about, IDOK);
  EXPECT_TRUE(app.Running());
  EXPECT_EQ(app.Dialogs(), std::vector<HWND>{});
  // The program goes on as before.
  app.SetText(app.split(), splitpage::kValue, "abc");
  app.Press(app.split(), splitpage::kSplit);
  ExpectBox(caption::kError, says::kBadSize);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, About,
    ::testing::Values(
        AboutWay{"button", [](const App& a) { a.PressNoSync(a.main(), mainwin::kAbout); }},
        AboutWay{"system_menu",
                 [](const App& a) { a.Post(a.main(), WM_SYSCOMMAND, mainwin::kAboutCommand, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// One version for every program, from the build: the about box says the
// console program's --version.
TEST_F(MainWindow, AboutBoxShowsTheConsoleProgramsVersionAndTheLicenceWithoutAddresses) {
  std::string version = OutputOf(ProgramPath("KELVAROS_CLI_EXE", "kelvaros-cli.exe"), "--version");
  ASSERT_EQ(version.rfind("kelvaros ", 0), 0u) << "--version printed: " << version;
  version = version.substr(9);
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  app.Start();
  app.PressNoSync(app.main(), mainwin::kAbout);
  HWND about = app.WaitForDialog(aboutbox::kTitle);
  EXPECT_EQ(app.Text(about, aboutbox::kVersion), "Kelvaros 版本 " + version);
  EXPECT_EQ(app.Text(about, aboutbox::kLicense),
            "MIT License\nCopyright (c) 2026 The Kelvaros developers");
  for (HWND control : Descendants(about)) {
    std::string text = app.TextOf(control);
    for (const char* address : {"http", "www.", "@", ".example", "mailto"}) {
      EXPECT_EQ(text.find(address), std::string::npos) << "an address in \"" << text << "\"";
    }
  }
  app.Answer(about, IDOK);
}

// The help page is looked for beside the program; the build folder has
// none, and the box says where it was looked for (opening a page that is
// there would start a browser).
TEST_F(MainWindow, HelpWithoutItsPageSaysWhereItWasLookedFor) {
  app.Start();
  app.PressNoSync(app.main(), mainwin::kHelp);
  std::string program = ProgramPath("KELVAROS_APP", "kelvaros.exe");
  std::string page = program.substr(0, program.find_last_of('\\') + 1) + "kelvaros.html";
  ASSERT_EQ(GetFileAttributesW(Widen(page).c_str()), INVALID_FILE_ATTRIBUTES)
      << page << " exists: the test would open a browser";
  MessageBoxInfo box = ExpectBox(caption::kError, "找不到帮助文件: " + page);
  EXPECT_TRUE(box.has_icon);
  EXPECT_EQ(box.owner, app.main());
  ASSERT_TRUE(app.Running());
  app.Sync();
  EXPECT_EQ(app.Status(), says::kReady);
}

// The trackbar sets the priority of the thread that handles it, the window's
// own thread, whenever it is drawn.
TEST_F(MainWindow, PriorityTrackbarSetsTheWindowThreadsPriority) {
  app.Start();
  app.ShowPage(2);
  HWND bar = app.Item(app.options(), optionspage::kPriority);
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, app.ui_thread());
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);

  // Arrow keys as a person presses them: with a line size of 5 one press
  // goes all the way.
  app.Post(bar, WM_KEYDOWN, VK_LEFT, 0x014B0001);
  app.Sync();
  EXPECT_EQ(app.Send(bar, TBM_GETPOS, 0, 0), -2);
  EXPECT_TRUE(app.WaitUntil([&] { return GetThreadPriority(thread) == THREAD_PRIORITY_LOWEST; }))
      << "priority " << GetThreadPriority(thread);
  app.Post(bar, WM_KEYDOWN, VK_RIGHT, 0x014D0001);
  app.Sync();
  EXPECT_EQ(app.Send(bar, TBM_GETPOS, 0, 0), 2);
  EXPECT_TRUE(app.WaitUntil([&] { return GetThreadPriority(thread) == THREAD_PRIORITY_HIGHEST; }))
      << "priority " << GetThreadPriority(thread);

  struct Step {
    int position;
    int priority;
  };
  for (Step s : {Step{-1, THREAD_PRIORITY_BELOW_NORMAL}, Step{1, THREAD_PRIORITY_ABOVE_NORMAL},
                 Step{0, THREAD_PRIORITY_NORMAL}}) {
    app.Send(bar, TBM_SETPOS, TRUE, s.position);
    EXPECT_TRUE(app.WaitUntil([&] { return GetThreadPriority(thread) == s.priority; }))
        << "position " << s.position << ": priority " << GetThreadPriority(thread);
  }
  CloseHandle(thread);
}

}  // namespace
}  // namespace kelvaros::ui

namespace kelvaros::ui {
namespace {

// Alt+S and Alt+J press the Split and Join buttons, whose mnemonics they
// match, from any page: the page comes to the front and its run starts
// (here with empty fields, which the run refuses).
struct RunKey {
  const char* name;
  WORD letter;
  int page_index;
};

void PrintTo(const RunKey& value, std::ostream* os) { *os << value.name; }

const RunKey kRunKeys[] = {{"alt_s", 'S', 0}, {"alt_j", 'J', 1}};

class RunKeys : public UiTest, public ::testing::WithParamInterface<RunKey> {};

TEST_P(RunKeys, PressTheirPagesButtonFromAnyPage) {
  app.Start();
  app.SetText(app.split(), splitpage::kSource, "");
  app.ShowPage(2);
  app.PressKeys({VK_MENU, GetParam().letter});
  ExpectBox(caption::kError, says::kFieldsMissing);
  HWND page = GetParam().page_index == 0 ? app.split() : app.join();
  EXPECT_EQ(app.CurrentPage(), page);
  int button = GetParam().page_index == 0 ? splitpage::kSplit : joinpage::kJoin;
  EXPECT_TRUE(app.WaitForText(page, button,
                              GetParam().page_index == 0 ? says::kSplitButton : says::kJoinButton));
}

INSTANTIATE_TEST_SUITE_P(Keys, RunKeys, ::testing::ValuesIn(kRunKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Enter in a field of the Split page presses its default button, 分割.
TEST_F(MainWindow, EnterOnTheSplitPagePressesSplit) {
  app.Start();
  // The focus moves as Tab would move it, by the dialog's own message.
  app.Send(app.main(), WM_NEXTDLGCTL,
           reinterpret_cast<WPARAM>(app.Item(app.split(), splitpage::kBase)), TRUE);
  app.Sync();
  ASSERT_EQ(app.Focus(), app.Item(app.split(), splitpage::kBase));
  app.PressKeys({VK_RETURN});
  ExpectBox(caption::kError, says::kFieldsMissing);
}

}  // namespace
}  // namespace kelvaros::ui
