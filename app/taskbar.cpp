// The taskbar button: the system's taskbar object, or a recording.
#include "app/taskbar.h"

#include <shobjidl.h>

#include <vector>

namespace kelvaros::app {
namespace {

// Shows a run's state and progress on the taskbar button, or writes the same calls to a log file.
// MakeTaskbar chooses between the two classes once, and callers then use only the Taskbar
// interface. The system class holds a COM object from construction to destruction, so COM must be
// initialised on the calling thread before MakeTaskbar. Without that object SetState and
// SetProgress do nothing, while Flash still works because it needs only the window.
class SystemTaskbar : public Taskbar {
 public:
  explicit SystemTaskbar(HWND main) : main_(main) {
    // Absent (older systems, the emulator): every call does nothing.
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskbarList3, reinterpret_cast<void**>(&list_)))) {
      list_ = nullptr;
    } else if (FAILED(list_->HrInit())) {
      list_->Release();
      // Null keeps the destructor from releasing the object a second time.
      list_ = nullptr;
    }
  }
  ~SystemTaskbar() override {
    if (list_ != nullptr) list_->Release();
  }

  void SetState(State state) override {
    if (list_ == nullptr) return;
    TBPFLAG flag = TBPF_NOPROGRESS;
    if (state == State::kNormal) flag = TBPF_NORMAL;
    if (state == State::kPaused) flag = TBPF_PAUSED;
    if (state == State::kError) flag = TBPF_ERROR;
    list_->SetProgressState(main_, flag);
  }
  void SetProgress(uint64_t done, uint64_t total) override {
    if (list_ != nullptr) list_->SetProgressValue(main_, done, total);
  }
  void Flash() override {
    // The zero count is unused with FLASHW_TIMERNOFG, and the zero interval means the default
    // cursor blink rate.
    FLASHWINFO flash = {sizeof(flash), main_, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
  }

 private:
  HWND main_;
  ITaskbarList3* list_ = nullptr;
};

// Appends a line for each call to the file; a line the same as the one
// before is left out.
class RecordingTaskbar : public Taskbar {
 public:
  explicit RecordingTaskbar(std::wstring file) : file_(std::move(file)) {}

  void SetState(State state) override { Record(std::string("state ") + StateName(state)); }
  void SetProgress(uint64_t done, uint64_t total) override {
    Record("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void Flash() override { Record("flash"); }

 private:
  void Record(const std::string& line) {
    if (line == last_) return;
    last_ = line;
    // Opened and closed for each line, so a reader sees every line as soon as it is written.
    HANDLE file = CreateFileW(file_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
  }

  std::wstring file_;
  std::string last_;
};

}  // namespace

bool InBackground() {
  // Stays 0 when no window is in front, which matches no running program, so the answer is then
  // true.
  DWORD process = 0;
  HWND front = GetForegroundWindow();
  if (front != nullptr) GetWindowThreadProcessId(front, &process);
  return process != GetCurrentProcessId();
}

const char* StateName(Taskbar::State state) {
  switch (state) {
    case Taskbar::State::kNormal:
      return "normal";
    case Taskbar::State::kPaused:
      return "paused";
    case Taskbar::State::kError:
      return "error";
    case Taskbar::State::kNone:
      break;
  }
  return "none";
}

std::unique_ptr<Taskbar> MakeTaskbar(HWND main) {
  std::vector<wchar_t> log(MAX_PATH * 4);
  DWORD length = GetEnvironmentVariableW(L"KELVAROS_TASKBAR_LOG", log.data(),
                                         static_cast<DWORD>(log.size()));
  // An unset variable gives 0, and one that does not fit gives the size needed. The buffer holds
  // 1040 characters: a path of 1039 returns 1039 and is used, one of 1040 returns 1041 and selects
  // the system's taskbar.
  if (length > 0 && length < log.size()) {
    return std::make_unique<RecordingTaskbar>(std::wstring(log.data(), length));
  }
  return std::make_unique<SystemTaskbar>(main);
}

}  // namespace kelvaros::app
