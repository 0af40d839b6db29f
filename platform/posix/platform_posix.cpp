// The platform layer on POSIX systems: descriptors, stat and statvfs.
// Errors are reported with the Windows error numbers declared in platform.h.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // 64-bit off_t on 32-bit systems too
#endif

#include "platform/platform.h"
#include "platform/file_os.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace kelvaros::platform {

// Carries out the platform layer with direct POSIX calls. The file_os primitives return 0 or a
// mapped error number and leave request loops and positions to File; the functions after them
// mostly take a path and answer with a bool. Calls a signal may interrupt are repeated where they
// are made. errno is shared by all of this, so a failure path that reports an error reads it
// before closing the descriptor, since close may overwrite it.
const char kPathSeparator = '/';

using file_os::kErrorInvalidHandle;
using file_os::kErrorInvalidParameter;
using file_os::kNoHandle;

namespace {

constexpr uint32_t kErrorGenFailure = 31;         // ERROR_GEN_FAILURE

// errno to the Windows error number a caller on Windows would see.
uint32_t MapErrno(int error) {
  // No case yields 0, because File takes 0 as success. Several errno values share a number, so the
  // mapping cannot be reversed: EACCES, EPERM and EISDIR all become 5.
  switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return 3;                 // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE: return 4;                  // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EROFS: return 19;                  // ERROR_WRITE_PROTECT
    case EBUSY:
    case ETXTBSY: return 32;                // ERROR_SHARING_VIOLATION
    case EEXIST: return kErrorFileExists;
    case ELOOP: return kErrorIsLink;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kErrorDiskFull;
    case ENAMETOOLONG: return 206;          // ERROR_FILENAME_EXCED_RANGE
    case EFBIG:
    case EOVERFLOW: return 223;             // ERROR_FILE_TOO_LARGE
    case EIO: return 1117;                  // ERROR_IO_DEVICE
    default: return kErrorGenFailure;
  }
}

uint32_t LastErrno() { return MapErrno(errno); }

// O_CLOEXEC keeps the descriptor out of programs this process starts. `mode` counts only with
// O_CREAT, and the umask is taken from it.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens path read-only and fills *info; -1 with *error set on failure. A
// folder is refused with "access denied", as Windows does.
int OpenForReading(const std::string& path, struct stat* info, uint32_t* error) {
  int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = LastErrno();
    return -1;
  }
  // Asking the open descriptor, not the path, describes the very file that was opened, even if the
  // name has been replaced since.
  if (::fstat(fd, info) != 0) {
    *error = LastErrno();
    ::close(fd);
    return -1;
  }
  // open() with O_RDONLY succeeds on a folder, so without this check the failure would come only
  // at the first read.
  if (S_ISDIR(info->st_mode)) {
    *error = kErrorAccessDenied;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// ------------------------------------------------------ File primitives

namespace file_os {

// *handle is set only on success; on failure no descriptor stays open. The reading modes follow
// symbolic links, while the writing ones refuse them through O_NOFOLLOW or O_EXCL.
uint32_t Open(const std::string& path, File::Mode mode, Handle* handle, uint64_t* end) {
  *end = 0;
  int fd = -1;
  switch (mode) {
    case File::Mode::kRead:
    case File::Mode::kReadSequential: {
      struct stat info;
      uint32_t error = 0;
      fd = OpenForReading(path, &info, &error);
      // The error comes from OpenForReading rather than errno, which says nothing about a refused
      // folder.
      if (fd < 0) return error;
#ifdef POSIX_FADV_SEQUENTIAL
      if (mode == File::Mode::kReadSequential) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
      }
#endif
      break;
    }
    case File::Mode::kWrite:
      fd = OpenRetrying(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW, 0666);
      break;
    case File::Mode::kAppend:
      // With O_APPEND the system puts each write at the current end of the file, whatever the
      // descriptor's offset.
      fd = OpenRetrying(path.c_str(), O_CREAT | O_WRONLY | O_APPEND | O_NOFOLLOW, 0666);
      break;
    case File::Mode::kUpdate:
      // Without O_CREAT a missing file fails with ENOENT, reported as 2.
      fd = OpenRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW);
      break;
    case File::Mode::kReadUpdate:
      fd = OpenRetrying(path.c_str(), O_RDWR | O_NOFOLLOW);
      break;
    case File::Mode::kCreateNew:
      // O_EXCL fails on any existing name, a dangling link included.
      fd = OpenRetrying(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
      break;
  }
  if (fd < 0) return LastErrno();
  // A newly opened descriptor stands at offset 0 even with O_APPEND. Seeking to the end gives the
  // size: for a file of 500 bytes *end becomes 500, which File::Open takes as its starting
  // position.
  if (mode == File::Mode::kAppend) {
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
      uint32_t error = LastErrno();
      ::close(fd);
      return error;
    }
    *end = static_cast<uint64_t>(size);
  }
  *handle = fd;
  return 0;
}

