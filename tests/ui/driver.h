// Drives the Kelvaros window program from another process the way a person
// uses it: start it, find its pages and controls, type, click, read back,
// answer its message boxes, close it; plus files in a scratch folder and
// screenshots. Texts are UTF-8 here and UTF-16 at the window boundary.
//
// Every wait is a guard against a hung program (kPatienceMs), never a check
// of speed: a wait that runs out throws std::runtime_error with a
// description of what the program showed at that moment.
#pragma once

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvaros::ui {

inline constexpr DWORD kPatienceMs = 30000;

// Control ids of the program's windows.
namespace mainwin {
inline constexpr int kExit = 2;
inline constexpr int kHelp = 1003;
inline constexpr int kAbout = 1011;
inline constexpr int kProgress = 1016;
inline constexpr int kStatus = 1048;
inline constexpr UINT kAboutCommand = 16;   // system menu item
inline constexpr int kAltXCommand = 32772;  // accelerator Alt+X
}  // namespace mainwin

namespace splitpage {
inline constexpr int kSource = 1000;
inline constexpr int kFolder = 1001;
inline constexpr int kBase = 1002;
inline constexpr int kBrowse = 1003;
inline constexpr int kChoose = 1004;
inline constexpr int kSplit = 1005;
inline constexpr int kBySize = 1006;
inline constexpr int kByCount = 1007;
inline constexpr int kValue = 1008;
inline constexpr int kValueLabel = 1009;
inline constexpr int kSfxOptions = 1011;
inline constexpr int kSelfJoining = 1013;
inline constexpr int kEncrypt = 1014;
inline constexpr int kPassword = 1015;
inline constexpr int kPasswordLabel = 1017;
inline constexpr int kMB = 1020;
inline constexpr int kJoinerNote = 1026;
inline constexpr int kKB = 1031;
inline constexpr int kPresets = 1043;
inline constexpr int kKeepExtension = 1049;
inline constexpr int kCompress = 1050;
inline constexpr int kRecovery = 1051;
inline constexpr int kRecoveryPercent = 1052;
inline constexpr int kRecoveryUnit = 1053;
}  // namespace splitpage

namespace joinpage {
inline constexpr int kSource = 1000;
inline constexpr int kFolder = 1001;
inline constexpr int kBrowse = 1003;
inline constexpr int kChoose = 1004;
inline constexpr int kShowInfo = 1011;
inline constexpr int kJoin = 1012;
inline constexpr int kInfoBox = 1044;
}  // namespace joinpage

namespace optionspage {
inline constexpr int kBuffer = 1000;
inline constexpr int kRate = 1001;
inline constexpr int kSimpleCipher = 1006;
inline constexpr int kBlowfish = 1007;
inline constexpr int kSealed = 1008;
inline constexpr int kDeleteSource = 1013;
inline constexpr int kDeletePieces = 1014;
inline constexpr int kNoChecksum = 1015;
inline constexpr int kPriority = 1045;
inline constexpr int kExplorerMenu = 1016;
}  // namespace optionspage

namespace prompt {
inline constexpr char kTitle[] = "输入加密的密码";
inline constexpr int kPassword = 1000;
}  // namespace prompt

namespace aboutbox {
inline constexpr char kTitle[] = "关于 Kelvaros";
inline constexpr int kVersion = 1042;
inline constexpr int kLicense = 1030;
}  // namespace aboutbox

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
// UTF-8 text as bytes of a Windows code page (936 for GBK), and back.
std::string ToCodePage(const std::string& utf8, UINT code_page);
// "/tmp/x" as Wine sees it ("Z:\tmp\x"); other paths unchanged.
std::string WindowsPath(const std::string& path);
// A program next to the test binary's build folder (build/win64/NAME), or
// the path in the environment variable `variable` when that is set.
std::string ProgramPath(const char* variable, const std::string& name);
std::string Env(const char* name);

// ---------------------------------------------------------------- files

// The folder that holds the tests' scratch folders (under Z:\tmp, or under
// KELVAROS_UI_SCRATCH), made on first use; main() removes it when empty.
const std::string& ScratchRoot();

// A folder for one test under ScratchRoot(), removed by the destructor
// unless Keep() was called.
class Scratch {
 public:
  explicit Scratch(const std::string& name);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& relative) const { return dir_ + "\\" + relative; }
  void Keep() { keep_ = true; }

 private:
  std::string dir_;
  bool keep_ = false;
};

