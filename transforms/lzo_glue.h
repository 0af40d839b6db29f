// LZO1X-1 glue: chunk size, the worst-case bound, compression with the
// caller's work memory, and bounded expansion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros {

constexpr size_t kLzoChunk = 409600;  // bytes of source per record, at most

// Largest LZO1X-1 output for u input bytes.
constexpr size_t LzoWorstCase(size_t u) { return u + u / 16 + 64 + 3; }
constexpr size_t kLzoMaxRecord = LzoWorstCase(kLzoChunk);  // 435,267

// lzo_init(); true when the library accepted its types.
bool LzoInit();

// Bytes of work memory a compression needs. LzoCompressWith compresses
// in[0..u) (u <= kLzoChunk) into out, which holds at least LzoWorstCase(u)
// bytes, with the caller's block of that size (aligned for any type, as
// operator new gives), so that threads compressing at once each use their
// own; returns the compressed length c.
size_t LzoWorkMemorySize();
size_t LzoCompressWith(const uint8_t* in, size_t u, uint8_t* out, void* work);

// Expands c bytes into out (capacity bytes at most, never more);
// *out_length gets the number of bytes produced. False when the data are
// not a valid LZO1X stream or do not fit. Bytes of out past *out_length
// may be overwritten (transforms/lzo1x_expand.h).
bool LzoDecompress(const uint8_t* in, size_t c, uint8_t* out, size_t capacity,
                   size_t* out_length);

}  // namespace kelvaros
