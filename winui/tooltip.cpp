// The shared tooltip window.
#include "winui/tooltip.h"

#include <commctrl.h>

#include "winui/text.h"

namespace kelvaros::winui {

SharedTooltip::~SharedTooltip() {
  // Destroying an owner window also destroys the windows it owns, so the handle may already be
  // dead here.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

bool SharedTooltip::Create(HINSTANCE instance, HWND owner) {
  // This class set registers the tooltip control along with the tab control; creating the window
  // below depends on it.
  INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_TAB_CLASSES};
  InitCommonControlsEx(&classes);
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
  if (hwnd_ == nullptr) return false;
  // Changes only the stacking order: the flags make the zero position and size ignored and keep
  // the focus where it is.
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

bool SharedTooltip::AddTool(HWND control, const std::string& text) {
  // Create must have succeeded first; until then each registration is refused.
  if (hwnd_ == nullptr || control == nullptr) return false;
  std::wstring wide = Widen(text);
  TOOLINFOW tool = {};
  // The version-5 size: accepted by every common-controls version.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // TTF_IDISHWND makes uId count as a window handle, so the whole control is the tool and no
  // rectangle is needed.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  return SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

}  // namespace kelvaros::winui
