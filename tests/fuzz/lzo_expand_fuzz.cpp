// Fuzz target: our LZO1X expander against liblzo2's safe expander. The
// first two bytes (little-endian) give the output's capacity, the rest is
// the stream. Both must take the same decision and, when they accept, give
// the same bytes; the buffers are exactly their size, so any access outside
// them is a sanitizer report.
#include <lzo/lzo1x.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "transforms/lzo1x_expand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) std::abort();
  if (size < 2) return 0;
  const size_t capacity = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
  const uint8_t* stream = data + 2;
  const size_t c = size - 2;

  std::unique_ptr<uint8_t[]> ours(new uint8_t[capacity]);
  std::unique_ptr<uint8_t[]> reference(new uint8_t[capacity]);
  size_t ours_n = 0;
  const bool ours_ok = kelvaros::Lzo1xExpand(stream, c, ours.get(), capacity, &ours_n);
  lzo_uint reference_n = static_cast<lzo_uint>(capacity);
  const bool reference_ok =
      lzo1x_decompress_safe(stream, static_cast<lzo_uint>(c), reference.get(), &reference_n,
                            nullptr) == LZO_E_OK;
  if (ours_n > capacity) std::abort();
  if (ours_ok != reference_ok) std::abort();
  if (ours_ok && (ours_n != reference_n ||
                  std::memcmp(ours.get(), reference.get(), ours_n) != 0)) {
    std::abort();
  }
  return 0;
}
