// The injected file fault (see fault.h): state shared by both platform
// implementations.
#include "platform/fault.h"

#include <atomic>
#include <mutex>

namespace kelvaros::platform {
namespace {

// Keeps one process-wide fault: Targets matches it against a path, Meets against a single
// operation. This flag lets Targets return without taking the mutex while nothing is armed.
std::atomic<bool> g_armed{false};
std::mutex g_mutex;
Fault g_fault;

}  // namespace

void InjectFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fault = fault;
  g_armed.store(fault.op != FaultOp::kNone, std::memory_order_release);
}

void ClearFault() { InjectFault(Fault{}); }

namespace fault_detail {

bool Targets(const std::string& path) {
  if (!g_armed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string& suffix = g_fault.path_suffix;
  // The op is tested again under the lock, since ClearFault may have run after the flag was read.
  return g_fault.op != FaultOp::kNone && path.size() >= suffix.size() &&
         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Meets(FaultOp op, uint64_t position, uint64_t n, uint64_t* allowed, uint32_t* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_fault.op != op) return false;
  if (op == FaultOp::kRead || op == FaultOp::kWrite) {
    // With offset 100, 4 bytes at 96 pass untouched, while 8 bytes at 96 meet the fault with 4
    // allowed; from position 100 on, none are.
    if (g_fault.offset >= position + n) return false;
    *allowed = g_fault.offset > position ? g_fault.offset - position : 0;
  } else {
    *allowed = 0;
  }
  *error = g_fault.error;
  return true;
}

}  // namespace fault_detail
}  // namespace kelvaros::platform
