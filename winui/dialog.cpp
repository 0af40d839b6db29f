// The dialog base: binding the object to its window and dispatching.
#include "winui/dialog.h"

#include <vector>

#include "winui/text.h"

namespace kelvaros::winui {

namespace {

// Ties a Win32 dialog to its C++ object and turns raw window messages into virtual calls or table
// lookups. DoModal and CreateModeless pass the object as the creation parameter; Route stores it
// in DWLP_USER at WM_INITDIALOG and reads it back for later messages until WM_NCDESTROY. Dispatch
// then picks a virtual method or a handler registered through Add, and Answer puts the result
// where Windows looks for it. Dialog texts come from one process-wide list of sources, read at
// WM_INITDIALOG, so a source added later does not change a dialog already shown.
std::vector<DialogTextSource>& TextSources() {
  static std::vector<DialogTextSource> sources;
  return sources;
}

}  // namespace

void AddDialogTexts(DialogTextSource source) { TextSources().push_back(source); }

// Sources are asked in the order they were added and the first non-empty table wins whole; tables
// of several sources are not merged.
DialogTexts TextsOfDialog(int template_id) {
  for (DialogTextSource source : TextSources()) {
    DialogTexts found = source(template_id);
    if (!found.empty()) return found;
  }
  return {};
}

HINSTANCE ModuleInstance() { return GetModuleHandleW(nullptr); }

std::wstring ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return std::wstring();
    // A truncated path is reported as got == buffer size, so only a smaller count proves the path
    // complete. Otherwise the buffer doubles, 260, 520, 1040 and so on, and the call is repeated.
    if (got < buffer.size()) return std::wstring(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramName() {
  std::wstring path = ProgramPath();
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  // Only the last extension goes: "tool.v2.exe" gives "tool.v2".
  if (dot != std::wstring::npos) name.erase(dot);
  return Utf8(name);
}

std::string Window::ItemTextAnsi(int id) const { return GetTextAnsi(Item(id)); }
void Window::SetItemTextAnsi(int id, const std::string& ansi) const { SetTextAnsi(Item(id), ansi); }
std::string Window::ItemText(int id) const { return GetTextUtf8(Item(id)); }
void Window::SetItemText(int id, const std::string& utf8) const { SetTextUtf8(Item(id), utf8); }
// A three-state box in its indeterminate state reads as not checked.
bool Window::IsChecked(int id) const { return SendItem(id, BM_GETCHECK) == BST_CHECKED; }
void Window::SetChecked(int id, bool checked) const {
  SendItem(id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}
void Window::ShowItem(int id, bool show) const { ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE); }
void Window::EnableItem(int id, bool enable) const { EnableWindow(Item(id), enable); }
LRESULT Window::SendItem(int id, UINT message, WPARAM wparam, LPARAM lparam) const {
  return SendDlgItemMessageW(hwnd_, id, message, wparam, lparam);
}

void Window::SendClick(int id) const {
  SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
}
void Window::PostClick(int id) const {
  PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
}
void Window::SetIcons(HICON big, HICON small) const {
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

int Window::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) const {
  return ::MessageBoxW(hwnd_, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

INT_PTR Dialog::DoModal(HWND owner) {
  // Set before the window exists, because DialogBoxParamW returns only after the dialog has ended
  // and End, which may run as early as OnInitDialog, reads it.
  modal_ = true;
  INT_PTR result = DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(template_id_), owner,
                                   &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
  hwnd_ = nullptr;
  return result;
}

HWND Dialog::CreateModeless(HWND owner) {
  modal_ = false;
  return CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(template_id_), owner,
                            &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
}

void Dialog::End(INT_PTR result) {
  if (modal_) {
    EndDialog(hwnd_, result);
  } else {
    // A modeless dialog has no waiting DoModal, so result is dropped. WM_DESTROY and WM_NCDESTROY
    // are handled inside this call, so hwnd_ is already null when it returns.
    DestroyWindow(hwnd_);
  }
}

void Dialog::RunOnWindowThread(const std::function<void()>& body) const {
  // Only the address of body travels in the message; it stays valid because the call waits until
  // Dispatch has run it.
  Send(hwnd_, messages::kRunOnWindowThread, &body);
}

void Dialog::Add(UINT message, UINT_PTR id, UINT code, AnyHandler handler) {
  handlers_.push_back({message, id, code, std::move(handler)});
}

// The first match wins, so a second handler added for the same key is not reached. The pointer
// leads into handlers_ and holds only until the next Add, which may move the entries.
const Dialog::AnyHandler* Dialog::Find(UINT message, UINT_PTR id, UINT code) const {
  for (const Entry& entry : handlers_) {
    if (entry.message == message && entry.id == id && entry.code == code) return &entry.handler;
  }
  return nullptr;
}

void Dialog::OnCommand(int id, int code, Handler handler) {
  Add(WM_COMMAND, static_cast<UINT_PTR>(id), static_cast<UINT>(code),
      [handler = std::move(handler)](WPARAM, LPARAM) {
        handler();
        return LRESULT{0};
      });
}

void Dialog::OnNotify(int id, UINT code, NotifyHandler handler) {
  Add(WM_NOTIFY, static_cast<UINT_PTR>(id), code,
      [handler = std::move(handler)](WPARAM, LPARAM lparam) {
        return handler(reinterpret_cast<NMHDR*>(lparam));
      });
}

void Dialog::On(AppMessage<void> message, Handler handler) {
  // Id and code are 0 because Dispatch looks up messages without a case of their own as
  // Find(message, 0, 0).
  Add(message.id, 0, 0, [handler = std::move(handler)](WPARAM, LPARAM) {
    handler();
    return LRESULT{0};
  });
}

INT_PTR Dialog::Route(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Dialog* at_init) {
  Dialog* dialog;
  if (message == WM_INITDIALOG && at_init != nullptr) {
    // Stored before Dispatch runs, so that notifications the controls send while OnInitDialog
    // fills them already find their object.
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(at_init));
    at_init->hwnd_ = hwnd;
    dialog = at_init;
  } else {
    dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no object yet and are left
  // to the system.
  if (dialog == nullptr) return FALSE;
  // The object must outlive this call: at WM_NCDESTROY it is written to afterwards.
  INT_PTR result = dialog->Dispatch(message, wparam, lparam);
  // The window's last message. Clearing comes after Dispatch so that a handler for it still sees a
  // valid hwnd_.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    dialog->hwnd_ = nullptr;
  }
  return result;
}

INT_PTR CALLBACK Dialog::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return Route(hwnd, message, wparam, lparam,
               message == WM_INITDIALOG ? reinterpret_cast<Dialog*>(lparam) : nullptr);
}

INT_PTR Dialog::Answer(UINT message, LRESULT result) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORSTATIC:
      return static_cast<INT_PTR>(result);
    default:
      // (A handler that destroyed the window has nowhere to store it.)
      if (hwnd_ != nullptr) SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        for (const ControlText& text : TextsOfDialog(template_id_)) {
          if (text.id == 0) {
            SetTextUtf8(hwnd_, text.text);
          } else {
            SetItemText(text.id, text.text);
          }
        }
        return Answer(message, OnInitDialog() ? TRUE : FALSE);
      case WM_COMMAND: {
        int id = LOWORD(wparam);
        int code = HIWORD(wparam);
        // The table is asked before the built-in OK and Cancel, so a handler registered for IDOK
        // with BN_CLICKED replaces OnOk for a button click.
        if (const AnyHandler* found = Find(message, static_cast<UINT_PTR>(id),
                                           static_cast<UINT>(code))) {
          return Answer(message, (*found)(wparam, lparam));
        }
        // Accelerators and menus come with code 1 or 0 and no control.
        if (code == BN_CLICKED || lparam == 0) {
          if (id == IDOK) {
            OnOk();
            return Answer(message, 0);
          }
          if (id == IDCANCEL) {
            OnCancel();
            return Answer(message, 0);
          }
        }
        return FALSE;
      }
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header == nullptr) return FALSE;
        const AnyHandler* found = Find(message, header->idFrom, header->code);
        return found != nullptr ? Answer(message, (*found)(wparam, lparam)) : FALSE;
      }
      case WM_CLOSE:
        return OnClose() ? Answer(message, 0) : FALSE;
      case WM_DESTROY:
        OnDestroy();
        return FALSE;
      case WM_SYSCOMMAND:
        // The system uses the low four bits itself: dragging the caption may send 0xF012, which
        // must be masked to compare equal to SC_MOVE, 0xF010.
        return OnSysCommand(static_cast<UINT>(wparam & 0xFFF0)) ? Answer(message, 0) : FALSE;
      case WM_PAINT:
        return OnPaint() ? Answer(message, 0) : FALSE;
      case WM_QUERYDRAGICON:
        return Answer(message, reinterpret_cast<LRESULT>(OnQueryDragIcon()));
      case WM_CTLCOLORSTATIC:
        return Answer(message, reinterpret_cast<LRESULT>(OnStaticColour(
                                   reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam))));
      case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wparam)) ? Answer(message, TRUE) : FALSE;
      case WM_DROPFILES:
        return OnDropFiles(reinterpret_cast<HDROP>(wparam)) ? Answer(message, 0) : FALSE;
      case messages::kRunOnWindowThread.id:
        (*FromWParam<const std::function<void()>*>(wparam))();
        return Answer(message, 0);
      default:
        if (const AnyHandler* found = Find(message, 0, 0)) {
          return Answer(message, (*found)(wparam, lparam));
        }
        return FALSE;
    }
  } catch (...) {
    // OnException is an override point and may throw too; the inner catch keeps that from
    // unwinding through Windows' own frames.
    try {
      OnException();
    } catch (...) {
    }
  }
  // After an exception the message counts as unhandled and the system's handling follows. At
  // WM_INITDIALOG, FALSE only means that the focus is not set by default; the dialog still opens.
  return FALSE;
}

}  // namespace kelvaros::winui
