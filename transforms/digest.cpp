// Digests by kind, each from its library.
#include "transforms/digest.h"

#include <sodium.h>

#include <mutex>

#include "transforms/crc32.h"

namespace kelvaros {
namespace {

// Computes one of five digests over bytes fed in pieces. The kind given to AnyDigest's constructor
// selects which member is set up, and Add and Finish switch on the same stored kind, so the other
// members stay null or unset. The order is construct, Add as often as needed, then Finish once.
// The libsodium states live in plain byte arrays cast to the library's types, so these checks stop
// the build if a state outgrows its array.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "Sha256Stream::state_ too small");
static_assert(sizeof(crypto_hash_sha512_state) <= 256, "AnyDigest::sha512_ too small");
static_assert(crypto_hash_sha256_BYTES == 32, "a SHA-256 digest is 32 bytes");

// The hashes need no set-up; sodium_init only picks faster code paths, and
// a failure leaves the portable ones.
void InitSodium() {
  static std::once_flag once;
  // The result is tested only to consume it: the lambda returns normally either way, so call_once
  // counts the call as done and a failure is not retried.
  std::call_once(once, [] { if (sodium_init() < 0) return; });
}

}  // namespace

Sha256Stream::Sha256Stream() {
  InitSodium();
  crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(state_));
}

void Sha256Stream::Add(const uint8_t* data, size_t n) {
  crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(state_), data, n);
}

Sha256Digest Sha256Stream::Finish() {
  Sha256Digest digest{};
  crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(state_), digest.data());
  return digest;
}

// AnyDigest::Finish sizes its buffer from this, and MD5 and SHA-512 write straight into it, so a
// number too small here would make them write past the end.
size_t DigestBytes(DigestKind kind) {
  switch (kind) {
    case DigestKind::kCrc32: return 4;
    case DigestKind::kMd5: return 16;
    case DigestKind::kSha1: return 20;
    case DigestKind::kSha256: return 32;
    case DigestKind::kSha512: return 64;
  }
  return 0;
}

const char* DigestName(DigestKind kind) {
  switch (kind) {
    case DigestKind::kCrc32: return "CRC-32";
    case DigestKind::kMd5: return "MD5";
    case DigestKind::kSha1: return "SHA-1";
    case DigestKind::kSha256: return "SHA-256";
    case DigestKind::kSha512: return "SHA-512";
  }
  return "";
}

AnyDigest::AnyDigest(DigestKind kind) : kind_(kind) {
  switch (kind) {
    // Nothing to set up: crc_ is already 0, the start value Crc32Update expects.
    case DigestKind::kCrc32: break;
    case DigestKind::kMd5: md5_ = std::make_unique<Md5Digest>(); break;
    case DigestKind::kSha1: sha1_ = std::make_unique<platform::Sha1Stream>(); break;
    case DigestKind::kSha256: sha256_ = std::make_unique<Sha256Stream>(); break;
    case DigestKind::kSha512:
      // Needed here because this state is held inline; SHA-256 gets the same call from
      // Sha256Stream's constructor.
      InitSodium();
      crypto_hash_sha512_init(reinterpret_cast<crypto_hash_sha512_state*>(sha512_));
      break;
  }
}

AnyDigest::~AnyDigest() = default;

void AnyDigest::Add(const uint8_t* data, size_t n) {
  switch (kind_) {
    case DigestKind::kCrc32: crc_ = Crc32Update(crc_, data, n); break;
    case DigestKind::kMd5: md5_->Absorb(data, n); break;
    case DigestKind::kSha1: sha1_->Add(data, n); break;
    case DigestKind::kSha256: sha256_->Add(data, n); break;
    case DigestKind::kSha512:
      crypto_hash_sha512_update(reinterpret_cast<crypto_hash_sha512_state*>(sha512_), data, n);
      break;
  }
}

std::vector<uint8_t> AnyDigest::Finish() {
  std::vector<uint8_t> value(DigestBytes(kind_));
  switch (kind_) {
    case DigestKind::kCrc32:
      // Highest byte first: the shifts are 24, 16, 8 and 0, so 0xCBF43926 becomes CB F4 39 26.
      for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(crc_ >> (24 - 8 * i));
      break;
    case DigestKind::kMd5: md5_->Finish(value.data()); break;
    case DigestKind::kSha1: {
      const platform::Sha1Value sha1 = sha1_->Finish();
      // Add returns nothing, so a SHA-1 failure reaches the caller only here, as an empty vector
      // instead of 20 bytes.
      if (!sha1_->ok()) return {};
      value.assign(sha1.begin(), sha1.end());
      break;
    }
    case DigestKind::kSha256: {
      const Sha256Digest sha256 = sha256_->Finish();
      value.assign(sha256.begin(), sha256.end());
      break;
    }
    case DigestKind::kSha512:
      crypto_hash_sha512_final(reinterpret_cast<crypto_hash_sha512_state*>(sha512_), value.data());
      break;
  }
  return value;
}

}  // namespace kelvaros
