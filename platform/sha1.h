// SHA-1 from the system's well-kept library: nettle on POSIX systems,
// BCrypt on Windows. Only for checking other tools' checksum files
// (sha1sum's format); nothing of ours is protected by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvaros::platform {

using Sha1Value = std::array<uint8_t, 20>;

// SHA-1 of bytes told in order. A stream whose library could not be set up
// (Windows without the algorithm) reports it by ok() false.
class Sha1Stream {
 public:
  Sha1Stream();
  ~Sha1Stream();
  Sha1Stream(const Sha1Stream&) = delete;
  Sha1Stream& operator=(const Sha1Stream&) = delete;
  bool ok() const;
  void Add(const uint8_t* data, size_t n);
  Sha1Value Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelvaros::platform
