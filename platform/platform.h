// The one OS seam of Kelvaros: files, sizes, free space, sleeping and the
// clock. posix/ and win32/ each implement all of it; nothing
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
constexpr uint32_t kErrorFileExists = 80;     // ERROR_FILE_EXISTS
// A symbolic link (a reparse point on Windows) stands at the name of a file
// to be created or replaced; it is never followed.
constexpr uint32_t kErrorIsLink = 1921;       // ERROR_CANT_RESOLVE_FILENAME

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
    kCreateNew,       // create; fails (kErrorFileExists) when the name exists
    kUpdate,          // existing file, written in place (no truncation)
    kReadUpdate,      // existing file, read and written in place (no truncation)
  };
  // The writing modes never open through a symbolic link at the last
  // component of the path: they fail with kErrorIsLink (kCreateNew with
  // kErrorFileExists), so a planted link cannot send the data elsewhere.

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(const std::string& path, Mode mode);
  // The process's standard input (read) or output (written) through a
  // handle of its own, closed with this object; the stream itself stays
  // open. Seek and Size mean nothing on a pipe.
  enum class Standard { kInput, kOutput };
  bool OpenStandard(Standard which);
  bool IsOpen() const;
  // Bytes read; fewer than n only at end of file or on an error (then
  // LastError() is nonzero).
  size_t Read(void* buffer, size_t n);
  // True when all n bytes were written.
  bool Write(const void* buffer, size_t n);
  bool Seek(uint64_t position);
  uint64_t Position() const;
  // Puts the written data and the file's size on the disk (fsync,
  // FlushFileBuffers); false when the system reports a failure.
  bool Flush();
  // Size of the open file; false when it cannot be read.
  bool Size(uint64_t* size) const;
  // Closes once; false when the close itself reported an error. Closing a
  // file that is not open is true.
  bool Close();
  // Error of the last failed operation on this object (0 when none). Every
  // call clears it first, so after a short Read a 0 here means end of file.
  uint32_t LastError() const { return last_error_; }

 private:
  // A descriptor on POSIX, a HANDLE on Windows (platform/file_os.h).
  static constexpr intptr_t kNoHandle = -1;
  // Clears the error; false (kErrorInvalidHandle) when the file is not open.
  bool Ready() const;

  intptr_t handle_ = kNoHandle;
  uint64_t position_ = 0;
  // Set by const calls (Size) too: it is the last call's result, not the
  // file's state.
  mutable uint32_t last_error_ = 0;
  bool faulty_ = false;  // the injected fault (fault.h) targets this file

  friend class FileLock;
};

// An exclusive lock on a file, through a handle of its own (flock on POSIX,
// LockFileEx on Windows), that every process and thread taking it through
// this class respects. The file may be closed, written through other
// handles, renamed and removed while the lock is held; the lock goes with
// the last of this object (or Release).
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the file at path (never through a symbolic link) and takes the
  // lock without waiting. False when the file cannot be opened, cannot be
  // locked here (a file system without locks), is gone, or another holder
  // has the lock; *contended (when given) tells the last two.
  bool Take(const std::string& path, bool* contended = nullptr);
  // True while the lock is held and path names the locked file itself.
  bool Covers(const std::string& path) const;
  // True while the lock is held and `file` is open on the locked file.
  bool Covers(const File& file) const;
  // Size of the locked file; false when it cannot be read.
  bool Size(uint64_t* size) const;
  void Release();

 private:
  intptr_t handle_ = -1;
};

// Reads a whole file of at most max_size bytes; false when it cannot be
// read or is larger.
bool ReadSmallFile(const std::string& path, size_t max_size, std::string* bytes);

// Size listed for the file in its folder, without opening it; 0 when the
// file is missing, empty, or cannot be looked up.
uint64_t FileSize(const std::string& path);

// Bytes free on the disk holding `folder` that the calling user may use.
// False when the query fails (missing folder, no medium).
bool FreeSpace(const std::string& folder, uint64_t* bytes);

// Bytes of memory the machine has (installed, not free); 0 when unknown.
uint64_t PhysicalMemory();

bool RemoveFile(const std::string& path);

// Creates the folder `path`, whose parent must exist. True when it was made
// or already is a folder; otherwise false, with *reason set to the system's
// words for the failure (UTF-8).
bool CreateFolder(const std::string& path, std::string* reason);

// Whether a folder is at path (not a file; false when nothing is there).
bool IsFolder(const std::string& path);

// Whether the file at path opens for reading, as a source does; otherwise
// false, with *reason set to the system's words for the failure (UTF-8).
bool OpensForReading(const std::string& path, std::string* reason);

// Renames `from` to `to` on one volume in one step. With replace, a file at
// `to` (a link itself, never what it points at) is replaced; without, the
// rename fails with kErrorFileExists when `to` exists. *error is the
// system's reason on failure.
bool RenameFile(const std::string& from, const std::string& to, bool replace, uint32_t* error);

// Puts a closed file's data on the disk; false when it cannot be opened or
// flushed.
bool SyncFile(const std::string& path);
// Puts a folder's entries (names created, renamed or removed) on the disk.
// Always true where the system keeps them with the files (Windows).
bool SyncFolder(const std::string& folder);

// What tells whether a file changed: its identity on its volume, size,
// modification time and (where the system has one) change time.
struct FileStamp {
  uint64_t volume = 0;
  uint64_t id = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // system units, compared only
  int64_t changed = 0;
  bool operator==(const FileStamp& o) const {
    return volume == o.volume && id == o.id && size == o.size && modified == o.modified &&
           changed == o.changed;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
// False when the file cannot be looked up.
bool StampOf(const std::string& path, FileStamp* stamp);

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

// The texts a set records (its base and output names, the self-joining
// texts) are in the code page of the Windows programs: the ANSI code page,
// 936 (GBK) on the Chinese systems they are made for. On Windows the
// programs work in that code page and the two conversions below are the
// identity. Elsewhere names are UTF-8, converted to and from the chosen code
// page with the system's converter.
// Whether the user reads messages in Chinese: on POSIX the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty (the order gettext
// follows) names a zh locale; on Windows the user's interface language is
// Chinese.
bool UserLanguageIsChinese();

inline constexpr uint32_t kDefaultRecordCodePage = 936;
inline constexpr uint32_t kUtf8CodePage = 65001;

// The code page recorded texts are in.
uint32_t RecordCodePage();
// Chooses the code page of recorded texts. False, with *reason (UTF-8),
// when it cannot be used here: on POSIX one of the Windows ANSI code pages
// (874, 932, 936, 949, 950, 1250 to 1258) whose converter the system has, or
// 65001 (texts recorded as they are, UTF-8); on Windows only the system's.
bool SetRecordCodePage(uint32_t code_page, std::string* reason);

// A text as the set records it; false when the code page has no characters
// for it or the text is not UTF-8 (never on Windows, nor with 65001).
bool NativeToRecorded(const std::string& text, std::string* recorded);

// A recorded text as the system names files; never fails. ASCII stays as it
// is; text that is valid UTF-8 is taken as UTF-8 (a set the Linux program
// made before it converted names, or with 65001); else text the code page
// can read is converted; anything else is kept byte for byte.
std::string RecordedToNative(const std::string& recorded);

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void SleepMs(uint32_t ms);

// Calendar time in whole seconds.
int64_t NowSeconds();

}  // namespace kelvaros::platform
