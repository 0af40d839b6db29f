// Worker threads of the window program: started from the user-interface
// thread, waited for with that thread's messages still handled (a worker
// may be sending to its windows while the wait goes on).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace kelvaros::winui {

class WorkerThread;
// Waits until the bodies of the listed workers have returned, handling the
// calling thread's messages meanwhile.
void WaitForWorkers(WorkerThread* const* workers, int count);

// A worker counts as running until its body has returned; the thread's own
// exit afterwards (which can take a while under some systems once it has
// shown a window) is nobody's concern, as it touches nothing of ours.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts body on a new thread; false when a thread could not be made or
  // the previous body has not returned yet.
  bool Start(std::function<void()> body);
  // True while a started body has not returned.
  bool Running() const;
  // Waits for the body to return, handling the calling thread's messages
  // meanwhile.
  void Wait();

 private:
  struct Run;
  static unsigned __stdcall Entry(void* run);

  std::shared_ptr<Run> run_;

  friend void WaitForWorkers(WorkerThread* const* workers, int count);
};

}  // namespace kelvaros::winui
