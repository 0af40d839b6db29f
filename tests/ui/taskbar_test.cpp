// The taskbar button during a run, watched through the recording the
// program writes when KELVAROS_TASKBAR_LOG names a file: progress while it
// works, paused while a box or the password prompt waits, error while a
// failure is told, nothing once the run is over, and a flash when the user
// is in another program as the run needs them.
#include <cstdio>
#include <sstream>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

class Taskbar : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    log_ = Path("taskbar.log");
    SetEnvironmentVariableW(L"KELVAROS_TASKBAR_LOG", Widen(log_).c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"KELVAROS_TASKBAR_LOG", nullptr);
    if (own_window_ != nullptr) DestroyWindow(own_window_);
    UiTest::TearDown();
  }

  // The calls recorded so far, a line each.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    if (!Exists(log_)) return lines;
    std::istringstream in(ReadBytes(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string Last() const {
    std::vector<std::string> calls = Calls();
    return calls.empty() ? "(no call)" : calls.back();
  }
  std::string All() const {
    std::string text;
    for (const std::string& line : Calls()) text += line + "; ";
    return text;
  }
  bool Called(const std::string& call) const {
    for (const std::string& line : Calls())
      if (line == call) return true;
    return false;
  }
  // The progress calls: each within its total, and the last one the whole.
  void ExpectProgressToTheEnd() const {
    uint64_t done = 0;
    uint64_t total = 0;
    int seen = 0;
    for (const std::string& line : Calls()) {
      unsigned long long d = 0;
      unsigned long long t = 0;
      if (std::sscanf(line.c_str(), "progress %llu/%llu", &d, &t) != 2) continue;
      EXPECT_LE(d, t) << line;
      EXPECT_GT(t, 0u) << line;
      done = d;
      total = t;
      ++seen;
    }
    EXPECT_GT(seen, 0) << All();
    EXPECT_EQ(done, total) << "the button ends full: " << All();
  }
  // A window of this process in front, as a user busy elsewhere has one.
  void WorkElsewhere() {
    own_window_ = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own_window_, nullptr);
    SetForegroundWindow(own_window_);
    ASSERT_EQ(GetForegroundWindow(), own_window_);
  }

  std::string log_;
  HWND own_window_ = nullptr;
};

TEST_F(Taskbar, SplitShowsProgressPausesWhileItsBoxWaitsAndEndsWithNone) {
  MakeFolder(Path("out"));
  const std::string source = Source("data.bin", NoiseBytes(3000000, 21));
  app.Start();
  FillSplit(source, Path("out"), "S_data");
  app.SetText(app.split(), splitpage::kValue, "1000");
  SetForegroundWindow(app.main());
  ASSERT_EQ(GetForegroundWindow(), app.main());
  EXPECT_EQ(Calls().size(), 0u) << "nothing before a run: " << All();
  app.Press(app.split(), splitpage::kSplit);
  MessageBoxInfo box = app.WaitForMessageBox();
  ASSERT_EQ(box.text, says::kSplitDone);
  std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "state normal") << All();
  EXPECT_EQ(Last(), "state paused") << "the done box waits for the user: " << All();
  ExpectProgressToTheEnd();
  app.Answer(box.window, IDOK);
  EXPECT_TRUE(app.WaitUntil([&] { return Last() == "state none"; })) << All();
  EXPECT_FALSE(Called("flash")) << "the program was in front: " << All();
  EXPECT_FALSE(Called("state error")) << All();
}

TEST_F(Taskbar, RecoveryFilesAfterASplitShowTheirOwnProgress) {
  MakeFolder(Path("out"));
  const std::string source = Source("data.bin", NoiseBytes(3000000, 24));
  app.Start();
  FillSplit(source, Path("out"), "S_data");
  app.Tick(app.split(), splitpage::kRecovery, true);
  SetForegroundWindow(app.main());
  app.Press(app.split(), splitpage::kSplit);
  MessageBoxInfo box = app.WaitForMessageBox();
  ASSERT_EQ(box.text.rfind(says::kSplitDone, 0), 0u) << box.text;
  // The split's bytes, then the recovery files' thousandths, each to its end.
  EXPECT_TRUE(Called("progress 3000000/3000000")) << All();
  EXPECT_TRUE(Called("progress 1000/1000")) << All();
  ExpectProgressToTheEnd();
  EXPECT_EQ(Last(), "state paused") << All();
  app.Answer(box.window, IDOK);
  EXPECT_TRUE(app.WaitUntil([&] { return Last() == "state none"; })) << All();
}

TEST_F(Taskbar, PasswordPromptPausesAndARunEndingInTheBackgroundFlashes) {
  MakeFolder(Path("set"));
  MakeFolder(Path("out"));
  CliSplit({Source("data.bin", NoiseBytes(500000, 22)), "-d", Path("set"), "-e"}, "secret");
  app.Start();
  app.ShowPage(1);
  FillJoin(Path("set\\S_data.000"), Path("out"));
  app.Press(app.join(), joinpage::kJoin);
  HWND prompt = app.WaitForDialog(prompt::kTitle);
  EXPECT_EQ(Last(), "state paused") << All();
  // The user turns to another program while the join goes on.
  WorkElsewhere();
  app.SetText(prompt, prompt::kPassword, "secret");
  app.Post(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
           reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDOK)));
  MessageBoxInfo box = app.WaitForMessageBox();
  ASSERT_EQ(box.text, says::kJoined);
  EXPECT_TRUE(Called("flash")) << "the done box waits while the user is elsewhere: " << All();
  ExpectProgressToTheEnd();
  app.Answer(box.window, IDOK);
  EXPECT_TRUE(app.WaitUntil([&] { return Called("state none"); })) << All();
}

TEST_F(Taskbar, FailureTurnsTheButtonToErrorUntilTheRunIsOver) {
  MakeFolder(Path("set"));
  MakeFolder(Path("out"));
  CliSplit({Source("data.bin", NoiseBytes(1200000, 23)), "-d", Path("set"), "-s", "500K",
            "--buffer", "400"});
  std::string piece = ReadBytes(Path("set\\S_data.001"));
  piece[1000] ^= 0x55;
  WriteBytes(Path("set\\S_data.001"), piece);
  app.Start();
  app.ShowPage(1);
  FillJoin(Path("set\\S_data.000"), Path("out"));
  SetForegroundWindow(app.main());
  app.Press(app.join(), joinpage::kJoin);
  MessageBoxInfo box = app.WaitForMessageBox();
  ASSERT_EQ(box.text, says::kJoinFailed);
  EXPECT_EQ(Last(), "state error") << All();
  EXPECT_FALSE(Called("state paused")) << All();
  app.Answer(box.window, IDOK);
  EXPECT_TRUE(app.WaitUntil([&] { return Last() == "state none"; })) << All();
}

}  // namespace
}  // namespace kelvaros::ui
