// SHA-1 by nettle.
#include "platform/sha1.h"

#include <nettle/sha1.h>

namespace kelvaros::platform {

// Feeds bytes in order into a nettle context held behind the header's pointer and returns the
// 20-byte digest; the nettle calls used here report no failure, so ok() is constant.
struct Sha1Stream::State {
  sha1_ctx context;
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>()) { sha1_init(&state_->context); }

Sha1Stream::~Sha1Stream() = default;

bool Sha1Stream::ok() const { return true; }

void Sha1Stream::Add(const uint8_t* data, size_t n) { sha1_update(&state_->context, n, data); }

Sha1Value Sha1Stream::Finish() {
  Sha1Value value{};
  sha1_digest(&state_->context, value.size(), value.data());
  return value;
}

}  // namespace kelvaros::platform
