// The driver: processes, windows, messages, files and screenshots for the
// window program's tests.
#include "tests/ui/driver.h"

#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace kelvaros::ui {
namespace {

// The pause between two looks in WaitUntil; a condition is noticed about this long after it comes
// true.
constexpr DWORD kPollMs = 20;

// Quotes one command-line argument so that the C runtime's parser gives it
// back unchanged.
std::wstring Quote(const std::wstring& arg) {
  // Without blanks or quotes the argument goes through as it is, backslashes included. An empty
  // one must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  // Backslashes are counted and held back until the next character is known, because the parser
  // treats them specially just in front of a quote.
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Before a quote the held backslashes are doubled and one more escapes the quote itself: one
      // backslash and a quote become three backslashes and a quote.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// The program comes first, quoted like the rest, since the child takes the first item of the line
// as its own name.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = Quote(Widen(program));
  for (const std::string& arg : args) line += L" " + Quote(Widen(arg));
  return line;
}

// Kills the started programs when this process ends, however it ends.
HANDLE ChildJob() {
  // The handle is deliberately kept open until this process ends; the system then closes it, and
  // the kill-on-close limit ends the programs in the job even after a crash. A null result means
  // no job, which StartProcess accepts.
  static HANDLE job = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    if (h) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return h;
  }();
  return job;
}

}  // namespace

// ---------------------------------------------------------------- text

