// LZO1X-1 compression over liblzo2, and bounded expansion.
#include "transforms/lzo_glue.h"

#include <lzo/lzo1x.h>

#include "transforms/lzo1x_expand.h"

namespace kelvaros {
namespace {

static_assert(kLzoMaxRecord == 435267, "worst case of a full chunk");

// Work memory in lzo_align_t units, rounded up.
constexpr size_t kWorkUnits =
    (LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t);

}  // namespace

bool LzoInit() { return lzo_init() == LZO_E_OK; }

size_t LzoWorkMemorySize() { return kWorkUnits * sizeof(lzo_align_t); }

size_t LzoCompressWith(const uint8_t* in, size_t u, uint8_t* out, void* work) {
  lzo_uint out_length = 0;
  // LZO1X-1 cannot fail with room for the worst case and its work memory.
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
