// Worker threads and waiting for them with the message loop running.
#include "winui/worker.h"

#include <process.h>

#include <vector>

namespace kelvaros::winui {

// One run's body and the event set once it has returned; shared by the
// owner and the thread, so either may go first.
struct WorkerThread::Run {
  std::function<void()> body;
  HANDLE done = nullptr;
  ~Run() {
    if (done != nullptr) CloseHandle(done);
  }
};

WorkerThread::~WorkerThread() {
  // The owner waits before it goes; a body never outlives what it uses.
  if (run_ != nullptr) WaitForSingleObject(run_->done, INFINITE);
}

bool WorkerThread::Start(std::function<void()> body) {
  if (Running()) return false;
  auto run = std::make_shared<Run>();
  run->body = std::move(body);
  run->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (run->done == nullptr) return false;
  auto* for_thread = new std::shared_ptr<Run>(run);
  uintptr_t thread = _beginthreadex(nullptr, 0, &WorkerThread::Entry, for_thread, 0, nullptr);
  if (thread == 0) {
    delete for_thread;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  run_ = std::move(run);
  return true;
}

unsigned __stdcall WorkerThread::Entry(void* argument) {
  std::shared_ptr<Run> run = std::move(*static_cast<std::shared_ptr<Run>*>(argument));
  delete static_cast<std::shared_ptr<Run>*>(argument);
  try {
    run->body();
  } catch (...) {
    // The body reports its own failures; nothing may escape the thread.
  }
  SetEvent(run->done);
  return 0;
}

bool WorkerThread::Running() const {
  return run_ != nullptr && WaitForSingleObject(run_->done, 0) == WAIT_TIMEOUT;
}

void WorkerThread::Wait() {
  WorkerThread* self = this;
  WaitForWorkers(&self, 1);
}

void WaitForWorkers(WorkerThread* const* workers, int count) {
  bool quit = false;
  int quit_code = 0;
  for (;;) {
    std::vector<HANDLE> running;
    for (int i = 0; i < count; ++i) {
      if (workers[i]->Running()) running.push_back(workers[i]->run_->done);
    }
    if (running.empty()) break;
    DWORD woke = MsgWaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(),
                                           FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 + running.size()) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          // Kept for the loop that owns it, once the wait is over.
          quit = true;
          quit_code = static_cast<int>(message.wParam);
          continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    } else if (woke == WAIT_FAILED) {
      break;
    }
  }
  if (quit) PostQuitMessage(quit_code);
}

}  // namespace kelvaros::winui
