// Worker threads of the window program: started from the user-interface
// thread, waited for with that thread's messages still handled (a worker
// may be sending to its windows while the wait goes on).
#pragma once

#include <windows.h>

#include <functional>

namespace kelvaros::winui {

class WorkerThread;
// Waits for all running workers of the list, handling messages meanwhile.
void WaitForWorkers(WorkerThread* const* workers, int count);

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts body on a new thread; false when a thread could not be made or
  // the previous one has not ended yet.
  bool Start(std::function<void()> body);
  // True while a started thread has not ended.
  bool Running() const;
  // Waits for the thread to end, handling the calling thread's messages
  // meanwhile; then forgets it.
  void Wait();

 private:
  static unsigned __stdcall Entry(void* self);
  void Forget();

  HANDLE thread_ = nullptr;
  std::function<void()> body_;

  friend void WaitForWorkers(WorkerThread* const* workers, int count);
};

}  // namespace kelvaros::winui
