// The authenticated cipher's glue over libsodium: a key from a password by
// Argon2id, one chunk sealed or opened with XChaCha20-Poly1305 (IETF), the
// password check value, and wiping of secrets. Memory only: where the salt,
// the nonce prefix, the cost and the check value stand in a set is the set
// layout's business (docs/sealed-sets.md).
//
// A chunk's 24-byte nonce is the set's 16-byte random prefix, the chunk's
// index (7 bytes, little-endian) and one kind byte: 0 for a chunk that more
// chunks follow, 1 for the final chunk, 2 for the password check value. A
// chunk therefore opens only at its own index, with its own finality and
// under the same associated data; a reader that opens the chunks it finds
// by their position (the last one as final) refuses a changed byte, a
// swapped, dropped or repeated chunk, a cut-off sequence, a final chunk
// that is not last and changed associated data, at the chunk where it
// happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvaros {

inline constexpr size_t kSealKeyBytes = 32;
inline constexpr size_t kSealSaltBytes = 16;
inline constexpr size_t kSealNoncePrefixBytes = 16;
inline constexpr size_t kSealTagBytes = 16;  // a sealed chunk is this much longer
// A chunk index fits in the nonce's 7 index bytes.
inline constexpr uint64_t kSealMaxChunks = uint64_t{1} << 56;
// The check value: 16 zero bytes sealed, with their tag.
inline constexpr size_t kSealCheckBytes = 16 + kSealTagBytes;

// Argon2id's cost (libsodium runs it with one lane): passes over memory and
// the memory in KiB. Stored with each set, so later versions can raise it.
struct SealCost {
  uint32_t passes = 0;
  uint32_t memory_kib = 0;
};
// The cost new sets get: about half a second of one core and 64 MiB for
// one derivation on the build machine (bench/sealed_kdf_bench.cpp, figures
// in docs/sealed-sets.md).
inline constexpr SealCost kSealDefaultCost{14, 64 * 1024};
// What a reader accepts: a damaged or hostile set must not make a join
// allocate gigabytes or run for minutes before it can say anything.
inline constexpr uint32_t kSealMaxPasses = 32;
inline constexpr uint32_t kSealMaxMemoryKib = 1024 * 1024;  // 1 GiB
inline constexpr uint32_t kSealMinMemoryKib = 8;            // Argon2id's least
bool SealCostAcceptable(const SealCost& cost);

// sodium_init, once per program, from any thread; false when the library
// cannot run (every other function here calls it first).
bool SealInit();

// Fills out[0..n) with bytes from the system's secure random source (the
// salt and the nonce prefix of a new set); false when there is none.
bool SealRandomBytes(uint8_t* out, size_t n);

// Overwrites n bytes with zeros in a way the compiler keeps.
void WipeBytes(void* at, size_t n);
// Overwrites a string's bytes, then empties it. Copies the string made
// earlier (a reallocation, a copy) are not reached: keep secrets in few
// places.
void WipeString(std::string* secret);

// A derived key; wiped when it goes. Not copyable, so it stays in one place.
class SealKey {
 public:
  SealKey() = default;
  ~SealKey();
  SealKey(const SealKey&) = delete;
  SealKey& operator=(const SealKey&) = delete;

  const uint8_t* bytes() const { return bytes_; }
  uint8_t* mutable_bytes() { return bytes_; }

 private:
  uint8_t bytes_[kSealKeyBytes] = {};
};

// Derives the key from the password's bytes with Argon2id (version 1.3,
// one lane) over the salt at the given cost. False when the cost is not
// acceptable or the memory cannot be had.
bool DeriveSealKey(const std::string& password, const uint8_t salt[kSealSaltBytes],
                   const SealCost& cost, SealKey* key);

// Seals and opens the chunks of one set: the key, the set's nonce prefix
// and the associated data (the set's header fields) are fixed for its life.
// Seal and Open may be called from several threads at once.
class SealedChunks {
 public:
  SealedChunks(const SealKey& key, const uint8_t prefix[kSealNoncePrefixBytes],
               std::string associated_data);
  ~SealedChunks();
  SealedChunks(const SealedChunks&) = delete;
  SealedChunks& operator=(const SealedChunks&) = delete;

  // Seals in[0..n) as chunk `index` into out[0..n + kSealTagBytes); in and
  // out may be the same buffer. False (nothing written) when index is not
  // below kSealMaxChunks.
  bool Seal(uint64_t index, bool final, const uint8_t* in, size_t n, uint8_t* out) const;
  // Opens a sealed chunk of `sealed` bytes into out[0..sealed -
  // kSealTagBytes); in and out may be the same buffer. False when the
  // chunk is not this set's chunk `index` of that finality, or any byte of
  // it or of the associated data has changed; out then holds no plain byte
  // (the tag is checked first).
  bool Open(uint64_t index, bool final, const uint8_t* in, size_t sealed, uint8_t* out) const;

  // The password check value for this key and prefix; it binds no
  // associated data, so that a wrong password is told apart from a changed
  // header.
  void MakeCheck(uint8_t check[kSealCheckBytes]) const;
  // True when the check value was made with this key and prefix.
  bool CheckMatches(const uint8_t check[kSealCheckBytes]) const;

 private:
  uint8_t key_[kSealKeyBytes];
  uint8_t prefix_[kSealNoncePrefixBytes];
  std::string associated_data_;
};

}  // namespace kelvaros
