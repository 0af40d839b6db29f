// MD5 block rounds for several independent digests at once, one digest per
// vector lane (AVX-512: 16 lanes, AVX2: 8), chosen at run time through
// cpu_features (turning avx512 off gives 8 lanes, avx2 as well gives 1). A digest's
// chain of blocks cannot be shortened, but many chains side by side fill
// the vector units: hashing many files, or many slices of one, costs about
// what one chain costs alone. Md5Digest::AbsorbMany is the way in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvaros {

// The most chains one call of Md5BlocksInLanes works on together; 1 when
// the processor has no vector path (the calls then go one chain at a time).
size_t Md5LaneWidth();

// Advances states[i] (four words each) by `blocks` 64-byte blocks read from
// data[i], for i < count; count may be any number, lanes are filled from it
// in groups of Md5LaneWidth().
void Md5BlocksInLanes(uint32_t* const* states, const uint8_t* const* data, size_t count,
                      size_t blocks);

// The same with the one-chain rounds only, whatever the processor: what
// the vector paths are compared with.
void Md5BlocksOneByOne(uint32_t* const* states, const uint8_t* const* data, size_t count,
                       size_t blocks);

// Per-step additive constants: floor(|sin(i + 1)| * 2^32), RFC 1321 3.4.
extern const uint32_t kMd5Sine[64];

// One block of one chain: the rounds Md5Digest uses.
void Md5Transform(uint32_t state[4], const uint8_t block[64]);

}  // namespace kelvaros
