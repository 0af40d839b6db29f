// Arithmetic in GF(2^16) with the generator polynomial 0x1100B, the field of
// PAR 2.0 recovery data, and the multiply-add over whole blocks that makes
// up nearly all the cost of making and using recovery slices.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros::recovery {

uint16_t GfMultiply(uint16_t a, uint16_t b);
// a / b; b must not be 0.
uint16_t GfDivide(uint16_t a, uint16_t b);
uint16_t GfPower(uint16_t base, uint32_t exponent);

// The constant of input slice `index` (0-based, in the order of the set's
// files and their slices): 2^n for the index-th n that is not a multiple of
// 3, 5, 17 or 257, so that every constant has order 65535. 32768 exist.
uint16_t InputSliceConstant(uint32_t index);
inline constexpr uint32_t kMaxInputSlices = 32768;

// dst ^= factor * src, for `length` bytes read as little-endian 16-bit words
// (length even). Runs the last method of gf16_methods::Methods that
// cpu_features allows.
void MulAdd(uint8_t* dst, const uint8_t* src, size_t length, uint16_t factor);

// The methods behind MulAdd, reachable for tests and benchmarks; all give
// the same bytes. Each takes the same arguments as MulAdd.
namespace gf16_methods {
using MulAddFunction = void (*)(uint8_t*, const uint8_t*, size_t, uint16_t);
struct Method {
  const char* name;
  uint32_t needs;           // cpu_features bits
  MulAddFunction function;  // nullptr when this build lacks it
};
// Portable first, then the vector methods this build has: SSSE3 and AVX2
// on x86, AVX-512 and GFNI on 64-bit x86 outside Windows.
const Method* Methods(size_t* count);
void MulAddPortable(uint8_t* dst, const uint8_t* src, size_t length, uint16_t factor);
}  // namespace gf16_methods

}  // namespace kelvaros::recovery
