// File on every system: the loops that move whole requests, the position,
// the error of the last operation and the injected fault (fault.h), over
// the per-system primitives of file_os.h.
#include <algorithm>
#include <utility>

#include "platform/fault.h"
#include "platform/file_os.h"
#include "platform/platform.h"

namespace kelvaros::platform {
namespace {

// One system call moves at most this much (ReadFile and WriteFile take
// DWORD sizes; POSIX does the same for symmetry).
constexpr size_t kMaxTransfer = size_t{1} << 30;

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      position_(std::exchange(other.position_, 0)),
      last_error_(std::exchange(other.last_error_, 0)),
      faulty_(std::exchange(other.faulty_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
    position_ = std::exchange(other.position_, 0);
    last_error_ = std::exchange(other.last_error_, 0);
    faulty_ = std::exchange(other.faulty_, false);
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode) {
  Close();
  position_ = 0;
  file_os::Handle handle = kNoHandle;
  last_error_ = file_os::Open(path, mode, &handle, &position_);
  if (last_error_ != 0) {
    position_ = 0;
    return false;
  }
  handle_ = handle;
  faulty_ = fault_detail::Targets(path);
  return true;
}

bool File::OpenStandard(Standard which) {
  Close();
  position_ = 0;
  file_os::Handle handle = kNoHandle;
  last_error_ = file_os::OpenStandard(which, &handle);
  if (last_error_ != 0) return false;
  handle_ = handle;
  faulty_ = false;
  return true;
}

bool File::IsOpen() const { return handle_ != kNoHandle; }

bool File::Ready() const {
  last_error_ = handle_ == kNoHandle ? file_os::kErrorInvalidHandle : 0;
  return last_error_ == 0;
}

// Reads and writes share the loop: whole requests in pieces of at most
// kMaxTransfer, stopped by an error, the end of the file or no progress.
// An injected fault cuts the request at its offset and then reports its
// error.
size_t File::Read(void* buffer, size_t n) {
  if (!Ready()) return 0;
  uint32_t injected = 0;
  uint64_t allowed = 0;
  if (faulty_ && fault_detail::Meets(FaultOp::kRead, position_, n, &allowed, &injected)) {
    n = static_cast<size_t>(allowed);
  }
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    size_t got = 0;
    last_error_ = file_os::Read(handle_, out + done, std::min(n - done, kMaxTransfer), &got);
    if (last_error_ != 0 || got == 0) break;  // an error, or the end of the file
    done += got;
  }
  if (injected != 0 && done == n && last_error_ == 0) last_error_ = injected;
  position_ += done;
  return done;
}

bool File::Write(const void* buffer, size_t n) {
  if (!Ready()) return false;
  uint32_t injected = 0;
  uint64_t allowed = 0;
  if (faulty_ && fault_detail::Meets(FaultOp::kWrite, position_, n, &allowed, &injected)) {
    n = static_cast<size_t>(allowed);
  }
  const auto* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    size_t put = 0;
    last_error_ = file_os::Write(handle_, in + done, std::min(n - done, kMaxTransfer), &put);
    if (last_error_ != 0) break;
    if (put == 0) {  // no progress and no error: treat as a full disk
      last_error_ = kErrorDiskFull;
      break;
    }
    done += put;
  }
  if (injected != 0 && done == n && last_error_ == 0) last_error_ = injected;
  position_ += done;
  return done == n && last_error_ == 0;
}

bool File::Seek(uint64_t position) {
  if (!Ready()) return false;
  last_error_ = file_os::Seek(handle_, position);
  if (last_error_ != 0) return false;
  position_ = position;
  return true;
}

uint64_t File::Position() const { return position_; }

bool File::Flush() {
  if (!Ready()) return false;
  uint32_t injected = 0;
  uint64_t allowed = 0;
  if (faulty_ && fault_detail::Meets(FaultOp::kFlush, position_, 0, &allowed, &injected)) {
    last_error_ = injected;
    return false;
  }
  last_error_ = file_os::Flush(handle_);
  return last_error_ == 0;
}

bool File::Size(uint64_t* size) const {
  if (!Ready()) return false;
  last_error_ = file_os::Size(handle_, size);
  return last_error_ == 0;
}

bool File::Close() {
  if (handle_ == kNoHandle) return true;
  // The handle is released even when closing it fails, so it is never
  // closed twice.
  uint32_t closed = file_os::Close(std::exchange(handle_, kNoHandle));
  uint32_t injected = 0;
  uint64_t allowed = 0;
  bool fails = std::exchange(faulty_, false) &&
               fault_detail::Meets(FaultOp::kClose, position_, 0, &allowed, &injected);
  position_ = 0;
  last_error_ = closed != 0 ? closed : fails ? injected : 0;
  return last_error_ == 0;
}

bool ReadSmallFile(const std::string& path, size_t max_size, std::string* bytes) {
  File file;
  uint64_t size = 0;
  if (!file.Open(path, File::Mode::kRead) || !file.Size(&size) || size > max_size) {
    return false;
  }
  bytes->assign(static_cast<size_t>(size), '\0');
  return file.Read(&(*bytes)[0], bytes->size()) == bytes->size();
}

}  // namespace kelvaros::platform