void MakeFolder(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);  // throws when unreadable
bool Exists(const std::string& path);
uint64_t SizeOf(const std::string& path);  // 0 when missing
void RemoveFile(const std::string& path);
void RemoveTree(const std::string& path);
void MoveFile(const std::string& from, const std::string& to);
// Names in a folder (files only), sorted.
std::vector<std::string> FilesIn(const std::string& folder);
// Bytes that look random and barely compress; the same for the same seed.
std::string NoiseBytes(size_t count, uint32_t seed);
// Bytes that compress well (repeated lines of text).
std::string TextBytes(size_t count);
// A file of `size` bytes made by extending an empty file: sparse on Linux,
// so a big source costs no disk space. A little noise stands at its start.
void MakeSparseFile(const std::string& path, uint64_t size);

// Holds a file open without sharing, so no other process can open it.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  HANDLE handle_;
};

// CreateProcessW, tried again (twice at most) when Wine's new process ended
// before Wine had it set up (ERROR_INTERNAL_ERROR, seen once in hundreds of
// starts on a busy machine, the program's file being whole). Any other
// failure is returned at once, GetLastError() telling it.
BOOL CreateChildProcess(const std::wstring& program, std::wstring& line, DWORD flags,
                        const wchar_t* folder, PROCESS_INFORMATION* info);

// Runs a console program with arguments, waits for it and returns its exit
// code. `extra_env` entries ("NAME=value") are set for the child only.
DWORD RunProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extra_env = {});

// ---------------------------------------------------------------- windows

struct MessageBoxInfo {
  HWND window = nullptr;
  // GetWindow(window, GW_OWNER), read with the rest while the box is up: a
  // box answered since has closed, and a closed window has no owner.
  HWND owner = nullptr;
  std::string caption;
  std::string text;
  bool has_icon = false;
  std::vector<int> buttons;  // ids of its visible buttons, ascending
};

// A 24-bit image of a window as it stands on the screen.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;  // bottom-up rows, each padded to 4 bytes
  size_t Colours() const;    // distinct colours, counted up to 1,000
};

// The window brought to the front and copied from the screen.
Image Capture(HWND window);
// Writes the image as NAME.bmp (NAME-144dpi.bmp at 144 DPI) into the folder
// named by KELVAROS_UI_SHOTS (nothing when that is unset); run.sh turns them
// into PNG files.
void SaveShot(const Image& image, const std::string& name);

// Windows of another process, read without a hang guard.
std::string ClassOf(HWND window);
std::string TopText(HWND window);  // a top-level window's caption
std::vector<HWND> TopWindowsOf(DWORD pid);
std::vector<HWND> Descendants(HWND parent);
// The non-empty texts of a window's controls, a line "    id: \"text\"" each,
// for failure reports.
std::string ControlTexts(HWND window);
std::string Hex(uint64_t value);
// "error N" for the calling thread's last error.
std::string LastError();

// A program the tests start and drive through messages from outside its
// process: the window program (App) or a self-joining executable
// (JoinerRun). It ends with the test process, however that ends.
class ProgramRun {
 public:
  ProgramRun() = default;
  virtual ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Running() const;
  bool WaitForExit(DWORD ms = kPatienceMs) const;
  DWORD ExitCode() const;
  virtual void Kill();

  // Messages with a hang guard.
  LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const;
  std::string TextOf(HWND window) const;
  // A message box's caption, text (line breaks as "\n"), icon and buttons.
  MessageBoxInfo ReadMessageBox(HWND box) const;

  // Polls `done` until it holds; false when kPatienceMs (or ms) ran out.
  bool WaitUntil(const std::function<bool()>& done, DWORD ms = kPatienceMs) const;
  // Polls `find` until it gives a window or the program has ended; that
  // window, or nullptr.
  HWND WindowWithin(const std::function<HWND()>& find, DWORD ms = kPatienceMs) const;
  // Waits until `dialog` is gone (destroyed or hidden); throws, naming
  // `after` (what should have closed it), when it stays.
  void ExpectClosed(HWND dialog, const std::string& after) const;
  // What the program shows now, for failure reports.
  virtual std::string Describe() const = 0;

 protected:
  // Starts `program` with the command line `line`, its current folder
  // `folder` (empty: this process's).
  void StartProcess(const std::string& program, std::wstring line, const std::string& folder);
  bool Started() const { return process_.hProcess != nullptr; }
  HANDLE process() const { return process_.hProcess; }
  DWORD process_id() const { return process_.dwProcessId; }
  // "running" or "ended with exit code ...", after `what`.
  std::string State(const std::string& what) const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  PROCESS_INFORMATION process_{};
};

class App : public ProgramRun {
 public:
  App() = default;
  ~App() override;

  // Starts kelvaros.exe with these arguments (current folder `folder` when
  // given) and waits until its main window shows with its three pages.
  void Start(const std::vector<std::string>& args = {}, const std::string& folder = "");
  // Starts the program without waiting for anything.
  void Launch(const std::vector<std::string>& args, const std::string& folder);
  // Starts `program` with the whole command line `line` (UTF-8) as a shell
  // verb's command gives it, and waits as Start does.
  void StartCommand(const std::string& program, const std::string& line);

