// The platform layer on Windows: ANSI (system code page) file functions and
// the disk free-space query.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/platform.h"
#include "platform/file_os.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace kelvaros::platform {

// Carries out the platform layer's file, lock, folder and text calls through Win32's ANSI
// functions, so paths are in the system code page. The file_os functions return 0 or an error
// number and pass handles as integers, which AsHandle turns back into system handles. A file is
// known by its volume serial number together with its 64-bit file index; StampOf, SameFile and
// FileLock::Covers rest on that pair, not on names. A FileLock keeps its handle open from Take to
// Release, and the lock lasts just as long.
const char kPathSeparator = '\\';

using file_os::kNoHandle;

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Shares reading only: while this handle is open nobody can open the file for writing or deletion,
// and this open itself fails if a writer already has the file.
HANDLE OpenForReading(const std::string& path, DWORD flags) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The system's words for an error number (UTF-8), without the full stop
// and line break they end with.
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // `text`, hence the odd cast and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 as
  // they are, since no arguments are given for them.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (length > 0) {
    // The first call only measures. `length` leaves out the closing null, so the UTF-8 size does
    // too and the string gets no stray zero byte.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                nullptr);
    if (n > 0) {
      utf8.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &utf8[0], n, nullptr,
                          nullptr);
    }
  }
  if (text != nullptr) LocalFree(text);
  // The system's texts end with a full stop and a line break.
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' ||
                           utf8.back() == '.')) {
    utf8.pop_back();
  }
  // A number the system has no text for still gives a usable reason, such as "error 12345".
  return utf8.empty() ? "error " + std::to_string(error) : utf8;
}

// Converts between two code pages through UTF-16; the text unchanged when
// the system cannot convert it.
std::string Recode(const std::string& text, UINT from, UINT to) {
  // The converters treat a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return text;
  // The Win32 calls take int lengths; a longer text would be cut or turn negative in the cast.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return text;
  }
  int in_length = static_cast<int>(text.size());
  int wide_length =
      MultiByteToWideChar(from, 0, text.data(), in_length, nullptr, 0);
  if (wide_length <= 0) return text;
  std::vector<wchar_t> wide(static_cast<size_t>(wide_length));
  // Each conversion runs twice, first to measure and then to fill; a second count that differs
  // from the first is taken as failure.
  if (MultiByteToWideChar(from, 0, text.data(), in_length, wide.data(),
                          wide_length) != wide_length) {
    return text;
  }
  int out_length = WideCharToMultiByte(to, 0, wide.data(), wide_length,
                                       nullptr, 0, nullptr, nullptr);
  if (out_length <= 0) return text;
  std::string out(static_cast<size_t>(out_length), '\0');
  if (WideCharToMultiByte(to, 0, wide.data(), wide_length, &out[0],
                          out_length, nullptr, nullptr) != out_length) {
    return text;
  }
  return out;
}

// Whether the last character of text is a backslash, stepping over
// double-byte characters whose second byte may be 0x5C.
bool EndsWithBackslash(const std::string& text) {
  // Walks from the start, because a byte alone does not tell whether it is a second half. For the
  // bytes 0x83 0x5C in code page 932, 0x83 sets the flag to false and 0x5C is skipped, so the
  // answer is false; for "a\" it is true.
  bool last_is_backslash = false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    last_is_backslash = c == '\\';
    if (IsDBCSLeadByte(c) && i + 1 < text.size()) ++i;
  }
  return last_is_backslash;
}