uint32_t Read(Handle handle, void* buffer, size_t n, size_t* moved) {
  *moved = 0;
  ssize_t got;
  // EINTR means that nothing was transferred, so the same request can be repeated without losing
  // or doubling bytes.
  do {
    got = ::read(static_cast<int>(handle), buffer, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return LastErrno();
  *moved = static_cast<size_t>(got);
  return 0;
}

uint32_t Write(Handle handle, const void* buffer, size_t n, size_t* moved) {
  *moved = 0;
  ssize_t put;
  do {
    put = ::write(static_cast<int>(handle), buffer, n);
  } while (put < 0 && errno == EINTR);
  // A short write counts as success here; File::Write continues with the rest from *moved.
  if (put < 0) return LastErrno();
  *moved = static_cast<size_t>(put);
  return 0;
}

uint32_t Seek(Handle handle, uint64_t position) {
  // Checked before the cast, since off_t is signed: with 64 bits the largest offset is 2^63 - 1,
  // and 2^63 would turn negative.
  if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return kErrorInvalidParameter;
  }
  if (::lseek(static_cast<int>(handle), static_cast<off_t>(position), SEEK_SET) < 0) {
    return LastErrno();
  }
  return 0;
}

uint32_t Flush(Handle handle) {
  int result;
  do {
    result = ::fsync(static_cast<int>(handle));
  } while (result != 0 && errno == EINTR);
  return result != 0 ? LastErrno() : 0;
}

uint32_t Size(Handle handle, uint64_t* size) {
  struct stat info;
  if (::fstat(static_cast<int>(handle), &info) != 0) return LastErrno();
  *size = static_cast<uint64_t>(info.st_size);
  return 0;
}

uint32_t OpenStandard(File::Standard which, Handle* handle) {
  // The duplicate takes the lowest free descriptor and shares its offset with the standard stream.
  // Closing the duplicate leaves the stream open.
  const int fd = ::fcntl(which == File::Standard::kInput ? STDIN_FILENO : STDOUT_FILENO,
                         F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return LastErrno();
  *handle = fd;
  return 0;
}

uint32_t Close(Handle handle) {
  // The descriptor is released even when close fails (EINTR included): it
  // is never closed again.
  return ::close(static_cast<int>(handle)) != 0 ? LastErrno() : 0;
}

}  // namespace file_os

// ------------------------------------------------------------ functions

uint64_t FileSize(const std::string& path) {
  struct stat info;
  // Folders, pipes and devices count as 0 too. A symbolic link gives the size of its target.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool UserLanguageIsChinese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    // The first variable with a value decides, even against a later one: LC_ALL=en_US with
    // LANG=zh_CN gives false.
    if (value != nullptr && *value != '\0') return strncmp(value, "zh", 2) == 0;
  }
  return false;
}