  HWND main() const { return main_; }
  HWND sheet() const { return sheet_; }
  HWND split() const { return split_; }
  HWND join() const { return join_; }
  HWND options() const { return options_; }
  DWORD ui_thread() const;

  // Controls. Item throws when the control does not exist.
  HWND Item(HWND parent, int id) const;
  bool Has(HWND parent, int id) const;
  std::string Text(HWND parent, int id) const;
  void SetText(HWND parent, int id, const std::string& utf8) const;
  bool Checked(HWND parent, int id) const;
  bool Visible(HWND parent, int id) const;
  bool Enabled(HWND parent, int id) const;
  HWND Focus() const;  // the control with the keyboard focus in the UI thread

  // A descendant of `parent` of window class `cls` with this id (for
  // controls nested in others, as in the system's file dialog); nullptr
  // when there is none. Texts: the texts of all descendants.
  HWND Find(HWND parent, const std::string& cls, int id) const;
  std::vector<std::string> Texts(HWND parent) const;
  // Controls with an id (not -1 or 0), but labels and group boxes, in their
  // order among the window's children, which is the order the Tab key
  // follows.
  std::vector<int> ChildOrder(HWND parent) const;

  // A push button pressed: WM_COMMAND/BN_CLICKED posted to its parent, so a
  // handler that opens a modal dialog does not block the test. Sync() waits
  // until the program has handled it.
  void Press(HWND parent, int id) const;
  void PressNoSync(HWND parent, int id) const;
  // A check box or radio button clicked by a person (BM_CLICK posted to it:
  // the control changes its own state and notifies its parent). A control on
  // a page that is not in front is reached through its tab, and the page in
  // front before is brought back. Tick clicks only when the state differs;
  // both throw when the control is hidden or disabled, as a person could not
  // click it.
  void Tick(HWND parent, int id, bool on) const;
  void Choose(HWND parent, int id) const;
  // Drop-down list: the entries, the selection, and choosing an entry by its
  // text as a person does (selection set, CBN_SELCHANGE to the parent).
  std::vector<std::string> ListItems(HWND parent, int id) const;
  int ListSelection(HWND parent, int id) const;
  void ChooseListItem(HWND parent, int id, const std::string& text) const;
  // The property sheet.
  HWND CurrentPage() const;
  void ShowPage(int index) const;  // 0 Split, 1 Join, 2 Options
  // The main window's status line and progress bar.
  std::string Status() const;
  int Progress() const;
  int ProgressMax() const;

  // Files dropped on the main window as the shell drops them: WM_DROPFILES
  // posted with an HDROP (DROPFILES and the wide paths). The emulator hands
  // a message's handle over as it is, so the block is written into the
  // program's own memory, where a fixed global block's handle is its
  // address. Returns once the program has handled the message, unless a
  // box it shows holds it.
  void DropFiles(const std::vector<std::string>& paths) const;
  // A message posted, with a check that it could be.
  void Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const;
  // Returns once the UI thread has handled everything posted to it so far.
  void Sync() const;

  // Visible top-level dialogs of the process other than the main window.
  std::vector<HWND> Dialogs() const;
  HWND WaitForDialog(const std::string& title, DWORD ms = kPatienceMs) const;
  // The next message box (a dialog without an edit field) not in `except`.
  MessageBoxInfo WaitForMessageBox(const std::vector<HWND>& except = {},
                                   DWORD ms = kPatienceMs) const;
  std::optional<MessageBoxInfo> MessageBoxWithin(DWORD ms,
                                                 const std::vector<HWND>& except = {}) const;
  // Keys pressed on the keyboard (SendInput) with the main window in front;
  // `keys` are virtual-key codes pressed in order and released in reverse.
  void PressKeys(const std::vector<WORD>& keys) const;
  // Presses a button of a dialog (message box, prompt, about box) and waits
  // until the dialog is gone.
  void Answer(HWND dialog, int button) const;

  bool WaitForText(HWND parent, int id, const std::string& text, DWORD ms = kPatienceMs) const;

  void Kill() override;
  // Its dialogs, their texts and the status line.
  std::string Describe() const override;

 private:
  // Waits until the main window shows with its three pages.
  void WaitForMainWindow();
  void FindPages();

  HWND main_ = nullptr;
  HWND sheet_ = nullptr;
  HWND split_ = nullptr;
  HWND join_ = nullptr;
  HWND options_ = nullptr;
  mutable int sync_marker_ = 0;
};

}  // namespace kelvaros::ui
