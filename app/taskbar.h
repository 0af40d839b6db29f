// The taskbar button during a run: its progress and state, and a flash
// when a run ends while the window is in the background. The pages call
// this interface on the interface thread; the system's one talks to the
// taskbar object and goes on without it where there is none (older
// systems, the emulator); the recording one writes each call to a file for
// the window tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kelvaros::app {

class Taskbar {
 public:
  enum class State {
    kNone,    // no progress shown (no run, or the run is over)
    kNormal,  // a run works
    kPaused,  // a run waits for the user (a message box or the password prompt)
    kError,   // a run failed
  };

  virtual ~Taskbar() = default;
  virtual void SetState(State state) = 0;
  virtual void SetProgress(uint64_t done, uint64_t total) = 0;
  // Flashes the button until the window comes to the front.
  virtual void Flash() = 0;
};

// The taskbar of the main window: the recording one when the environment
// variable KELVAROS_TASKBAR_LOG names a file, the system's otherwise.
std::unique_ptr<Taskbar> MakeTaskbar(HWND main);

// Whether the user works in another program's window (the foreground
// window is none of this process's).
bool InBackground();

// A state's name as the recording writes it ("none", "normal", "paused",
// "error").
const char* StateName(Taskbar::State state);

}  // namespace kelvaros::app