// True when a reparse point (a symbolic link or junction) stands at path.
bool IsReparsePoint(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without this test a missing path would pass for a
  // reparse point.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// ------------------------------------------------------ File primitives

namespace file_os {

// Opens `path` as `mode` asks and returns 0 or an error number. *handle is set only on success,
// and *end is the file's size for kAppend and 0 for the other modes.
uint32_t Open(const std::string& path, File::Mode mode, Handle* handle, uint64_t* end) {
  *end = 0;
  // Tested before the open, since CREATE_ALWAYS would already have emptied the file a link leads
  // to. The two reading modes follow links.
  if ((mode == File::Mode::kWrite || mode == File::Mode::kAppend ||
       mode == File::Mode::kUpdate || mode == File::Mode::kReadUpdate) &&
      IsReparsePoint(path)) {
    return kErrorIsLink;
  }
  HANDLE opened = INVALID_HANDLE_VALUE;
  // Sharing only reading keeps a second writer out for as long as the handle is open.
  auto open_for_writing = [&path](DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  switch (mode) {
    case File::Mode::kRead:
      opened = OpenForReading(path, 0);
      break;
    case File::Mode::kReadSequential:
      opened = OpenForReading(path, FILE_FLAG_SEQUENTIAL_SCAN);
      break;
    case File::Mode::kUpdate:
      opened = open_for_writing(OPEN_EXISTING);
      break;
    case File::Mode::kReadUpdate:
      opened = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case File::Mode::kCreateNew:
      opened = open_for_writing(CREATE_NEW);
      break;
    // CREATE_ALWAYS empties a file that exists, while OPEN_ALWAYS below keeps its contents; both
    // create a missing one.
    case File::Mode::kWrite:
      opened = open_for_writing(CREATE_ALWAYS);
      break;
    case File::Mode::kAppend:
      opened = open_for_writing(OPEN_ALWAYS);
      break;
  }
  // The error number is read only on failure: CREATE_ALWAYS and OPEN_ALWAYS also set
  // ERROR_ALREADY_EXISTS when they succeed on an existing file.
  if (opened == INVALID_HANDLE_VALUE) return GetLastError();
  if (mode == File::Mode::kAppend) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER size;
    // Moving by zero from the end puts the next write after the existing data, and the new
    // position reported back is the file's size.
    if (!SetFilePointerEx(opened, zero, &size, FILE_END)) {
      // Saved first, because CloseHandle may change the last error.
      uint32_t error = GetLastError();
      CloseHandle(opened);
      return error;
    }
    *end = static_cast<uint64_t>(size.QuadPart);
  }
  *handle = reinterpret_cast<Handle>(opened);
  return 0;
}

// Reads at most n bytes and may return fewer. The end of the data is not an error: the result is 0
// with *moved at 0.
uint32_t Read(Handle handle, void* buffer, size_t n, size_t* moved) {
  DWORD got = 0;
  *moved = 0;
  if (!ReadFile(AsHandle(handle), buffer, static_cast<DWORD>(n), &got, nullptr)) {
    uint32_t error = GetLastError();
    // The end of the file, or of a pipe whose writer has closed it.
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : error;
  }
  *moved = got;
  return 0;
}

uint32_t Write(Handle handle, const void* buffer, size_t n, size_t* moved) {
  DWORD put = 0;
  *moved = 0;
  if (!WriteFile(AsHandle(handle), buffer, static_cast<DWORD>(n), &put, nullptr)) {
    uint32_t error = GetLastError();
    // A failed write must not return 0, which callers would take for success, so a failure without
    // a number is reported as a full disk.
    return error != 0 ? error : kErrorDiskFull;
  }
  *moved = put;
  return 0;
}

uint32_t Seek(Handle handle, uint64_t position) {
  // Win32 positions are signed 64-bit numbers; from 2^63 up the cast below would give a negative
  // one.
  if (position > static_cast<uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    return ERROR_NEGATIVE_SEEK;
  }
  LARGE_INTEGER target;
  target.QuadPart = static_cast<LONGLONG>(position);
  return SetFilePointerEx(AsHandle(handle), target, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

uint32_t Flush(Handle handle) {
  return FlushFileBuffers(AsHandle(handle)) ? 0 : GetLastError();
}

uint32_t Size(Handle handle, uint64_t* size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(AsHandle(handle), &length)) return GetLastError();
  *size = static_cast<uint64_t>(length.QuadPart);
  return 0;
}

// Gives the caller a duplicate of the standard handle, so Close on it leaves the process's own
// input or output open.
uint32_t OpenStandard(File::Standard which, Handle* handle) {
  HANDLE standard = GetStdHandle(which == File::Standard::kInput ? STD_INPUT_HANDLE
                                                                   : STD_OUTPUT_HANDLE);
  // A null handle means the process has no such standard stream, for instance a program started
  // without a console.
  if (standard == INVALID_HANDLE_VALUE || standard == nullptr) return kErrorInvalidHandle;
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return GetLastError();
  }
  *handle = reinterpret_cast<Handle>(own);
  return 0;
}

uint32_t Close(Handle handle) { return CloseHandle(AsHandle(handle)) ? 0 : GetLastError(); }

}  // namespace file_os

// ------------------------------------------------------------ functions

uint64_t FileSize(const std::string& path) {
  // Reads the directory's record of the file and, unlike FindFirstFile,
  // takes no wildcards.
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing or unreadable file gives 0, the same as an empty one or a folder, so callers cannot
  // tell these apart by the size.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The cast must come
  // before the shift, which would otherwise be done in 32 bits.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
         data.nFileSizeLow;
}

bool UserLanguageIsChinese() {
  // The interface language the user chose (Wine derives it from
  // LC_MESSAGES), not the code page: a Chinese code page serves English
  // users of Chinese file names too.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
}

bool FreeSpace(const std::string& folder, uint64_t* bytes) {
  // No folder means the current one; a UNC share needs a final backslash.
  const char* path = nullptr;
  // Declared out here because `path` may point into it until the query below is done.
  std::string share;
  if (!folder.empty()) {
    path = folder.c_str();
    // "\\server\share" is asked for as "\\server\share\"; other folders go as they are.
    if (folder.compare(0, 2, "\\\\") == 0 && !EndsWithBackslash(folder)) {
      share = folder + '\\';
      path = share.c_str();
    }
  }
  ULARGE_INTEGER available;
  // The first figure is what the calling user may still use, which a disk quota can make smaller
  // than the free space of the whole disk.
  if (!GetDiskFreeSpaceExA(path, &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

uint64_t PhysicalMemory() {
  MEMORYSTATUSEX status;
  // The system reads this size to recognise the structure, and the call fails if it is not set.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

FileLock::~FileLock() { Release(); }

// Tries once, without waiting, to lock the file at `path`, which must exist. A lock held before is
// given up first, so after a failure this object holds none. `contended` may be null; true in it
// marks a failure that another holder or a removal can cause.
bool FileLock::Take(const std::string& path, bool* contended) {
  Release();
  if (contended != nullptr) *contended = false;
  // Shared with every access so that the writer's handle, a rename and a
  // removal of the locked file all go on while the lock is held.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // Gone, or being removed (a removal pending until its last handle closes).
    if (contended != nullptr) {
      *contended = error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
    }
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  OVERLAPPED at = {};
  // One byte far past any data: Windows locks bar reading and writing the
  // range through other handles, and the writer's own handle is another.
  at.Offset = 0;
  // As the high half of the offset this stands for 2^62. Locking a range beyond the end of a file
  // is allowed and does not make it longer.
  at.OffsetHigh = 0x40000000;
  // The handle was opened on a link itself, not on its target, so a link shows here by its
  // attribute and is refused, as is a folder.
  if (GetFileInformationByHandle(handle, &info) == 0 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    CloseHandle(handle);
    return false;
  }
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
    // A lock violation means that another handle has the byte, even one in this same process. It
    // must be read before CloseHandle can change the last error.
    if (contended != nullptr) *contended = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(handle);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

// Tells whether `path` still names the locked file. The lock does not stop a rename or removal, so
// another file may have taken the name since Take. False also when either file cannot be queried.
bool FileLock::Covers(const std::string& path) const {
  if (handle_ == kNoHandle) return false;
  BY_HANDLE_FILE_INFORMATION held;
  FileStamp named;
  return GetFileInformationByHandle(AsHandle(handle_), &held) != 0 && StampOf(path, &named) &&
         named.volume == held.dwVolumeSerialNumber &&
         named.id == ((static_cast<uint64_t>(held.nFileIndexHigh) << 32) | held.nFileIndexLow);
}

// Compares the two open handles without going through a name, so a rename in between does not
// matter.
bool FileLock::Covers(const File& file) const {
  BY_HANDLE_FILE_INFORMATION held;
  BY_HANDLE_FILE_INFORMATION open;
  return handle_ != kNoHandle && file.handle_ != kNoHandle &&
         GetFileInformationByHandle(AsHandle(handle_), &held) != 0 &&
         GetFileInformationByHandle(AsHandle(file.handle_), &open) != 0 &&
         held.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
         held.nFileIndexHigh == open.nFileIndexHigh && held.nFileIndexLow == open.nFileIndexLow;
}

// Asks the locked handle, so the size is that of the locked file even if its name now leads
// elsewhere.
bool FileLock::Size(uint64_t* size) const {
  LARGE_INTEGER bytes;
  if (handle_ == kNoHandle || GetFileSizeEx(AsHandle(handle_), &bytes) == 0) return false;
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return true;
}

void FileLock::Release() {
  // Closing the handle releases the lock.
  if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
  // Marks the lock as gone, so that a further Release, from Take or the destructor, does not close
  // the handle twice.
  handle_ = kNoHandle;
}

bool RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

// A folder that already exists counts as success; a file of that name is a failure, with the
// system's text in *reason.
bool CreateFolder(const std::string& path, std::string* reason) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  // Taken before the attributes are asked for, as that call may change the last error.
  DWORD error = GetLastError();
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return true;
  }
  *reason = SystemText(error);
  return false;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Finds out by really opening the file, so access rights and other programs' sharing modes are
// tested too. The answer holds for that moment only, since the handle is closed again.
bool OpensForReading(const std::string& path, std::string* reason) {
  HANDLE handle = OpenForReading(path, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = SystemText(GetLastError());
    return false;
  }
  CloseHandle(handle);
  return true;
}

// Renames a file and returns once the move is written through. Without `replace` an existing
// target is a failure. The flags do not allow copying, so a file cannot be moved to another
// volume.
bool RenameFile(const std::string& from, const std::string& to, bool replace, uint32_t* error) {
  *error = 0;
  // MOVEFILE_REPLACE_EXISTING replaces a reparse point at `to` itself.
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  // A file being replaced can be held open for a moment by another program
  // (a scanner, an indexer, another join): a few tries before giving up.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), flags)) return true;
    *error = GetLastError();
    // Attempts 0 to 20 make 21 tries with 20 pauses of 50 ms, about a second in all. Errors other
    // than these two end the loop at once.
    if (attempt == 20 || (*error != ERROR_ACCESS_DENIED && *error != ERROR_SHARING_VIOLATION)) {
      break;
    }
    Sleep(50);
  }
  // Brings the two numbers for an existing target down to one, so callers need to test only
  // kErrorFileExists.
  if (*error == ERROR_ALREADY_EXISTS) *error = kErrorFileExists;
  return false;
}

bool SyncFile(const std::string& path) {
  // FlushFileBuffers needs a handle with write access, though nothing is written here. Sharing
  // writes lets this open succeed beside a writer that shares them too.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BOOL flushed = FlushFileBuffers(handle);
  // CloseHandle stands first so that it runs even when the flush failed.
  return CloseHandle(handle) && flushed;
}

// Flushes nothing and reports success; RenameFile asks for write-through by itself.
bool SyncFolder(const std::string&) { return true; }

// Fills `stamp` with the file's identity, size and times, all from one handle so that they belong
// to the same file even if the name changes hands. On failure `stamp` is left untouched.
bool StampOf(const std::string& path, FileStamp* stamp) {
  HANDLE handle = CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  // Two queries are needed because the first does not give the change time, which also moves when
  // attributes or the name change.
  bool known = GetFileInformationByHandle(handle, &info) != 0 &&
               GetFileInformationByHandleEx(handle, FileBasicInfo, &basic,
                                            sizeof basic) != 0;
  CloseHandle(handle);
  if (!known) return false;
  stamp->volume = info.dwVolumeSerialNumber;
  stamp->id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp->modified = basic.LastWriteTime.QuadPart;
  stamp->changed = basic.ChangeTime.QuadPart;
  return true;
}

// Lists bare names, without the folder and in the order the system gives them; subfolders are left
// out.
bool ListFiles(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  std::string pattern = (folder.empty() ? std::string(".") : folder);
  // An empty folder name becomes ".\*" and "C:\data" becomes "C:\data\*"; "C:\" gets no second
  // backslash.
  if (!EndsWithBackslash(pattern)) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  // No match at all is an empty list, not a failure: the root of an empty drive has not even the
  // "." entry.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names->push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  // Opened without access rights, only to ask for the file's identity;
  // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well.
  auto identify = [](const std::string& path,
                     BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE handle = CreateFileA(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BOOL known = GetFileInformationByHandle(handle, info);
    CloseHandle(handle);
    return known != 0;
  };
  BY_HANDLE_FILE_INFORMATION info_a;
  BY_HANDLE_FILE_INFORMATION info_b;
  // A path that cannot be opened gives false, so false does not prove that the files differ.
  if (!identify(a, &info_a) || !identify(b, &info_b)) return false;
  return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
         info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
         info_a.nFileIndexLow == info_b.nFileIndexLow;
}

// False for every byte when the system code page is a single-byte one.
bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

// Returns the text unchanged if the system cannot convert it, so the result is not certain to be
// UTF-8.
std::string NativeToUtf8(const std::string& text) {
  return Recode(text, CP_ACP, CP_UTF8);
}

// The programs work in the ANSI code page, which is the recorded one.
uint32_t RecordCodePage() { return GetACP(); }

// Changes nothing: the system's current code page is accepted and any other refused with a reason.
bool SetRecordCodePage(uint32_t code_page, std::string* reason) {
  if (code_page == GetACP()) return true;
  *reason = "on Windows the names are recorded in the system's code page (" +
            std::to_string(GetACP()) + "); change it in the system's settings";
  return false;
}

// Recorded and native names are the same bytes here, so this cannot fail and RecordedToNative
// simply hands its text back.
bool NativeToRecorded(const std::string& text, std::string* recorded) {
  *recorded = text;
  return true;
}

std::string RecordedToNative(const std::string& recorded) { return recorded; }

void SleepMs(uint32_t ms) {
  // INFINITE would never return; one less is a wait of about 49.7 days.
  Sleep(ms == INFINITE ? INFINITE - 1 : ms);  // a finite wait, as on POSIX
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace kelvaros::platform
