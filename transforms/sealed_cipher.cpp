// The authenticated cipher's glue over libsodium (sealed_cipher.h).
#include "transforms/sealed_cipher.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "transforms/bytes.h"

namespace kelvaros {

// Turns a password into a key with Argon2id and uses that key to seal and open numbered chunks, by
// way of libsodium. DeriveSealKey fills a SealKey; SealedChunks copies the key bytes and the nonce
// prefix, so the SealKey need not outlive the constructor call. Sealing, opening and the password
// check all take their nonce from MakeNonce and change no member, which lets threads share one
// object.
static_assert(kSealKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES, "key size");
static_assert(kSealKeyBytes >= crypto_pwhash_BYTES_MIN, "derived key size");
static_assert(kSealSaltBytes == crypto_pwhash_SALTBYTES, "salt size");
static_assert(kSealTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES, "tag size");
static_assert(kSealNoncePrefixBytes + 8 == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
              "nonce: prefix, 7 index bytes, the kind byte");

namespace {

// These values go into the nonce, so renumbering them would make existing chunks and check values
// fail to open.
enum NonceKind : uint8_t { kMoreFollow = 0, kFinal = 1, kCheck = 2 };

// The index must be below 2^56: the kind replaces byte 23, the index's top byte, so index 2^56
// would yield the same nonce as index 0.
void MakeNonce(const uint8_t* prefix, uint64_t index, NonceKind kind,
               uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES]) {
  std::memcpy(nonce, prefix, kSealNoncePrefixBytes);
  PutU64(nonce + kSealNoncePrefixBytes, index);
  nonce[kSealNoncePrefixBytes + 7] = kind;  // over the index's unused top byte
}

}  // namespace

bool SealInit() {
  static std::once_flag once;
  static bool ready = false;
  // sodium_init returns 1 when the library was already initialised, hence >= 0. A failure is
  // remembered, not retried.
  std::call_once(once, [] { ready = sodium_init() >= 0; });
  return ready;
}

bool SealRandomBytes(uint8_t* out, size_t n) {
  if (!SealInit()) return false;
  randombytes_buf(out, n);
  return true;
}

void WipeBytes(void* at, size_t n) { sodium_memzero(at, n); }

void WipeString(std::string* secret) {
  // The wipe comes before clear(), after which size() would be 0 and nothing would be overwritten.
  if (!secret->empty()) WipeBytes(&(*secret)[0], secret->size());
  secret->clear();
}

SealKey::~SealKey() { WipeBytes(bytes_, sizeof bytes_); }

// Both ends of each range are accepted. A default-constructed SealCost, with 0 passes, is refused.
bool SealCostAcceptable(const SealCost& cost) {
  return cost.passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN && cost.passes <= kSealMaxPasses &&
         cost.memory_kib >= kSealMinMemoryKib && cost.memory_kib <= kSealMaxMemoryKib &&
         uint64_t{cost.memory_kib} * 1024 <= crypto_pwhash_argon2id_MEMLIMIT_MAX;
}

bool DeriveSealKey(const std::string& password, const uint8_t salt[kSealSaltBytes],
                   const SealCost& cost, SealKey* key) {
  if (!SealInit() || !SealCostAcceptable(cost)) return false;
  // libsodium takes the memory in bytes: 65536 KiB becomes 67108864. The cost check above caps the
  // product at 2^30, which fits a 32-bit size_t.
  return crypto_pwhash(key->mutable_bytes(), kSealKeyBytes, password.data(), password.size(), salt,
                       cost.passes, static_cast<size_t>(cost.memory_kib) * 1024,
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

SealedChunks::SealedChunks(const SealKey& key, const uint8_t prefix[kSealNoncePrefixBytes],
                           std::string associated_data)
    : associated_data_(std::move(associated_data)) {
  SealInit();
  std::memcpy(key_, key.bytes(), sizeof key_);
  std::memcpy(prefix_, prefix, sizeof prefix_);
}

SealedChunks::~SealedChunks() { WipeBytes(key_, sizeof key_); }

// Callers must not seal different data under the same index and finality, since that would reuse a
// nonce with the same key. For n = 1000 the tag lands at out + 1000 and 1016 bytes are filled.
bool SealedChunks::Seal(uint64_t index, bool final, const uint8_t* in, size_t n,
                        uint8_t* out) const {
  if (index >= kSealMaxChunks) return false;
  uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  MakeNonce(prefix_, index, final ? kFinal : kMoreFollow, nonce);
  // The detached form writes the tag behind the data itself, so that in
  // and out may be one buffer.
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
      out, out + n, nullptr, in, n,
      reinterpret_cast<const uint8_t*>(associated_data_.data()), associated_data_.size(), nullptr,
      nonce, key_);
  return true;
}

bool SealedChunks::Open(uint64_t index, bool final, const uint8_t* in, size_t sealed,
                        uint8_t* out) const {
  // The length test keeps the subtraction below from wrapping; exactly 16 bytes is a valid, empty
  // chunk.
  if (sealed < kSealTagBytes || index >= kSealMaxChunks) return false;
  const size_t n = sealed - kSealTagBytes;
  uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  MakeNonce(prefix_, index, final ? kFinal : kMoreFollow, nonce);
  // The tag is checked before anything is written to out.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
          out, nullptr, in, n, in + n,
          reinterpret_cast<const uint8_t*>(associated_data_.data()), associated_data_.size(),
          nonce, key_) != 0) {
    // A separate output buffer ends up zeroed, so its earlier contents cannot pass for opened
    // data.
    if (out != in) WipeBytes(out, n);
    return false;
  }
  return true;
}

void SealedChunks::MakeCheck(uint8_t check[kSealCheckBytes]) const {
  uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  // Index 0 is shared with the first chunk, but kind 2 keeps the two nonces apart.
  MakeNonce(prefix_, 0, kCheck, nonce);
  const uint8_t known[kSealCheckBytes - kSealTagBytes] = {};
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(check, check + sizeof known, nullptr, known,
                                                      sizeof known, nullptr, 0, nullptr, nonce,
                                                      key_);
}

bool SealedChunks::CheckMatches(const uint8_t check[kSealCheckBytes]) const {
  uint8_t nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  MakeNonce(prefix_, 0, kCheck, nonce);
  uint8_t known[kSealCheckBytes - kSealTagBytes];
  const size_t n = sizeof known;
  // A different key or prefix normally fails here, at the tag.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(known, nullptr, check, n, check + n,
                                                          nullptr, 0, nonce, key_) != 0) {
    return false;
  }
  const uint8_t zeros[sizeof known] = {};
  // The opened bytes must also be the zeros MakeCheck sealed; sodium_memcmp compares them in
  // constant time.
  return sodium_memcmp(known, zeros, sizeof known) == 0;
}

}  // namespace kelvaros
