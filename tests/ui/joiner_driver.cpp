// The joiner program's driver: its process, its windows and the trailer of
// a self-joining executable.
#include "tests/ui/joiner_driver.h"

#include <algorithm>
#include <stdexcept>

namespace kelvaros::ui {
namespace {

// Looks through the descendants for a window of class "Edit". MessageBoxWithin relies on it to
// leave out the program's own dialogs with an edit field, such as the password prompt, which share
// the class #32770 with message boxes.
bool HasEdit(HWND window) {
  for (HWND c : Descendants(window)) {
    if (ClassOf(c) == "Edit") return true;
  }
  return false;
}

// Cuts the field at its first NUL. Without a NUL, find gives npos and the whole field is kept. The
// two fields read here end at bytes 263 and 595 of the record, inside its 644-byte minimum.
std::string FixedText(const std::string& bytes, size_t at, size_t size) {
  std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

}  // namespace

void JoinerRun::Start(const std::string& exe, const std::string& folder) {
  exe_ = exe;
  // The quotes keep a path with blanks together as the first word of the command line.
  StartProcess(exe, L"\"" + Widen(exe) + L"\"", folder);
}

std::vector<HWND> JoinerRun::Windows() const {
  std::vector<HWND> shown;
  if (!Started()) return shown;
  for (HWND w : TopWindowsOf(process_id())) {
    if (IsWindowVisible(w) && ClassOf(w) == "#32770") shown.push_back(w);
  }
  return shown;
}

HWND JoinerRun::ProgressWindow() const {
  if (!Started()) return nullptr;
  for (HWND w : TopWindowsOf(process_id())) {
    if (ClassOf(w) == "#32770" && GetDlgItem(w, joinerwin::kPercent)) return w;
  }
  return nullptr;
}

HWND JoinerRun::WaitForProgressWindow(DWORD ms) const {
  HWND found = WindowWithin(
      [&] {
        HWND w = ProgressWindow();
        // ProgressWindow also finds the window while it is hidden, so visibility is tested here; a
        // null result makes the wait go on.
        return w && IsWindowVisible(w) ? w : nullptr;
      },
      ms);
  if (!found) Fail("the progress window did not show");
  return found;
}

std::optional<HWND> JoinerRun::DialogWithin(const std::string& title, DWORD ms) const {
  HWND found = WindowWithin(
      [&] {
        HWND titled = nullptr;
        for (HWND w : Windows()) {
          if (TopText(w) == title) titled = w;
        }
        return titled;
      },
      ms);
  if (!found) return std::nullopt;
  return found;
}

HWND JoinerRun::WaitForDialog(const std::string& title, DWORD ms) const {
  std::optional<HWND> found = DialogWithin(title, ms);
  if (!found) Fail("no window titled \"" + title + "\" appeared");
  return *found;
}

std::optional<MessageBoxInfo> JoinerRun::MessageBoxWithin(DWORD ms,
                                                          const std::vector<HWND>& except) const {
  HWND found = WindowWithin(
      [&] {
        HWND box = nullptr;
        for (HWND w : Windows()) {
          if (std::find(except.begin(), except.end(), w) != except.end()) continue;
          if (GetDlgItem(w, joinerwin::kPercent) || HasEdit(w)) continue;
          box = w;
        }
        return box;
      },
      ms);
  if (!found) return std::nullopt;
  return ReadMessageBox(found);
}

MessageBoxInfo JoinerRun::WaitForMessageBox(const std::vector<HWND>& except, DWORD ms) const {
  std::optional<MessageBoxInfo> box = MessageBoxWithin(ms, except);
  if (!box) Fail("no message box appeared");
  return *box;
}

HWND JoinerRun::Item(HWND parent, int id) const {
  HWND w = GetDlgItem(parent, id);
  if (!w) Fail("no control " + std::to_string(id) + " in \"" + TopText(parent) + "\"");
  return w;
}

std::string JoinerRun::Text(HWND parent, int id) const { return TextOf(Item(parent, id)); }

void JoinerRun::SetText(HWND parent, int id, const std::string& utf8) const {
  std::wstring text = Widen(utf8);
  Send(Item(parent, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void JoinerRun::Press(HWND dialog, int button) const {
  HWND control = GetDlgItem(dialog, button);
  // Posted, not sent: the handler may open a modal message box, and SendMessage would return only
  // after that box is closed.
  if (!PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                    reinterpret_cast<LPARAM>(control))) {
    Fail("cannot press button " + std::to_string(button));
  }
}

void JoinerRun::Answer(HWND dialog, int button) const {
  Press(dialog, button);
  ExpectClosed(dialog, "button " + std::to_string(button));
}

void JoinerRun::CloseBox(HWND dialog) const {
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  ExpectClosed(dialog, "its close box");
}

void JoinerRun::PressKey(HWND window, WORD key) const {
  // Keyboard input goes to the foreground window, not to a handle, so the key is held back until
  // the window is really in front.
  SetForegroundWindow(window);
  if (!WaitUntil([&] { return GetForegroundWindow() == window; }, 5000)) {
    Fail("\"" + TopText(window) + "\" cannot be brought to the front for a key");
  }
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Both events go in one call, so no other input can come between press and release; a count
  // other than 2 means some were not inserted.
  if (SendInput(2, input, sizeof(INPUT)) != 2) Fail("the key could not be sent");
}

bool JoinerRun::InSight(HWND window) {
  if (!IsWindowVisible(window)) return false;
  RECT r, screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, on;
  // IntersectRect returns zero for an empty overlap, so the area is computed only from a real
  // rectangle. An overlap of 1x1 gives 1 and counts as out of sight; 2x1 gives 2 and counts as
  // seen.
  if (!GetWindowRect(window, &r) || !IntersectRect(&on, &r, &screen)) return false;
  return (on.right - on.left) * (on.bottom - on.top) > 1;
}

std::string JoinerRun::Describe() const {
  std::string out = State(exe_);
  if (!Running()) return out;
  for (HWND w : TopWindowsOf(process_id())) {
    if (!IsWindowVisible(w)) continue;
    RECT r = {};
    GetWindowRect(w, &r);
    out += "\n  window \"" + TopText(w) + "\" (" + ClassOf(w) + ") at " + std::to_string(r.left) +
           "," + std::to_string(r.top) + " size " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top) + ControlTexts(w);
  }
  return out;
}

// ---------------------------------------------------------------- trailer

uint32_t GetU32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Starts at the highest byte and shifts it up, so 84 02 00 00 gives 0x284 = 644. The cast to
  // uint8_t keeps a byte of 0x80 or more from being sign-extended; at() throws when the four bytes
  // run past the end.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

uint64_t GetU64(const std::string& bytes, size_t at) {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return GetU32(bytes, at) | (static_cast<uint64_t>(GetU32(bytes, at + 4)) << 32);
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

ExeTrailer ReadExeTrailer(const std::string& bytes) {
  ExeTrailer t;
  if (bytes.size() < 644) throw std::runtime_error("too short for a trailer");
  t.length = GetU32(bytes, bytes.size() - 4);
  // These bounds let the fixed offsets below, up to 603, be read without further checks, and keep
  // the subtraction from wrapping. A 5000-byte file with length 644 has its record at 4356.
  if (t.length < 644 || t.length > bytes.size()) {
    throw std::runtime_error("trailer length " + std::to_string(t.length) + " out of range");
  }
  t.at = bytes.size() - t.length;
  t.base_name = FixedText(bytes, t.at + 2, 261);
  t.piece_count = static_cast<int32_t>(GetU32(bytes, t.at + 263));
  t.data_offset = GetU64(bytes, t.at + 267);
  t.total_size = GetU64(bytes, t.at + 275);
  t.encrypted = static_cast<uint8_t>(bytes[t.at + 283]);
  t.output_name = FixedText(bytes, t.at + 334, 261);
  t.checksum = static_cast<uint8_t>(bytes[t.at + 599]);
  t.cipher = static_cast<uint8_t>(bytes[t.at + 600]);
  t.overwrite = static_cast<uint8_t>(bytes[t.at + 602]);
  t.compressed = static_cast<uint8_t>(bytes[t.at + 603]);
  return t;
}

namespace {

// The bytes of resource `id` of `type` in `language` of an executable, read
// as data (LoadLibraryEx as a data file); nullopt when it has none.
std::optional<std::string> ResourceBytes(const std::string& exe, const wchar_t* type, int id,
                                         WORD language) {
  HMODULE module = LoadLibraryExW(Widen(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) throw std::runtime_error("cannot load " + exe + " as data: " + LastError());
  std::optional<std::string> bytes;
  if (HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), language)) {
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The string copies the bytes, because the locked pointer leads into the module and is no
    // longer valid after FreeLibrary.
    if (data) bytes = std::string(data, size);
  }
  FreeLibrary(module);
  return bytes;
}

}  // namespace

std::optional<std::string> IconResource(const std::string& exe, int id, WORD language) {
  return ResourceBytes(exe, MAKEINTRESOURCEW(3) /* RT_ICON */, id, language);
}

std::optional<std::string> ManifestResource(const std::string& exe) {
  // Neutral: looked up as FindResource does, in whichever language it has.
  return ResourceBytes(exe, MAKEINTRESOURCEW(24) /* RT_MANIFEST */, 1,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

// An icon file with one 32-bit image of size x size pixels: the 6-byte
// header, one 16-byte directory entry, then the image.
std::string SingleImageIcon(int size) {
  std::string image(40, '\0');
  PutU32(image, 0, 40);
  PutU32(image, 4, static_cast<uint32_t>(size));
  // Icon images give twice the height, one half for the colours and one for the AND mask: 96 for
  // size 48.
  PutU32(image, 8, static_cast<uint32_t>(2 * size));
  image[12] = 1;   // planes
  image[14] = 32;  // bits per pixel
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // A filled circle: for size 48, the pixels whose squared distance from (24, 24) is below 48
      // * 48 / 5 = 460, a radius of about 21.
      bool ring =
          (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 5;
      image += ring ? std::string("\x20\xA0\xF0\xFF", 4) : std::string("\x90\x30\x10\xFF", 4);
    }
  }
  // Mask rows have one bit per pixel and are padded to 32 bits: size 48 takes two words, 8 bytes a
  // row, 384 bytes together.
  image += std::string(static_cast<size_t>(size) * ((size + 31) / 32) * 4, '\0');  // AND mask
  // The length is passed because the literal begins with a NUL, at which the constructor would
  // otherwise stop.
  std::string file = std::string("\0\0\1\0\1\0", 6);
  std::string entry(16, '\0');
  // The directory has one byte per dimension; 256 becomes 0 here, which is how an icon directory
  // writes 256.
  entry[0] = static_cast<char>(size);
  entry[1] = static_cast<char>(size);
  entry[4] = 1;
  entry[6] = 32;
  PutU32(entry, 8, static_cast<uint32_t>(image.size()));
  PutU32(entry, 12, 22);
  return file + entry + image;
}

}  // namespace kelvaros::ui
