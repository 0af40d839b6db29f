// LZO1X expansion, written from the published description of the stream.
//
// The stream is a series of instructions. Each one is a byte whose high bits
// say what it is, possibly followed by length bytes, a distance operand and
// up to three literals. How a byte below 16 reads depends on how many
// literals the previous instruction copied (the "state"):
//
//   0000LLLL            state 0: a run of L+3 literals (L = 0: long form,
//                       15 + the length bytes + 3); state becomes 4
//   0000DDSS HHHHHHHH   state 1..3: copy 2 bytes from distance H*4+D+1
//                       state 4:    copy 3 bytes from distance H*4+D+2049
//   0001HLLL ...        copy L+2 bytes (L = 0: long form, 7 + the length
//                       bytes + 2); then a little-endian 16-bit word W,
//                       distance 16384 + H*16384 + W/4; H = 0 and W/4 = 0
//                       is the end marker
//   001LLLLL ...        copy L+2 bytes (L = 0: long form, 31 + the length
//                       bytes + 2); then W, distance W/4 + 1
//   LLLDDDSS HHHHHHHH   (64..255) copy LLL+1 bytes (3..8) from distance
//                       H*8+D+1
//
// After every match, S (the low two bits of its last operand byte) literals
// follow and become the state. The long form of a length counts zero bytes
// as 255 each and adds the first non-zero byte. The first byte of a stream
// may instead be 18..255: a run of byte-17 literals (state: that count,
// or 4 for four and more).
//
// Bounds: every read is checked against the input's end and every write
// against the output's end before it happens, with counts (never pointers
// moved past an end). Where at least 16 bytes are left beyond a copy in
// both buffers, literals and matches are copied 8 or 16 bytes at a time and
// may write up to 15 bytes past their end; those bytes lie inside the
// buffer and the next copy overwrites them.
#include "transforms/lzo1x_expand.h"

#include <cstdint>
#include <cstring>

#include "transforms/bytes.h"

namespace kelvaros {
namespace {

constexpr size_t kWide = 16;

struct Cursor {
  const uint8_t* ip;
  const uint8_t* in_end;
  uint8_t* op;
  uint8_t* const out;
  uint8_t* const out_end;