std::wstring Widen(const std::string& utf8) {
  // The conversion call reports an error for a length of zero, so empty text is answered here.
  // Otherwise the first call measures and the second fills; the length is passed explicitly, so no
  // terminator is counted and embedded nulls survive.
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// The reverse of Widen, with the same measure-then-fill pair and the same early answer for empty
// text.
std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

// Goes through UTF-16 to the code page. With no flags and no default character given, characters
// the code page lacks come out as its best fit or its own replacement character, not as an error.
std::string ToCodePage(const std::string& utf8, UINT code_page) {
  std::wstring wide = Widen(utf8);
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string bytes(n, '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                      nullptr, nullptr);
  return bytes;
}

// Turns a Unix path into one a Windows program under Wine can open, with Z: as the root: /tmp/a
// becomes Z:\tmp\a. Paths that do not begin with a slash come back unchanged.
std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string Env(const char* name) {
  wchar_t value[2048];
  DWORD n = GetEnvironmentVariableW(Widen(name).c_str(), value, 2048);
  // On success the call returns the length without the terminator, for a short buffer the size it
  // needs; a variable that is unset, empty or too long therefore reads as empty text.
  if (n == 0 || n >= 2048) return {};
  return Narrow(std::wstring(value, n));
}

std::string ProgramPath(const char* variable, const std::string& name) {
  std::string given = Env(variable);
  std::wstring path;
  if (!given.empty()) {
    path = Widen(WindowsPath(given));
  } else {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self);
    // Cuts off the file name but keeps the last backslash, so the relative part can be appended
    // directly.
    dir.resize(dir.find_last_of(L'\\') + 1);
    path = dir + L"..\\..\\" + Widen(name);
  }
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return Narrow(full);
}

// ---------------------------------------------------------------- files

const std::string& ScratchRoot() {
  // Z:\tmp\kelvaros-ui, held for the whole run (so screenshots show the same
  // paths every time); a run that finds it taken makes a folder of its own,
  // one that did not exist: runs under other Wine prefixes at the same time
  // may have the same process number.
  static const std::string root = [] {
    std::string base = Env("KELVAROS_UI_SCRATCH");
    base = WindowsPath(base.empty() ? "Z:\\tmp" : base) + "\\kelvaros-ui";
    // Creating the folder is also the claim on it: the call fails if the folder exists, so two
    // runs starting together cannot both get it.
    if (CreateDirectoryW(Widen(base).c_str(), nullptr)) return base;
    // The process number is just the starting point; while the name is taken the number goes up by
    // one, until a folder is really created by this run.
    for (unsigned n = GetCurrentProcessId();; ++n) {
      const std::string mine = base + "." + std::to_string(n);
      if (CreateDirectoryW(Widen(mine).c_str(), nullptr)) return mine;
      if (GetLastError() != ERROR_ALREADY_EXISTS) {
        MakeFolder(mine);  // throws with the reason
        return mine;
      }
    }
  }();
  return root;
}

Scratch::Scratch(const std::string& name) {
  std::string clean;
  // Test names may hold characters that are not allowed in a folder name:
  // "Pages/Browser.Cancelled" becomes "Pages_Browser_Cancelled". Names that differ just in such
  // characters would share a folder.
  for (char c : name) clean += (isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  dir_ = ScratchRoot() + "\\" + clean;
  // Leftovers of an earlier run are removed first, so a test starts with an empty folder even if
  // the last one was kept or was cut short.
  RemoveTree(dir_);
  MakeFolder(dir_);
}

Scratch::~Scratch() {
  if (!keep_) RemoveTree(dir_);
}

// A folder that is already there counts as success; the parent has to exist, as one level is
// created and no more.
void MakeFolder(const std::string& path) {
  if (!CreateDirectoryW(Widen(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    throw std::runtime_error("cannot create folder " + path + ": " + LastError());
  }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot create " + path + ": " + LastError());
  size_t done = 0;
  while (done < bytes.size()) {
    // Written in pieces of at most 16 MiB, so the length fits the DWORD the call takes. The loop
    // advances by what was really written, which may be less than asked.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24));
    DWORD written = 0;
    // A successful call that wrote nothing is treated as a failure, since the loop would otherwise
    // never end. The leading colons name the system's function.
    if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      CloseHandle(h);
      throw std::runtime_error("cannot write " + path + ": " + LastError());
    }
    done += written;
  }
  CloseHandle(h);
}

std::string ReadBytes(const std::string& path) {
  // Sharing reads and writes lets a test read a file that the program still has open for writing,
  // provided the program's own handle shares reading.
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + path + ": " + LastError());
  std::string bytes;
  char buffer[1 << 16];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

// True for folders as well as files.
bool Exists(const std::string& path) {
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing file gives 0, the same as an empty one; a test that must tell them apart asks Exists
  // too.
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveFile(const std::string& path) {
  if (!DeleteFileW(Widen(path).c_str())) throw std::runtime_error("cannot delete " + path);
}

// Works from the leaves up, since a folder must be empty before it can be removed. Failures are
// passed over and a missing folder is no error, so it can serve both as a clean-up and before a
// first use.
void RemoveTree(const std::string& path) {
  std::wstring dir = Widen(path);
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = dir + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(Narrow(child));
      } else {
        // A read-only file would refuse to be deleted, so its attributes are reset first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(h, &found));
    // The search handle must be closed before the folder is removed, because an open one keeps the
    // folder in use.
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

void MoveFile(const std::string& from, const std::string& to) {
  // Replaces an existing target. Copying is not allowed by the flags, so a move to another volume
  // fails and throws.
  if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw std::runtime_error("cannot move " + from + " to " + to + ": " + LastError());
  }
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(Widen(folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(Narrow(found.cFileName));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  // The system lists files in an order that depends on the file system; sorted, the result can be
  // compared with a fixed list. Subfolders are left out, and a missing folder gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string NoiseBytes(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  // A xorshift generator: the same count and seed give the same bytes in any run. It would stick
  // at zero, but the seed changes just the low 32 bits of the constant, so the starting state
  // cannot be zero.
  uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string TextBytes(size_t count) {
  std::string bytes;
  // The 64 spare bytes cover the line that runs past the count: a line is 52 characters plus the
  // digits of its number, at most 62, so the string does not grow again.
  bytes.reserve(count + 64);
  for (int line = 0; bytes.size() < count; ++line) {
    bytes += "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\r\n";
  }
  // Cuts to the exact count, which may fall in the middle of a line or between its \r and \n.
  bytes.resize(count);
  return bytes;
}

void MakeSparseFile(const std::string& path, uint64_t size) {
  // The head is noise of up to 4096 bytes; a file no larger than that is complete already, and a
  // larger one is stretched below.
  std::string head = NoiseBytes(static_cast<size_t>(std::min<uint64_t>(size, 4096)), 7);
  WriteBytes(path, head);
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Moving the end of the file sets the size without writing the bytes between, so a test can have
  // a file of several gigabytes without producing its contents.
  bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot extend " + path + ": " + LastError());
}

FileLock::FileLock(const std::string& path) {
  // Opened with no sharing at all: while the object lives, another attempt to open the file for
  // reading or writing fails with a sharing violation. The file must exist.
  handle_ = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot lock " + path);
}

FileLock::~FileLock() { CloseHandle(handle_); }

// Starts a process, trying up to three times with half a second between when the system reports an
// internal error; another error returns at once. The line is not const because CreateProcessW may
// write into it. On failure the system's last error is left for the caller.
BOOL CreateChildProcess(const std::wstring& program, std::wstring& line, DWORD flags,
                        const wchar_t* folder, PROCESS_INFORMATION* info) {
  for (int attempt = 1;; ++attempt) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                       folder, &startup, info)) {
      return TRUE;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return FALSE;
    Sleep(500);
  }
}

DWORD RunProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extra_env) {
  // The child inherits this process's environment, changed for the call.
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  for (const std::string& entry : extra_env) {
    // Entries have the form NAME=VALUE and are split at the first equals sign, so A=b=c sets A to
    // "b=c".
    std::wstring name = Widen(entry.substr(0, entry.find('=')));
    std::wstring value = Widen(entry.substr(entry.find('=') + 1));
    wchar_t old[4096];
    DWORD n = GetEnvironmentVariableW(name.c_str(), old, 4096);
    // A single null character stands for "was not set"; a real value cannot contain one, so the
    // two cannot be confused when the variables are put back.
    saved.emplace_back(name, n ? std::wstring(old, n) : std::wstring(1, L'\0'));
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  std::wstring line = CommandLine(program, args);
  PROCESS_INFORMATION info = {};
  BOOL started = CreateChildProcess(Widen(program), line, 0, nullptr, &info);
  // Taken before the environment is restored, as those calls may overwrite the last error. The
  // restoring comes before the throw, so a failed start leaves no changed variables for later
  // tests.
  DWORD error = GetLastError();
  for (auto& [name, value] : saved) {
    SetEnvironmentVariableW(name.c_str(),
                            value == std::wstring(1, L'\0') ? nullptr : value.c_str());
  }
  if (!started)
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
  DWORD code = 0;
  // A program still running after ten times the usual patience is ended and reported as
  // 0xFFFFFFFF, so a hang shows up as an exit code and not as a stuck test run.
  if (WaitForSingleObject(info.hProcess, 10 * kPatienceMs) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 1);
    code = 0xFFFFFFFF;
  } else {
    GetExitCodeProcess(info.hProcess, &code);
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

// ---------------------------------------------------------------- screenshots

size_t Image::Colours() const {
  std::set<uint32_t> seen;
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16. Capture
  // lays the rows out by the same formula, and the two must agree.
  size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // Counting stops after the row in which 1000 is reached, so results from 1000 up mean "at
  // least"; smaller ones are exact.
  for (int y = 0; y < height && seen.size() < 1000; ++y) {
    const uint8_t* row = bgr.data() + y * stride;
    for (int x = 0; x < width; ++x) {
      seen.insert(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    }
  }
  return seen.size();
}

Image Capture(HWND window) {
  // The picture is copied from the screen, not from the window, so the window has to lie on top or
  // whatever covers it would be in the shot.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Time for the other process to paint (not a check of anything).
  Sleep(800);
  RECT r;
  GetWindowRect(window, &r);
  // The part of the window outside the screen is cut off, because the screen has no pixels of it
  // to copy; a window wholly outside leaves a width or height of zero or less and throws below.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, GetSystemMetrics(SM_CXSCREEN));
  r.bottom = std::min<LONG>(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  Image image;
  image.width = r.right - r.left;
  image.height = r.bottom - r.top;
  if (image.width <= 0 || image.height <= 0) throw std::runtime_error("window is off the screen");
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, image.width, image.height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, image.width, image.height, screen, r.left, r.top, SRCCOPY);
  // The bitmap is taken out of the memory context before its bits are read, as GetDIBits requires,
  // and before it is deleted.
  SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  // A positive height asks for rows from the bottom up, the order a BMP file uses, so SaveShot can
  // write the pixels unchanged.
  info.bmiHeader.biHeight = image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  size_t stride = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
  image.bgr.resize(stride * image.height);
  GetDIBits(memory, bitmap, 0, image.height, image.bgr.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

void SaveShot(const Image& image, const std::string& name) {
  std::string folder = Env("KELVAROS_UI_SHOTS");
  // Shots are kept just when a folder is named in the environment; otherwise the call does
  // nothing.
  if (folder.empty()) return;
  // Shots at another DPI than 96 carry it in their name: NAME-144dpi.
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The English pass's (run.sh) carry "-en": NAME-en, NAME-en-144dpi.
  const std::string named = Env("KELVAROS_UI_LANGUAGE") == "en" ? name + "-en" : name;
  const std::string shot = dpi == 96 ? named : named + "-" + std::to_string(dpi) + "dpi";
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = image.width;
  header.biHeight = image.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(image.bgr.size());
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly, at 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + header.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(image.bgr.data()), image.bgr.size());
  WriteBytes(WindowsPath(folder) + "\\" + shot + ".bmp", bytes);
}

// ---------------------------------------------------------------- windows of another process

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return Narrow(name);
}

std::string TopText(HWND window) {
  wchar_t text[512] = {};
  // For a window of another process this reads the stored caption without sending a message, so it
  // cannot hang on a stuck program. It does not fetch the text of another process's controls;
  // TextOf does that.
  GetWindowTextW(window, text, 512);
  return Narrow(text);
}

namespace {

// Window enumeration callbacks: named functions, as a lambda has the wrong
// calling convention for i686 (WNDENUMPROC is stdcall there).
struct WindowsOfProcess {
  // Passed through the callback's LPARAM: the process to look for goes in, its windows come out.
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK AddIfOfProcess(HWND w, LPARAM p) {
  auto* d = reinterpret_cast<WindowsOfProcess*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == d->pid) d->found.push_back(w);
  // Returning TRUE keeps the enumeration going; FALSE would stop it at this window.
  return TRUE;
}

BOOL CALLBACK AddWindow(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

}  // namespace

// Includes hidden windows, so callers that want what the user sees check visibility themselves.
std::vector<HWND> TopWindowsOf(DWORD pid) {
  WindowsOfProcess data{pid, {}};
  EnumWindows(AddIfOfProcess, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  // Goes through all levels below the parent, not just its direct children, which is what lets
  // callers find controls on the pages inside the sheet.
  EnumChildWindows(parent, AddWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string ControlTexts(HWND window) {
  std::string out;
  for (HWND c : Descendants(window)) {
    // Short guards: this runs while a failure is being reported.
    DWORD_PTR length = 0;
    // The message is sent directly and not through ProgramRun::Send: Send reports a timeout
    // through Fail, Fail calls Describe, and Describe comes back here. A control that does not
    // answer is skipped.
    if (!SendMessageTimeoutW(c, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 2000, &length)) continue;
    if (length == 0 || length > 2000) continue;
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(c, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, 2000, &got);
    // The answer counts the characters copied without the terminator, so this drops the spare one.
    text.resize(got);
    out += "\n    " + std::to_string(GetDlgCtrlID(c)) + ": \"" + Narrow(text) + "\"";
  }
  return out;
}

// Reads the calling thread's last error, so it must be called before another system call can
// replace it.
std::string LastError() { return "error " + std::to_string(GetLastError()); }

std::string Hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// ---------------------------------------------------------------- a started program

ProgramRun::~ProgramRun() { ProgramRun::Kill(); }

void ProgramRun::StartProcess(const std::string& program, std::wstring line,
                              const std::string& folder) {
  // One object holds one process: a program left from an earlier start is ended and its handles
  // closed before they are overwritten.
  Kill();
  std::wstring dir = Widen(folder);
  // Started suspended, so the process is in the job before it runs any code. Resumed first, it
  // could start a child outside the job or outlive a crashed test.
  if (!CreateChildProcess(Widen(program), line, CREATE_SUSPENDED,
                          folder.empty() ? nullptr : dir.c_str(), &process_)) {
    throw std::runtime_error("cannot start " + program + ": " + LastError());
  }
  if (HANDLE job = ChildJob()) AssignProcessToJobObject(job, process_.hProcess);
  ResumeThread(process_.hThread);
}

bool ProgramRun::Running() const {
  // A wait of zero milliseconds just looks: timing out means the process has not ended. A program
  // that was not started counts as not running.
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool ProgramRun::WaitForExit(DWORD ms) const {
  return process_.hProcess && WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
}

DWORD ProgramRun::ExitCode() const {
  // STILL_ACTIVE is the answer both while the program runs and when none was started, so wait for
  // the exit before trusting the code.
  DWORD code = STILL_ACTIVE;
  if (process_.hProcess) GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

// May be called repeatedly, as the handles are cleared at the end. It waits for the process to be
// gone, since termination is not immediate and the program's files stay open until then.
void ProgramRun::Kill() {
  if (!process_.hProcess) return;
  if (Running()) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, kPatienceMs);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
  process_ = {};
}

LRESULT ProgramRun::Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const {
  DWORD_PTR result = 0;
  // The timeout turns a stuck program into a test failure with a description. Pointers may be
  // passed just with messages the system copies between processes, such as WM_SETTEXT and
  // WM_GETTEXT; others would be read in the wrong address space.
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, kPatienceMs, &result)) {
    Fail("the program did not answer message " + Hex(message) + " (" + LastError() + ")");
  }
  return static_cast<LRESULT>(result);
}

std::string ProgramRun::TextOf(HWND window) const {
  LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
  // The reported length may exceed the real one, and the control needs room for a terminator; the
  // text is then cut to the count WM_GETTEXT returns.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT got = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return Narrow(text);
}

MessageBoxInfo ProgramRun::ReadMessageBox(HWND box) const {
  MessageBoxInfo info;
  info.window = box;
  info.owner = GetWindow(box, GW_OWNER);
  info.caption = TopText(box);
  for (HWND w : Descendants(box)) {
    std::string cls = ClassOf(w);
    if (cls == "Static") {
      LONG style = GetWindowLongW(w, GWL_STYLE);
      // A message box shows its icon and its text in static controls alike; the style tells them
      // apart. An icon counts if it is visible and has an image, and the first text that is not
      // empty is the message.
      if ((style & SS_TYPEMASK) == SS_ICON) {
        if (IsWindowVisible(w) && Send(w, STM_GETICON, 0, 0) != 0) info.has_icon = true;
      } else {
        std::string text = TextOf(w);
        if (!text.empty() && info.text.empty()) info.text = text;
      }
    } else if (cls == "Button" && IsWindowVisible(w)) {
      info.buttons.push_back(GetDlgCtrlID(w));
    }
  }
  // Sorted by id, so tests can compare the set of buttons without knowing the order in which the
  // box created them.
  std::sort(info.buttons.begin(), info.buttons.end());
  // Windows draws "\r\n" and "\n" alike; compare line breaks as "\n".
  std::string text;
  for (size_t i = 0; i < info.text.size(); ++i) {
    // Drops a \r just when a \n follows: "a\r\nb" becomes "a\nb", while a lone \r stays and shows
    // up in a comparison.
    if (info.text[i] == '\r' && i + 1 < info.text.size() && info.text[i + 1] == '\n') continue;
    text += info.text[i];
  }
  info.text = text;
  return info;
}

bool ProgramRun::WaitUntil(const std::function<bool()>& done, DWORD ms) const {
  DWORD start = GetTickCount();
  for (;;) {
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero. The unsigned difference below stays right when the tick count wraps around.
    if (done()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(kPollMs);
  }
}

HWND ProgramRun::WindowWithin(const std::function<HWND()>& find, DWORD ms) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = find();
        // Also stops when the program has ended, as no window can come any more; the caller then
        // gets null at once and does not sit out the full time.
        return found != nullptr || !Running();
      },
      ms);
  return found;
}

void ProgramRun::ExpectClosed(HWND dialog, const std::string& after) const {
  // Hidden counts as closed too, because a program may hide a dialog before destroying it.
  if (!WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
    Fail("\"" + TopText(dialog) + "\" stayed open after " + after);
  }
}

std::string ProgramRun::State(const std::string& what) const {
  std::string out = "  " + what + ": ";
  if (!process_.hProcess) return out + "not started";
  return out + (Running() ? "running" : "ended with exit code " + Hex(ExitCode()));
}

void ProgramRun::Fail(const std::string& what) const {
  // Throws, so nothing after a call to Fail runs; helpers such as Item rely on that. Describe and
  // what it calls must not use Fail, or a failure would report itself without end.
  throw std::runtime_error(what + "\n" + Describe());
}

// ---------------------------------------------------------------- the program

App::~App() { Kill(); }

// Starts the program without waiting for a window, for runs where none is expected or the test
// wants to watch the start; Start adds the wait.
void App::Launch(const std::vector<std::string>& args, const std::string& folder) {
  std::string program = ProgramPath("KELVAROS_APP", "kelvaros.exe");
  StartProcess(program, CommandLine(program, args), folder);
}

void App::Start(const std::vector<std::string>& args, const std::string& folder) {
  Launch(args, folder);
  WaitForMainWindow();
}

void App::StartCommand(const std::string& program, const std::string& line) {
  // The line is passed on exactly as given, without Quote, so it has to begin with the program's
  // name itself.
  StartProcess(program, Widen(line), "");
  WaitForMainWindow();
}

void App::WaitForMainWindow() {
  WaitForInputIdle(process(), kPatienceMs);
  bool shown = WaitUntil([&] {
    // A program that has ended also ends the wait; the check after it then reports the exit code
    // instead of a missing window.
    if (!Running()) return true;
    for (HWND w : TopWindowsOf(process_id())) {
      // #32770 is the system's class for dialogs. Other dialogs of the program share it, so the
      // title has to match as well.
      if (ClassOf(w) == "#32770" && IsWindowVisible(w) && TopText(w) == "Kelvaros") {
        main_ = w;
        return true;
      }
    }
    return false;
  });
  if (!Running()) {
    throw std::runtime_error("the program ended (exit code " + Hex(ExitCode()) +
                             ") before showing its main window");
  }
  if (!shown || !main_) Fail("no main window titled \"Kelvaros\"");
  FindPages();
}

void App::FindPages() {
  // The pages are child dialogs of the sheet, each told by a control only it
  // has: Split 1005, Join 1012, Options 1045.
  bool found = WaitUntil([&] {
    // Cleared on every look, so the three pages come from one and the same pass and not from
    // windows that have since been replaced.
    split_ = join_ = options_ = nullptr;
    for (HWND w : Descendants(main_)) {
      int id = GetDlgCtrlID(w);
      if (id == splitpage::kSplit && ClassOf(w) == "Button") split_ = GetParent(w);
      if (id == joinpage::kJoin && ClassOf(w) == "Button") join_ = GetParent(w);
      if (id == optionspage::kPriority) options_ = GetParent(w);
    }
    return split_ && join_ && options_;
  });
  if (!found) {
    Fail(std::string("pages not found:") + (split_ ? "" : " Split (button 1005)") +
         (join_ ? "" : " Join (button 1012)") + (options_ ? "" : " Options (trackbar 1045)"));
  }
  sheet_ = GetParent(split_);
  // The page messages go to the one sheet found here, so all three pages have to be its direct
  // children.
  if (GetParent(join_) != sheet_ || GetParent(options_) != sheet_)
    Fail("pages of different sheets");
}

DWORD App::ui_thread() const { return GetWindowThreadProcessId(main_, nullptr); }

HWND App::Item(HWND parent, int id) const {
  // Sees direct children only, so the parent must be the page or dialog that holds the control.
  // The result is never null, as Fail throws.
  HWND w = GetDlgItem(parent, id);
  if (!w)
    Fail("no control " + std::to_string(id) + " in window " +
         Hex(reinterpret_cast<uintptr_t>(parent)));
  return w;
}

bool App::Has(HWND parent, int id) const { return GetDlgItem(parent, id) != nullptr; }

void App::Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const {
  // Returns before the program has handled the message; follow it with Sync or a wait before
  // reading what it changed.
  if (!PostMessageW(window, message, wparam, lparam)) Fail("cannot post message " + Hex(message));
}

std::string App::Text(HWND parent, int id) const { return TextOf(Item(parent, id)); }

void App::SetText(HWND parent, int id, const std::string& utf8) const {
  std::wstring text = Widen(utf8);
  Send(Item(parent, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool App::Checked(HWND parent, int id) const {
  return Send(Item(parent, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Asks whether the control and all its parents are shown, so a control on a page that is not in
// front reads as hidden.
bool App::Visible(HWND parent, int id) const { return IsWindowVisible(Item(parent, id)); }

bool App::Enabled(HWND parent, int id) const { return IsWindowEnabled(Item(parent, id)); }

HWND App::Focus() const {
  // GetFocus would answer for the test's own thread; this asks the program's window thread which
  // control has the keyboard.
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(ui_thread(), &info)) return nullptr;
  return info.hwndFocus;
}

HWND App::Find(HWND parent, const std::string& cls, int id) const {
  // Looks at any depth and returns null when nothing matches, where Item fails; the class is
  // compared because ids can repeat in nested windows.
  for (HWND w : Descendants(parent)) {
    if (GetDlgCtrlID(w) == id && ClassOf(w) == cls) return w;
  }
  return nullptr;
}

std::vector<std::string> App::Texts(HWND parent) const {
  std::vector<std::string> texts;
  for (HWND w : Descendants(parent)) texts.push_back(TextOf(w));
  return texts;
}

std::vector<int> App::ChildOrder(HWND parent) const {
  std::vector<int> ids;
  // Walks the direct children in their stacking order, which is the order the Tab key follows in a
  // dialog.
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(w);
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    // Labels and group boxes: never a tab stop.
    if (lstrcmpiW(cls, L"Static") == 0) continue;
    if (lstrcmpiW(cls, L"Button") == 0 &&
        (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) {
      continue;
    }
    if (id != -1 && id != 0 && id != 0xFFFF) ids.push_back(id);
  }
  return ids;
}

void App::PressKeys(const std::vector<WORD>& keys) const {
  // SendInput delivers to whichever window is in front, so the keys wait until that is the main
  // window; otherwise they could land in another program.
  SetForegroundWindow(main_);
  if (!WaitUntil([&] { return GetForegroundWindow() == main_; }, 5000)) {
    Fail("the main window cannot be brought to the front for keys");
  }
  std::vector<INPUT> input;
  for (WORD key : keys) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    input.push_back(in);
  }
  // Keys are released in reverse, as a hand does with a shortcut: Ctrl and Tab give Ctrl down, Tab
  // down, Tab up, Ctrl up. One SendInput call carries them all, so no other input gets in between.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = *key;
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(in);
  }
  if (SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)) != input.size()) {
    Fail("keys could not be sent");
  }
}

void App::PressNoSync(HWND parent, int id) const {
  HWND button = Item(parent, id);
  // The command is posted straight to the parent and would reach it even from a button nobody can
  // click, so that case is refused here.
  if (!IsWindowVisible(button) || !IsWindowEnabled(button)) {
    Fail("button " + std::to_string(id) + " cannot be pressed (hidden or disabled)");
  }
  // Posted, not sent: a handler that opens a modal dialog returns just when the dialog closes, and
  // a sent message would time out waiting for it.
  Post(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void App::Press(HWND parent, int id) const {
  PressNoSync(parent, id);
  Sync();
}

void App::Tick(HWND parent, int id, bool on) const {
  // A box already in the wanted state is left alone, since a click would flip it. The state is
  // read again afterwards to catch a program that refused the click.
  if (Checked(parent, id) == on) return;
  Choose(parent, id);
  if (Checked(parent, id) != on)
    Fail("check box " + std::to_string(id) + " did not take the click");
}

void App::Choose(HWND parent, int id) const {
  HWND control = Item(parent, id);
  // Tests the control's own visible style and not Visible, which would say hidden for a control on
  // a page behind the current one; such a control can still be reached by its tab.
  if (!(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(control)) {
    Fail("control " + std::to_string(id) + " cannot be clicked (hidden or disabled)");
  }
  // A control on another page: go to its tab, click, and come back.
  HWND current = CurrentPage();
  // -1 means the parent is not one of the pages, for example a separate dialog; then no tab is
  // changed.
  int page = parent == split_ ? 0 : parent == join_ ? 1 : parent == options_ ? 2 : -1;
  int back = current == split_ ? 0 : current == join_ ? 1 : current == options_ ? 2 : -1;
  if (page >= 0 && parent != current) ShowPage(page);
  Post(control, BM_CLICK, 0, 0);
  // The click has to be handled before the old page comes back, or it would reach a control that
  // is hidden again.
  Sync();
  if (page >= 0 && parent != current && back >= 0) ShowPage(back);
}

std::vector<std::string> App::ListItems(HWND parent, int id) const {
  HWND list = Item(parent, id);
  std::vector<std::string> items;
  LRESULT count = Send(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = Send(list, CB_GETLBTEXTLEN, i, 0);
    // An error answer is -1 and is taken as length zero, so the sizes stay valid; the extra
    // character is for the terminator.
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    LRESULT got = Send(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    items.push_back(Narrow(text));
  }
  return items;
}

int App::ListSelection(HWND parent, int id) const {
  return static_cast<int>(Send(Item(parent, id), CB_GETCURSEL, 0, 0));
}

void App::ChooseListItem(HWND parent, int id, const std::string& text) const {
  HWND list = Item(parent, id);
  std::vector<std::string> items = ListItems(parent, id);
  auto at = std::find(items.begin(), items.end(), text);
  if (at == items.end()) Fail("list " + std::to_string(id) + " has no entry \"" + text + "\"");
  Send(list, CB_SETCURSEL, at - items.begin(), 0);
  // Setting the selection by message does not notify the parent as a user's choice does, so the
  // notification is posted by hand; without it the page would not react.
  Post(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  Sync();
}

HWND App::CurrentPage() const {
  return reinterpret_cast<HWND>(Send(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void App::DropFiles(const std::vector<std::string>& paths) const {
  std::wstring list;
  for (const std::string& path : paths) {
    list += Widen(path);
    list.push_back(L'\0');
  }
  // Paths end with a null each and the list with one more: "a" and "b" give a, null, b, null,
  // null.
  list.push_back(L'\0');
  DROPFILES header = {};
  // The paths begin right behind the header, and the offset says so.
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
  block.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
  // The program reads the drop through a pointer in its own address space, so the block is placed
  // there; an address in the test's memory would mean nothing to it.
  void* at = VirtualAllocEx(process(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                            PAGE_READWRITE);
  if (at == nullptr) Fail("cannot reserve the drop's memory: " + LastError());
  SIZE_T written = 0;
  if (!WriteProcessMemory(process(), at, block.data(), block.size(), &written) ||
      written != block.size()) {
    Fail("cannot write the drop: " + LastError());
  }
  // Just posted, so a test has to wait for the effect of the drop itself.
  Post(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(at), 0);
}

void App::ShowPage(int index) const {
  Send(sheet_, PSM_SETCURSEL, index, 0);
  Sync();
}

std::string App::Status() const { return Text(main_, mainwin::kStatus); }

int App::Progress() const {
  return static_cast<int>(Send(Item(main_, mainwin::kProgress), PBM_GETPOS, 0, 0));
}

int App::ProgressMax() const {
  // FALSE asks for the upper limit of the range; TRUE would return the lower one.
  return static_cast<int>(Send(Item(main_, mainwin::kProgress), PBM_GETRANGE, FALSE, 0));
}

void App::Sync() const {
  // A posted page-size change of the Options trackbar is handled after
  // everything posted before it (one queue per thread); the page size has
  // no visible effect.
  HWND bar = Item(options_, optionspage::kPriority);
  // Values run from 1000 to 1999 and change from call to call, so the page size left by the
  // previous Sync is not taken for this one's.
  int marker = 1000 + (++sync_marker_ % 1000);
  Post(bar, TBM_SETPAGESIZE, 0, marker);
  // The question is sent and can overtake the posted change, so it is repeated until the marker
  // shows. Then whatever this thread posted to the same window thread earlier has been taken from
  // the queue too.
  if (!WaitUntil([&] { return Send(bar, TBM_GETPAGESIZE, 0, 0) == marker; })) {
    Fail("the program does not handle posted messages");
  }
}

std::vector<HWND> App::Dialogs() const {
  std::vector<HWND> dialogs;
  for (HWND w : TopWindowsOf(process_id())) {
    if (w != main_ && IsWindowVisible(w) && ClassOf(w) == "#32770") dialogs.push_back(w);
  }
  return dialogs;
}

HWND App::WaitForDialog(const std::string& title, DWORD ms) const {
  HWND found = WindowWithin(
      [&] {
        HWND titled = nullptr;
        for (HWND w : Dialogs()) {
          // If several dialogs carry the title, the last one listed is returned.
          if (TopText(w) == title) titled = w;
        }
        return titled;
      },
      ms);
  if (!found) Fail("no dialog titled \"" + title + "\" appeared");
  return found;
}

std::optional<MessageBoxInfo> App::MessageBoxWithin(DWORD ms,
                                                    const std::vector<HWND>& except) const {
  HWND found = WindowWithin(
      [&] {
        HWND box = nullptr;
        for (HWND w : Dialogs()) {
          // Boxes the test already knows are skipped, so a second message box can be awaited while
          // the first is still open.
          if (std::find(except.begin(), except.end(), w) != except.end()) continue;
          bool has_edit = false, has_version = false;
          for (HWND c : Descendants(w)) {
            if (ClassOf(c) == "Edit") has_edit = true;
            if (GetDlgCtrlID(c) == aboutbox::kVersion) has_version = true;
          }
          // A message box has no class of its own, so it is told by what it lacks: a dialog with
          // an edit field or the about box's version control is something else. A new plain dialog
          // without either would be taken for one.
          if (!has_edit && !has_version) box = w;
        }
        return box;
      },
      ms);
  // Empty both when the time ran out and when the program ended; WaitForMessageBox turns either
  // into a failure.
  if (!found) return std::nullopt;
  // A box is filled before it is shown; read it once it stands.
  return ReadMessageBox(found);
}

MessageBoxInfo App::WaitForMessageBox(const std::vector<HWND>& except, DWORD ms) const {
  std::optional<MessageBoxInfo> box = MessageBoxWithin(ms, except);
  if (!box) Fail("no message box appeared");
  return *box;
}

void App::Answer(HWND dialog, int button) const {
  // Does what a click on the button does, with the button's id as the answer, and then waits for
  // the dialog to go. It is not for buttons that leave their dialog open.
  Post(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
       reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  ExpectClosed(dialog, "button " + std::to_string(button));
}

bool App::WaitForText(HWND parent, int id, const std::string& text, DWORD ms) const {
  return WaitUntil([&] { return Text(parent, id) == text; }, ms);
}

void App::Kill() {
  ProgramRun::Kill();
  // The window handles belong to the ended program, and the system may give the same values to
  // other windows, so none is kept.
  main_ = sheet_ = split_ = join_ = options_ = nullptr;
}

std::string App::Describe() const {
  std::string out = State("program");
  if (!Running()) return out;
  for (HWND w : TopWindowsOf(process_id())) {
    if (!IsWindowVisible(w)) continue;
    out += "\n  window \"" + TopText(w) + "\" (" + ClassOf(w) + ")";
    out += w == main_ ? " main" : ControlTexts(w);
  }
  // Like ControlTexts, this uses a short timeout of its own and not Send, since Fail calls it
  // while the program may be stuck. The main window may also be gone already, or not found yet.
  if (main_ && IsWindow(main_)) {
    HWND status = GetDlgItem(main_, mainwin::kStatus);
    DWORD_PTR got = 0;
    wchar_t text[512] = {};
    if (status && SendMessageTimeoutW(status, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                                      SMTO_NORMAL, 2000, &got)) {
      out += "\n  status line: \"" + Narrow(text) + "\"";
    }
  }
  return out;
}

}  // namespace kelvaros::ui
