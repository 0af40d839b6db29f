// Drives a self-joining executable (the joiner program at its front) the way
// its end user meets it: started from a chosen current folder, its windows
// found among the top-level windows of its process (the join's message
// boxes have no owner), read, answered and closed. Plus the set's trailer
// read back by hand from the end of the executable.
//
// As in driver.h, every wait is a guard against a hung program, never a
// check of speed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/driver.h"

namespace kelvaros::ui {

namespace joinerwin {
inline constexpr char kPasswordTitle[] = "Enter Encryption Password";
inline constexpr char kLicenseTitle[] = "License Agreement";
inline constexpr char kCommentsTitle[] = "Comments";
inline constexpr int kBody = 1000;      // comment and agreement text
inline constexpr int kHeading = 1001;   // comment and agreement heading
inline constexpr int kPassword = 1000;  // the prompt's masked field
inline constexpr int kPercent = 1034;   // the progress window's text
}  // namespace joinerwin

// One run of a self-joining executable.
class JoinerRun : public ProgramRun {
 public:
  // Starts `exe` with no arguments and `folder` as its current folder.
  void Start(const std::string& exe, const std::string& folder);

  // Visible top-level windows of the process (dialogs and message boxes).
  std::vector<HWND> Windows() const;
  // The progress window (the dialog holding control 1034), shown or not;
  // nullptr when it does not exist.
  HWND ProgressWindow() const;
  HWND WaitForProgressWindow(DWORD ms = kPatienceMs) const;
  // A visible top-level window with this caption.
  HWND WaitForDialog(const std::string& title, DWORD ms = kPatienceMs) const;
  std::optional<HWND> DialogWithin(const std::string& title, DWORD ms) const;

  // Message boxes: visible dialogs without an edit field that are not the
  // progress window. MessageBoxWithin gives up quietly (also when the
  // program has ended); WaitForMessageBox throws.
  std::optional<MessageBoxInfo> MessageBoxWithin(DWORD ms,
                                                 const std::vector<HWND>& except = {}) const;
  MessageBoxInfo WaitForMessageBox(const std::vector<HWND>& except = {},
                                   DWORD ms = kPatienceMs) const;

  std::string Text(HWND parent, int id) const;
  void SetText(HWND parent, int id, const std::string& utf8) const;
  HWND Item(HWND parent, int id) const;

  // A button of a dialog pressed (WM_COMMAND posted, as a click sends it);
  // Answer also waits until the dialog is gone.
  void Press(HWND dialog, int button) const;
  void Answer(HWND dialog, int button) const;
  // The close box of a dialog (WM_SYSCOMMAND SC_CLOSE); waits until gone.
  void CloseBox(HWND dialog) const;
  // A key pressed and released on the keyboard with `window` in front.
  void PressKey(HWND window, WORD key) const;

  // True when the window can be seen: shown, and more than one pixel of it
  // lies on the screen.
  static bool InSight(HWND window);

  // Its windows with their sizes and texts.
  std::string Describe() const override;

 private:
  std::string exe_;
};

// The trailer at the end of a self-joining executable, read from its bytes.
struct ExeTrailer {
  uint32_t length = 0;       // the last four bytes
  size_t at = 0;             // where the record begins in the file
  std::string base_name;     // field at 2
  int32_t piece_count = 0;   // at 263
  uint64_t data_offset = 0;  // at 267
  uint64_t total_size = 0;   // at 275
  uint8_t encrypted = 0;     // at 283
  std::string output_name;   // at 334
  uint8_t checksum = 0;      // at 599
  uint8_t cipher = 0;        // at 600
  uint8_t overwrite = 0;     // at 602
  uint8_t compressed = 0;    // at 603
};
// Throws when the bytes hold no record of a sensible length.
ExeTrailer ReadExeTrailer(const std::string& exe_bytes);

// Little-endian numbers in a byte string.
uint32_t GetU32(const std::string& bytes, size_t at);
uint64_t GetU64(const std::string& bytes, size_t at);
void PutU32(std::string& bytes, size_t at, uint32_t value);

// The bytes of icon resource `id` in language `language` of an executable,
// read as data (LoadLibraryEx as a data file); nullopt when it has none.
std::optional<std::string> IconResource(const std::string& exe, int id, WORD language);
// The application manifest (resource 1 of type 24) of an executable.
std::optional<std::string> ManifestResource(const std::string& exe);

// An icon file with one 32-bit image of size x size pixels: the 6-byte
// header, one 16-byte directory entry, then the image at offset 22.
std::string SingleImageIcon(int size);

}  // namespace kelvaros::ui
