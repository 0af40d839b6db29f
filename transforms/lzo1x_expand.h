// Our own LZO1X expander: strictly bounded, fast where both buffers have
// room for wide copies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros {

// Expands the LZO1X stream in[0..c) into out[0..capacity). True only when
// the stream is complete and valid: every match reaches back no further
// than out[0], the output fits in capacity, and the end marker is the last
// thing in the input (all c bytes consumed). *produced gets the number of
// bytes expanded (on failure, how far the expansion got).
//
// Never reads outside in[0..c) and never writes outside out[0..capacity),
// whatever the input. Bytes of out past *produced may be overwritten:
// wide copies use them as scratch.
bool Lzo1xExpand(const uint8_t* in, size_t c, uint8_t* out, size_t capacity,
                 size_t* produced);

}  // namespace kelvaros
