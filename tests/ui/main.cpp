// Entry point of ui_tests.exe: names the program under test and refuses to
// run without it, so that a missing build reads as one clear failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/ui/driver.h"

int main(int argc, char** argv) {
  // Per-monitor DPI aware, as the programs it measures are: the system then
  // tells this process the screen's DPI and shows it their windows in
  // pixels. An unaware process is told 96 DPI on a 144 DPI screen (as Wine
  // 10 does, like Windows), and its measuring fonts no longer match what
  // the programs draw.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  std::string app = kelvaros::ui::ProgramPath("KELVAROS_APP", "kelvaros.exe");
  std::string cli = kelvaros::ui::ProgramPath("KELVAROS_CLI_EXE", "kelvaros-cli.exe");
  std::printf("ui_tests: window program %s\nui_tests: command-line program %s\n", app.c_str(),
              cli.c_str());
  if (!kelvaros::ui::Exists(app)) {
    std::printf("ui_tests: no window program at %s (build it first)\n", app.c_str());
    return 1;
  }
  std::fflush(stdout);
  int result = RUN_ALL_TESTS();
  // Gone unless a failed test kept its files there.
  RemoveDirectoryW(kelvaros::ui::Widen(kelvaros::ui::ScratchRoot()).c_str());
  return result;
}
