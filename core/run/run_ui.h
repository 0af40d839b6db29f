// The seam between the engines and whoever runs them (a window page, the
// command-line program, a test): messages, prompts, status line, progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/run/pipeline.h"

namespace kelvaros {

enum class MessageIcon { kNone, kError, kWarning, kInformation };
enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };

// Texts are UTF-8. Every call comes from the thread that runs the engine
// (a worker thread in the window program). An implementation that owns
// windows may show its message boxes and prompts on that thread, owned by
// one of its windows, and hands the status line and progress to its
// windows' own thread.
class RunUi {
 public:
  virtual ~RunUi() = default;
  // A modal message box; returns the button pressed.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) = 0;
  // The password of an encrypted set, as 8-bit system code page bytes;
  // empty when the user cancelled.
  virtual std::string AskPassword() = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgressRange(uint32_t upper) = 0;
  virtual void SetProgressPosition(uint32_t position) = 0;
};

// A fixed text with its "%s" fields filled, in order, by paths in the
// system code page (shown as UTF-8).
std::string WithPaths(const char* format, const std::string& first,
                      const std::string& second = std::string());

// Nonzero while a run may go on; the owner clears it to stop the run.
using RunningFlag = std::atomic<uint8_t>;

// What a run needs besides its job: where it reports, the running flag it
// reads, and the delete option, read only once the run has succeeded.
struct RunContext {
  RunUi& ui;
  const RunningFlag& running;
  std::function<bool()> delete_when_done;
  // Pauses the worker (pacing, the pause after each Blowfish buffer); the
  // platform's sleep when empty.
  std::function<void(uint32_t)> sleep;
  // The 10 ms pause after each Blowfish buffer, which keeps a window
  // responsive; a program without a window turns it off.
  bool blowfish_pauses = true;
  // Threads that transform buffers at once (ciphers, compression,
  // checksums); 1 is the one-thread path, which gives the same bytes.
  unsigned threads = DefaultThreads();

  // Pauses the worker for ms milliseconds (0: yields).
  void Pause(uint32_t ms) const;
};

}  // namespace kelvaros
