// The main window.
#include "app/main_dialog.h"

#include <commctrl.h>

#include "app/about_box.h"
#include "app/app_texts.h"
#include "app/path_place.h"
#include "app/resource.h"
#include "core/run/texts.h"
#include "platform/platform.h"
#include "winui/message_loop.h"
#include "winui/text.h"

namespace kelvaros::app {
namespace {

bool IsKeyboardMessage(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
      return true;
    default:
      return false;
  }
}

// Accelerators and menus come with these notification codes.
constexpr int kFromAccelerator = 1;

}  // namespace

MainDialog::MainDialog(StartArguments arguments)
    : Dialog(IDD_MAIN),
      icon_(LoadIconW(winui::ModuleInstance(), MAKEINTRESOURCEW(IDI_PROGRAM))),
      // The title bar's icon from the image of its own size (16, 24 at 150 %
      // ...), not the large one shrunk.
      small_icon_(static_cast<HICON>(LoadImageW(winui::ModuleInstance(),
                                                MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_SHARED))),
      accelerators_(
          LoadAcceleratorsW(winui::ModuleInstance(), MAKEINTRESOURCEW(IDR_ACCELERATORS))),
      split_(&host_),
      join_(&host_) {
  host_.arguments = std::move(arguments);
  // The main window does not exist yet: the tooltip has no owner.
  host_.tooltip.Create(nullptr, nullptr);
  host_.options = &options_;

  OnCommand(IDC_MAIN_ABOUT, [this] { ShowAbout(); });
  OnCommand(IDC_MAIN_HELP, [this] { OpenHelp(*this); });
  OnCommand(IDM_EXIT, kFromAccelerator, [this] { Close(); });
  OnCommand(IDM_SPLIT, kFromAccelerator, [this] { PressPageButton(&split_); });
  OnCommand(IDM_JOIN, kFromAccelerator, [this] { PressPageButton(&join_); });
}

MainDialog::~MainDialog() {
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

int MainDialog::Run() {
  if (CreateModeless(nullptr) == nullptr) return 1;
  ShowWindow(hwnd(), SW_SHOW);
  return winui::RunMessageLoop(hwnd(), [this](MSG* message) { return FilterKeys(message); });
}

bool MainDialog::OnInitDialog() {
  host_.main = hwnd();
  taskbar_ = MakeTaskbar(hwnd());
  host_.taskbar = taskbar_.get();

  HMENU system_menu = GetSystemMenu(hwnd(), FALSE);
  if (system_menu != nullptr) {
    AppendMenuW(system_menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system_menu, MF_STRING, IDM_ABOUT, winui::Widen(app_texts::kAboutItem).c_str());
  }
  SetIcons(icon_, small_icon_ != nullptr ? small_icon_ : icon_);

  sheet_.AddPage(&split_);
  sheet_.AddPage(&join_);
  sheet_.AddPage(&options_);
  if (!sheet_.Create(hwnd())) return true;
  SetWindowPos(sheet_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

  // Every page's window and controls exist from the start: a split reads
  // the Options page even if it was never opened.
  for (int index : {2, 1, 0}) {
    if (!sheet_.SetActive(index)) return true;
  }
  // Files dropped on any part of the window come here (a control without
  // the style hands the drop to its parent).
  DragAcceptFiles(hwnd(), TRUE);
  if (host_.arguments.IsLonePath()) {
    TakePath(host_.arguments.arguments[0]);
    return true;
  }
  char letter = host_.arguments.Switch();
  if (letter == 'j' || letter == 'v') sheet_.SetActive(&join_);
  if (letter == 's') sheet_.SetActive(&split_);
  return true;
}

void MainDialog::TakePath(const std::string& path) {
  switch (PlaceOf(path)) {
    case PathPlace::kSplitSource:
      split_.TakeSource(path);
      sheet_.SetActive(&split_);
      break;
    case PathPlace::kJoinSource:
      join_.TakeFirstPiece(path);
      sheet_.SetActive(&join_);
      join_.ShowSetInformation();
      break;
    case PathPlace::kDestination: {
      // The Options page has no destination: the folder goes nowhere.
      HWND page = PropSheet_GetCurrentPageHwnd(sheet_.hwnd());
      if (page == split_.hwnd()) split_.TakeFolder(path);
      if (page == join_.hwnd()) join_.TakeFolder(path);
      break;
    }
  }
}

bool MainDialog::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::wstring first;
  if (count > 0) {
    first.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
    first.resize(DragQueryFileW(drop, 0, first.data(), static_cast<UINT>(first.size())));
  }
  DragFinish(drop);
  if (first.empty()) return true;
  const std::string path = winui::ToAnsi(first);
  TakePath(path);
  if (count > 1) {
    ShowMessageBox(app_texts::kFirstDroppedOnly + platform::NativeToUtf8(path),
                   texts::kCaptionWarning, MB_OK | MB_ICONWARNING);
  }
  return true;
}

bool MainDialog::FilterKeys(MSG* message) {
  // Escape never closes the program.
  if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) return true;
  if (IsKeyboardMessage(message->message) && accelerators_ != nullptr && hwnd() != nullptr &&
      TranslateAcceleratorW(hwnd(), accelerators_, message)) {
    return true;
  }
  return sheet_.TranslateKeys(message);
}

void MainDialog::OnOk() {
  // Enter: the active page's default button (Split on the Split page,
  // Join on the Join page), only while the page is idle: Enter never stops
  // a run.
  HWND page = PropSheet_GetCurrentPageHwnd(sheet_.hwnd());
  if (page == nullptr) return;
  for (RunPage* run_page : {static_cast<RunPage*>(&split_), static_cast<RunPage*>(&join_)}) {
    if (page == run_page->hwnd() && run_page->worker()->Running()) return;
  }
  LRESULT found = SendMessageW(page, DM_GETDEFID, 0, 0);
  if (HIWORD(found) != DC_HASDEFID) return;
  int id = LOWORD(found);
  HWND button = GetDlgItem(page, id);
  if (button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button)) {
    winui::Window(page).PostClick(id);
  }
}

void MainDialog::PressPageButton(RunPage* page) {
  sheet_.SetActive(page);
  page->PressRun();
}

void MainDialog::ShowAbout() {
  CAboutBox about;
  about.DoModal(hwnd());
}

void MainDialog::Close() {
  if (closing_) return;
  closing_ = true;
  winui::WorkerThread* workers[] = {split_.worker(), join_.worker()};
  if (workers[0]->Running() || workers[1]->Running()) {
    // The runs end at their next test of the flag; their windows must stay
    // until then (a worker may still be showing a box or a prompt).
    split_.Stop();
    join_.Stop();
    SetItemText(IDC_MAIN_STATUS, texts::kStopped);
    winui::WaitForWorkers(workers, 2);
  }
  DestroyWindow(hwnd());
}

bool MainDialog::OnClose() {
  Close();
  return true;
}

bool MainDialog::OnSysCommand(UINT command) {
  if (command != IDM_ABOUT) return false;
  ShowAbout();
  return true;
}

bool MainDialog::OnPaint() {
  if (!IsIconic(hwnd())) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd(), &paint);
  SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd(), &client);
  int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon_);
  EndPaint(hwnd(), &paint);
  return true;
}

}  // namespace kelvaros::app
