// LZO1X-1 compression over liblzo2, and bounded expansion.
#include "transforms/lzo_glue.h"

#include <lzo/lzo1x.h>

#include <atomic>
#include <memory>

#include "transforms/lzo1x_expand.h"

namespace kelvaros {
namespace {

static_assert(kLzoMaxRecord == 435267, "worst case of a full chunk");

// The compressor's work memory: one block for the life of the program,
// made on first use (a function-local static, so the first use is
// thread-safe). Only a split compresses, so in practice one thread uses it;
// should two threads ever compress at once, the one that finds the block
// busy takes a temporary block for that call rather than waiting. A mutex
// would serialise the callers and a thread_local block would be made again
// for every worker thread; the try-lock keeps the one long-lived block and
// never blocks.
struct WorkMemory {
  std::unique_ptr<lzo_align_t[]> block{new lzo_align_t[BlockUnits()]};
  std::atomic_flag busy = ATOMIC_FLAG_INIT;

  static size_t BlockUnits() {
    return (LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) /
           sizeof(lzo_align_t);
  }
};

WorkMemory& SharedWorkMemory() {
  static WorkMemory memory;
  return memory;
}

}  // namespace

bool LzoInit() { return lzo_init() == LZO_E_OK; }

size_t LzoCompress(const uint8_t* in, size_t u, uint8_t* out) {
  WorkMemory& shared = SharedWorkMemory();
  std::unique_ptr<lzo_align_t[]> spare;
  lzo_align_t* work = shared.block.get();
  const bool own = !shared.busy.test_and_set(std::memory_order_acquire);
  if (!own) {
    spare.reset(new lzo_align_t[WorkMemory::BlockUnits()]);
    work = spare.get();
  }
  lzo_uint out_length = 0;
  // LZO1X-1 cannot fail with room for the worst case and its work memory.
  lzo1x_1_compress(in, static_cast<lzo_uint>(u), out, &out_length, work);
  if (own) shared.busy.clear(std::memory_order_release);
  return static_cast<size_t>(out_length);
}

size_t LzoWorkMemorySize() { return WorkMemory::BlockUnits() * sizeof(lzo_align_t); }

size_t LzoCompressWith(const uint8_t* in, size_t u, uint8_t* out, void* work) {
  lzo_uint out_length = 0;
  lzo1x_1_compress(in, static_cast<lzo_uint>(u), out, &out_length, work);
  return static_cast<size_t>(out_length);
}

bool LzoDecompress(const uint8_t* in, size_t c, uint8_t* out, size_t capacity,
                   size_t* out_length) {
  // Our own expander, bounded by c and capacity; liblzo2 compresses (and
  // serves the tests as the reference expander).
  return Lzo1xExpand(in, c, out, capacity, out_length);
}

}  // namespace kelvaros