  size_t InLeft() const { return static_cast<size_t>(in_end - ip); }
  size_t OutLeft() const { return static_cast<size_t>(out_end - op); }
};

// The long form of a length: zero bytes (255 each) up to the first
// non-zero byte, which is added, plus base. A count too large for size_t
// saturates at SIZE_MAX, which no buffer can hold. False when the input
// ends first.
inline bool ReadLongLength(Cursor& k, size_t base, size_t* length) {
  const uint8_t* start = k.ip;
  while (k.ip != k.in_end && *k.ip == 0) ++k.ip;
  if (k.ip == k.in_end) return false;
  const size_t zeros = static_cast<size_t>(k.ip - start);
  const size_t last = *k.ip++;
  if (zeros > (SIZE_MAX - 1024) / 255) {
    *length = SIZE_MAX;
  } else {
    *length = zeros * 255 + last + base;
  }
  return true;
}

inline bool CopyLiterals(Cursor& k, size_t n) {
  const size_t in_left = k.InLeft();
  const size_t out_left = k.OutLeft();
  if (n > in_left || n > out_left) return false;
  if (n <= kWide && in_left >= kWide && out_left >= kWide) {
    std::memcpy(k.op, k.ip, kWide);
  } else if (n <= 4 * kWide && in_left - n >= kWide && out_left - n >= kWide) {
    for (size_t i = 0; i < n; i += kWide) std::memcpy(k.op + i, k.ip + i, kWide);
  } else {
    std::memcpy(k.op, k.ip, n);
  }
  k.ip += n;
  k.op += n;
  return true;
}

// The 0..3 literals after a match.
inline bool CopyTrailing(Cursor& k, size_t n) {
  const size_t in_left = k.InLeft();
  const size_t out_left = k.OutLeft();
  if (in_left >= 4 && out_left >= 4) {
    std::memcpy(k.op, k.ip, 4);
  } else {
    if (n > in_left || n > out_left) return false;
    for (size_t i = 0; i < n; ++i) k.op[i] = k.ip[i];
  }
  k.ip += n;
  k.op += n;
  return true;
}

// Copies `length` bytes from `distance` back. A distance shorter than the
// length repeats the bytes between: the copy grows from the pattern's start
// in pieces that never overlap what they read (each piece doubles what is
// done, so it stays a whole number of periods).
inline bool CopyMatch(Cursor& k, size_t distance, size_t length) {
  const size_t behind = static_cast<size_t>(k.op - k.out);
  const size_t out_left = k.OutLeft();
  if (distance > behind || length > out_left) return false;
  uint8_t* const op = k.op;
  const uint8_t* const from = op - distance;
  if (out_left - length >= kWide - 1 && distance >= 8) {
    if (distance >= kWide) {
      for (size_t i = 0; i < length; i += kWide) std::memcpy(op + i, from + i, kWide);
    } else {
      for (size_t i = 0; i < length; i += 8) std::memcpy(op + i, from + i, 8);
    }
  } else if (distance >= length) {
    std::memcpy(op, from, length);
  } else if (distance == 1) {
    std::memset(op, *from, length);
  } else {
    size_t done = 0;
    while (done < length) {
      const size_t piece = done + distance < length - done ? done + distance : length - done;
      std::memcpy(op + done, from, piece);
      done += piece;
    }
  }
  k.op += length;
  return true;
}

bool Expand(Cursor& k) {
  if (k.ip == k.in_end) return false;
  size_t state = 0;
  if (*k.ip > 17) {
    const size_t n = static_cast<size_t>(*k.ip++) - 17;
    if (!CopyLiterals(k, n)) return false;
    state = n < 4 ? n : 4;
  }
  for (;;) {
    if (k.ip == k.in_end) return false;
    const size_t t = *k.ip++;
    size_t length = 0;
    size_t distance = 0;
    size_t trailing = 0;
    if (t >= 64) {
      if (k.ip == k.in_end) return false;
      length = (t >> 5) + 1;
      distance = (static_cast<size_t>(*k.ip++) << 3) + ((t >> 2) & 7) + 1;
      trailing = t & 3;
    } else if (t >= 16) {
      const bool far = t < 32;
      const size_t mask = far ? 7 : 31;
      if ((t & mask) != 0) {
        length = (t & mask) + 2;
      } else if (!ReadLongLength(k, mask + 2, &length)) {
        return false;
      }
      if (k.InLeft() < 2) return false;
      const size_t word = GetU16(k.ip);
      k.ip += 2;
      trailing = word & 3;
      if (far) {
        distance = ((t & 8) << 11) + (word >> 2);
        // The end marker: whatever its length and low bits say.
        if (distance == 0) return k.ip == k.in_end;
        distance += 16384;
      } else {
        distance = (word >> 2) + 1;
      }
    } else if (state == 0) {
      if (t != 0) {
        length = t + 3;
      } else if (!ReadLongLength(k, 15 + 3, &length)) {
        return false;
      }
      if (!CopyLiterals(k, length)) return false;
      state = 4;
      continue;
    } else {
      if (k.ip == k.in_end) return false;
      distance = (static_cast<size_t>(*k.ip++) << 2) + (t >> 2) + 1;
      if (state == 4) {
        distance += 2048;
        length = 3;
      } else {
        length = 2;
      }
      trailing = t & 3;
    }
    if (!CopyMatch(k, distance, length)) return false;
    // Always called, even for none: one branch less on the hot path.
    if (!CopyTrailing(k, trailing)) return false;
    state = trailing;
  }
}

}  // namespace

bool Lzo1xExpand(const uint8_t* in, size_t c, uint8_t* out, size_t capacity,
                 size_t* produced) {
  Cursor k{in, in + c, out, out, out + capacity};
  const bool ok = Expand(k);
  *produced = static_cast<size_t>(k.op - out);
  return ok;
}

}  // namespace kelvaros
