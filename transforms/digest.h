// Message digests of bytes told in order: SHA-256 (our sets' checksum
// files) and the kinds other tools' checksum files hold (CRC-32 of .sfv
// files, MD5, SHA-1, SHA-256, SHA-512). SHA-256 and SHA-512 come from
// libsodium, SHA-1 from the system's library (platform/sha1.h), CRC-32 and
// MD5 from this folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sha1.h"
#include "transforms/md5.h"

namespace kelvaros {

using Sha256Digest = std::array<uint8_t, 32>;

// SHA-256 of bytes told in order (libsodium's crypto_hash_sha256).
class Sha256Stream {
 public:
  Sha256Stream();
  void Add(const uint8_t* data, size_t n);
  Sha256Digest Finish();

 private:
  alignas(16) unsigned char state_[128];  // crypto_hash_sha256_state
};

enum class DigestKind { kCrc32, kMd5, kSha1, kSha256, kSha512 };

// Bytes of a digest of the kind (CRC-32: 4, its value big-endian, as an
// .sfv file writes it in hex).
size_t DigestBytes(DigestKind kind);
// "CRC-32", "MD5", "SHA-1", "SHA-256", "SHA-512".
const char* DigestName(DigestKind kind);

// A digest of any kind, of bytes told in order.
class AnyDigest {
 public:
  explicit AnyDigest(DigestKind kind);
  ~AnyDigest();
  AnyDigest(const AnyDigest&) = delete;
  AnyDigest& operator=(const AnyDigest&) = delete;
  DigestKind kind() const { return kind_; }
  void Add(const uint8_t* data, size_t n);
  // The digest's bytes; empty when the kind's library could not be had.
  std::vector<uint8_t> Finish();

 private:
  DigestKind kind_;
  uint32_t crc_ = 0;
  std::unique_ptr<Md5Digest> md5_;
  std::unique_ptr<platform::Sha1Stream> sha1_;
  std::unique_ptr<Sha256Stream> sha256_;
  alignas(16) unsigned char sha512_[256];  // crypto_hash_sha512_state
};

}  // namespace kelvaros
