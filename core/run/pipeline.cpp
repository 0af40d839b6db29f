// The default thread count of a run.
#include "core/run/pipeline.h"

namespace kelvaros {

unsigned DefaultThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace kelvaros