bool FreeSpace(const std::string& folder, uint64_t* bytes) {
  // An empty folder is the current one (a piece path without a folder).
  const char* path = folder.empty() ? "." : folder.c_str();
  struct stat info;
  // statvfs would accept a plain file's path as well, so the folder is checked first.
  if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  struct statvfs disk;
  int result;
  do {
    result = ::statvfs(path, &disk);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  // f_bavail leaves out the blocks kept for the superuser.
  uint64_t unit = disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize;
  *bytes = static_cast<uint64_t>(disk.f_bavail) * unit;
  return true;
}

uint64_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  // Both factors are widened before multiplying: 1048576 pages of 4096 bytes are 4 GiB, too much
  // for a 32-bit long.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

FileLock::~FileLock() { Release(); }

bool FileLock::Take(const std::string& path, bool* contended) {
  // flock ties the lock to the open file, so a lock still held by this object would make its own
  // second attempt fail.
  Release();
  if (contended != nullptr) *contended = false;
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe. Reading access is
  // enough for an exclusive flock.
  int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // ENOENT is the "gone" case; other open failures leave *contended false.
    if (contended != nullptr) *contended = errno == ENOENT;
    return false;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // EWOULDBLOCK means another holder has the lock. Any other error means that locking failed for
    // another reason.
    if (contended != nullptr) *contended = errno == EWOULDBLOCK;
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

// lstat keeps a link at path from passing for the locked file. Once the file is renamed and a new
// one takes its name, the inodes differ and the answer is false; the held descriptor keeps the old
// inode from being reused meanwhile.
bool FileLock::Covers(const std::string& path) const {
  struct stat held;
  struct stat named;
  return handle_ != kNoHandle && ::fstat(static_cast<int>(handle_), &held) == 0 &&
         ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Compares two open descriptors, so the answer holds even after the file is renamed or removed.
bool FileLock::Covers(const File& file) const {
  struct stat held;
  struct stat open;
  return handle_ != kNoHandle && file.handle_ != kNoHandle &&
         ::fstat(static_cast<int>(handle_), &held) == 0 &&
         ::fstat(static_cast<int>(file.handle_), &open) == 0 && held.st_dev == open.st_dev &&
         held.st_ino == open.st_ino;
}

bool FileLock::Size(uint64_t* size) const {
  struct stat held;
  if (handle_ == kNoHandle || ::fstat(static_cast<int>(handle_), &held) != 0) return false;
  *size = static_cast<uint64_t>(held.st_size);
  return true;
}

void FileLock::Release() {
  // Closing the descriptor releases the lock.
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  // Makes a second Release, or the destructor after it, do nothing. Otherwise it could close an
  // unrelated file that had since received the same descriptor number.
  handle_ = kNoHandle;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool CreateFolder(const std::string& path, std::string* reason) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Saved because the stat below may overwrite errno, and *reason must describe the mkdir failure.
  int error = errno;
  struct stat info;
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return true;
  }
  *reason = std::strerror(error);
  return false;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool OpensForReading(const std::string& path, std::string* reason) {
  int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  struct stat info;
  // The open alone does not prove readability, since a folder opens too; it is turned into EISDIR
  // here. The value is kept in `error` across the close.
  int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  ::close(fd);
  if (error != 0) *reason = std::strerror(error);
  return error == 0;
}

bool RenameFile(const std::string& from, const std::string& to, bool replace, uint32_t* error) {
  *error = 0;
  // rename() replaces a link at `to` itself and never follows it.
  if (replace) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = LastErrno();
    return false;
  }
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // EINVAL and ENOSYS can mean that the file system or the kernel lacks this call, so they lead to
  // the link method below. Other errors, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS) {
    *error = LastErrno();
    return false;
  }
#endif
  // Without an atomic no-replace rename: a new hard link fails on any
  // existing name, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) {
    *error = LastErrno();
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

namespace {
// fsync covers the file's data whichever descriptor wrote it, so a fresh read-only one will do.
bool SyncPath(const std::string& path, int flags) {
  int fd = OpenRetrying(path.c_str(), flags);
  if (fd < 0) return false;
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  // close stands first so that the descriptor is released even when fsync failed.
  return ::close(fd) == 0 && result == 0;
}
}  // namespace

bool SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY | O_NOFOLLOW); }

bool SyncFolder(const std::string& folder) {
  return SyncPath(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY);
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  stamp->volume = static_cast<uint64_t>(info.st_dev);
  stamp->id = static_cast<uint64_t>(info.st_ino);
  stamp->size = static_cast<uint64_t>(info.st_size);
  // Seconds and nanoseconds join in one count: 2 s and 5 ns give 2000000005. Two changes within
  // the same second can thus still differ.
  stamp->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp->changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return true;
}

bool ListFiles(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
    // stat follows links, so a link to a plain file is listed, while a dangling one is left out.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names->push_back(name);
  }
  ::closedir(dir);
  return true;
}

// Hard links and symbolic links to one file count as the same. If either path is missing, the
// answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat info_a;
  struct stat info_b;
  if (::stat(a.c_str(), &info_a) != 0 || ::stat(b.c_str(), &info_b) != 0) {
    return false;
  }
  return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

// In UTF-8 each byte of a multi-byte character is 0x80 or above, so a '/' byte is always a real
// separator.
bool IsLeadByte(unsigned char) { return false; }

std::string NativeToUtf8(const std::string& text) { return text; }

void SleepMs(uint32_t ms) {
  if (ms == 0) {
    ::sched_yield();
    return;
  }
  struct timespec wait;
  // nanosleep refuses a tv_nsec of a full second or more, hence the split: 1500 ms become 1 s and
  // 500000000 ns.
  wait.tv_sec = static_cast<time_t>(ms / 1000);
  wait.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // Receives the time remaining after a signal, so the loop sleeps only the rest and not the whole
  // wait again.
  struct timespec left;
  while (::nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

int64_t NowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

}  // namespace kelvaros::platform
