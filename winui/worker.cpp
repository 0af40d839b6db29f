// Worker threads and waiting for them with the message loop running.
#include "winui/worker.h"

#include <process.h>

#include <vector>

namespace kelvaros::winui {

WorkerThread::~WorkerThread() {
  // The owner waits before it goes; never leave a thread with a dead body.
  if (thread_ != nullptr) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
}

bool WorkerThread::Start(std::function<void()> body) {
  if (Running()) return false;
  Forget();
  body_ = std::move(body);
  uintptr_t handle = _beginthreadex(nullptr, 0, &WorkerThread::Entry, this, 0, nullptr);
  if (handle == 0) return false;
  thread_ = reinterpret_cast<HANDLE>(handle);
  return true;
}

unsigned __stdcall WorkerThread::Entry(void* self) {
  auto* worker = static_cast<WorkerThread*>(self);
  try {
    worker->body_();
  } catch (...) {
    // The body reports its own failures; nothing may escape the thread.
  }
  return 0;
}

bool WorkerThread::Running() const {
  return thread_ != nullptr && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

void WorkerThread::Forget() {
  if (thread_ != nullptr && !Running()) {
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

void WorkerThread::Wait() {
  WorkerThread* self = this;
  WaitForWorkers(&self, 1);
  Forget();
}

void WaitForWorkers(WorkerThread* const* workers, int count) {
  bool quit = false;
  int quit_code = 0;
  for (;;) {
    std::vector<HANDLE> running;
    for (int i = 0; i < count; ++i) {
      if (workers[i]->Running()) running.push_back(workers[i]->thread_);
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
