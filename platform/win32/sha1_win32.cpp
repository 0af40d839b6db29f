// SHA-1 by the system's BCrypt.
#include "platform/sha1.h"

#include <windows.h>
#include <bcrypt.h>

namespace kelvaros::platform {

// Hashes through BCrypt under one flag for the whole stream: the constructor sets it, and the
// first failed call clears it for good. Add then skips its data and Finish returns zeros, so
// callers must look at ok() after Finish too.
struct Sha1Stream::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>()) {
  // The hash object's memory is kept by BCrypt itself (no buffer given).
  state_->ok = BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0) >= 0 &&
               BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) >= 0;
}

// The hash goes before the provider it was made from; handles never opened are still null and
// skipped.
Sha1Stream::~Sha1Stream() {
  if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

bool Sha1Stream::ok() const { return state_->ok; }

void Sha1Stream::Add(const uint8_t* data, size_t n) {
  while (state_->ok && n > 0) {
    // BCrypt takes 32-bit lengths, so 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    const ULONG part = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
    state_->ok = BCryptHashData(state_->hash, const_cast<PUCHAR>(data), part, 0) >= 0;
    data += part;
    n -= part;
  }
}

Sha1Value Sha1Stream::Finish() {
  Sha1Value value{};
  if (state_->ok) state_->ok = BCryptFinishHash(state_->hash, value.data(), value.size(), 0) >= 0;
  return value;
}

}  // namespace kelvaros::platform
