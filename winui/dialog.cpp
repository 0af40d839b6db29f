// The dialog base: binding the object to its window and dispatching.
#include "winui/dialog.h"

#include <vector>

#include "winui/text.h"

namespace kelvaros::winui {

HINSTANCE ModuleInstance() { return GetModuleHandleW(nullptr); }

std::wstring ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return std::wstring();
    if (got < buffer.size()) return std::wstring(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramName() {
  std::wstring path = ProgramPath();
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return Utf8(name);
}

std::string Window::ItemTextAnsi(int id) const { return GetTextAnsi(Item(id)); }
void Window::SetItemTextAnsi(int id, const std::string& ansi) const { SetTextAnsi(Item(id), ansi); }
std::string Window::ItemText(int id) const { return GetTextUtf8(Item(id)); }
void Window::SetItemText(int id, const std::string& utf8) const { SetTextUtf8(Item(id), utf8); }
bool Window::IsChecked(int id) const { return SendItem(id, BM_GETCHECK) == BST_CHECKED; }
void Window::SetChecked(int id, bool checked) const {
  SendItem(id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}
void Window::ShowItem(int id, bool show) const { ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE); }
void Window::EnableItem(int id, bool enable) const { EnableWindow(Item(id), enable); }
LRESULT Window::SendItem(int id, UINT message, WPARAM wparam, LPARAM lparam) const {
  return SendDlgItemMessageW(hwnd_, id, message, wparam, lparam);
}

int Window::ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) const {
  return ::MessageBoxW(hwnd_, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

INT_PTR Dialog::DoModal(HWND owner) {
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
    DestroyWindow(hwnd_);
  }
}

void Dialog::OnCommand(int id, int code, Handler handler) {
  commands_[{id, code}] = std::move(handler);
}

bool Dialog::OnNotify(NMHDR*, LRESULT*) { return false; }
bool Dialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*) { return false; }

INT_PTR Dialog::Route(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Dialog* at_init) {
  Dialog* dialog;
  if (message == WM_INITDIALOG && at_init != nullptr) {
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(at_init));
    at_init->hwnd_ = hwnd;
    dialog = at_init;
  } else {
    dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  if (dialog == nullptr) return FALSE;
  INT_PTR result = dialog->Dispatch(message, wparam, lparam);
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

INT_PTR Dialog::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        return OnInitDialog() ? TRUE : FALSE;
      case WM_COMMAND: {
        int id = LOWORD(wparam);
        int code = HIWORD(wparam);
        auto found = commands_.find({id, code});
        if (found != commands_.end()) {
          found->second();
          return TRUE;
        }
        // Accelerators and menus come with code 1 or 0 and no control.
        if (code == BN_CLICKED || lparam == 0) {
          if (id == IDOK) {
            OnOk();
            return TRUE;
          }
          if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
          }
        }
        break;
      }
      case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(reinterpret_cast<NMHDR*>(lparam), &result)) {
          SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
          return TRUE;
        }
        break;
      }
      default:
        break;
    }
    INT_PTR result = 0;
    if (OnMessage(message, wparam, lparam, &result)) return result;
  } catch (...) {
    try {
      OnException();
    } catch (...) {
    }
  }
  return FALSE;
}

}  // namespace kelvaros::winui
