// The one OS seam of Kelvaros: files, sizes, free space, read-only mapping,
// sleeping and the clock. posix/ and win32/ each implement all of it; nothing
// above this layer includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaros::platform {

// Separator between folder and name: '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// Status codes follow Windows error numbering on every platform so that the
// checksum routines report the same codes everywhere.
constexpr uint32_t kErrorFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
constexpr uint32_t kErrorAccessDenied = 5;    // ERROR_ACCESS_DENIED
constexpr uint32_t kErrorNotEnoughMemory = 8; // ERROR_NOT_ENOUGH_MEMORY
constexpr uint32_t kErrorDiskFull = 112;      // ERROR_DISK_FULL

// A binary file handle (HANDLE on Windows, descriptor on POSIX) with 64-bit
// positions. Reads and writes are unbuffered and move whole requests: Read
// loops until n bytes or end of file; Write loops until all n bytes are out.
class File {
 public:
  enum class Mode {
    kRead,            // existing file, shared read
    kReadSequential,  // as kRead, with a sequential-scan hint
    kWrite,           // create or truncate
    kAppend,          // open existing or create, position at the end
  };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(const std::string& path, Mode mode);
  bool IsOpen() const;
  // Bytes read; fewer than n only at end of file or on an error (then
  // LastError() is nonzero).
  size_t Read(void* buffer, size_t n);
  // True when all n bytes were written.
  bool Write(const void* buffer, size_t n);
  bool Seek(uint64_t position);
  uint64_t Position() const;
  // Size of the open file; false when it cannot be read.
  bool Size(uint64_t* size) const;
  // Closes once; false when the close itself reported an error. Closing a
  // file that is not open is true.
  bool Close();
  // Error of the last failed operation on this object (0 when none). Every
  // call clears it first, so after a short Read a 0 here means end of file.
  uint32_t LastError() const { return last_error_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  uint64_t position_ = 0;
  uint32_t last_error_ = 0;
};

// Read-only mapping of a whole file, mapped one view at a time.
class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // 0 on success, otherwise an error code: the system's when the file cannot
  // be opened or mapped, 24 when its size cannot be read. An empty file opens
  // with size 0 and no mapping.
  uint32_t Open(const std::string& path);
  uint64_t size() const { return size_; }
  // Maps [offset, offset + length); offset is a multiple of 10 MiB. Returns
  // nullptr and sets *error on failure (a range outside the file or of
  // length 0 is refused). A previous view is unmapped first.
  const uint8_t* MapView(uint64_t offset, size_t length, uint32_t* error);
  void UnmapView();
  void Close();

 private:
#ifdef _WIN32
  void* file_ = nullptr;
  void* mapping_ = nullptr;
#else
  int fd_ = -1;
#endif
  void* view_ = nullptr;
  size_t view_length_ = 0;
  uint64_t size_ = 0;
};

// Size listed for the file in its folder, without opening it; 0 when the
// file is missing, empty, or cannot be looked up.
uint64_t FileSize(const std::string& path);

// Bytes free on the disk holding `folder` that the calling user may use.
// False when the query fails (missing folder, no medium).
bool FreeSpace(const std::string& folder, uint64_t* bytes);

bool RemoveFile(const std::string& path);

// Gives `from` the name `to`, replacing a file of that name (both in one
// folder). False when the system refuses.
bool RenameFile(const std::string& from, const std::string& to);

// Names of the plain files in `folder` (no folders, no "." or ".."), in no
// particular order. False when the folder cannot be read.
bool ListFiles(const std::string& folder, std::vector<std::string>* names);

// True when both paths name one existing file (same volume and file id).
bool SameFile(const std::string& a, const std::string& b);

// Whether byte c starts a double-byte character in the system code page
// (always false where paths are not in a double-byte code page).
bool IsLeadByte(unsigned char c);

// 8-bit system code page text to UTF-8, for texts shown with messages.
std::string NativeToUtf8(const std::string& text);
// UTF-8 to the 8-bit system code page (identity on POSIX).
std::string Utf8ToNative(const std::string& text);

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void SleepMs(uint32_t ms);

// Calendar time in whole seconds.
int64_t NowSeconds();

}  // namespace kelvaros::platform
