// Property pages and the embedded property sheet.
#include "winui/property_sheet.h"

#include <commctrl.h>

#include "winui/text.h"

namespace kelvaros::winui {
namespace {

// The sheet's standard buttons, which an embedded sheet does not show.
constexpr int kSheetButtons[] = {IDOK, IDCANCEL, 0x3021 /* Apply */, IDHELP};

// The point size of the pages' font, which the sheet being made takes for
// its own (set by Create around PropertySheetW, on the interface thread).
WORD sheet_points = 0;

bool IsExtended(const void* memory) {
  const auto* words = static_cast<const WORD*>(memory);
  return words[0] == 1 && words[1] == 0xFFFF;
}

// Past a menu or class field: none, an ordinal, or a string.
const WORD* SkipNameOrOrdinal(const WORD* at) {
  if (*at == 0) return at + 1;
  if (*at == 0xFFFF) return at + 2;
  while (*at != 0) ++at;
  return at + 1;
}

// The font's point size field of a dialog template in memory (either
// form), or nullptr when it names no font (DS_SETFONT).
WORD* PointSizeField(void* memory) {
  const bool extended = IsExtended(memory);
  auto* bytes = static_cast<BYTE*>(memory);
  DWORD style;
  const WORD* at;
  if (extended) {
    // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy.
    CopyMemory(&style, bytes + 12, sizeof style);
    at = reinterpret_cast<const WORD*>(bytes + 26);
  } else {
    // style, exStyle, cdit, x, y, cx, cy.
    CopyMemory(&style, bytes, sizeof style);
    at = reinterpret_cast<const WORD*>(bytes + 18);
  }
  if (!(style & DS_SETFONT)) return nullptr;
  at = SkipNameOrOrdinal(at);  // menu
  at = SkipNameOrOrdinal(at);  // class
  while (*at != 0) ++at;       // title
  return const_cast<WORD*>(at + 1);
}

// The point size of the font of dialog template `id`, 0 when unknown.
WORD TemplatePoints(int id) {
  HRSRC found = FindResourceW(ModuleInstance(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
  HGLOBAL loaded = found != nullptr ? LoadResource(ModuleInstance(), found) : nullptr;
  void* memory = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (memory == nullptr) return 0;
  // (Read only: the field is not written here.)
  const WORD* points = PointSizeField(memory);
  return points != nullptr ? *points : 0;
}

// The template of a dialog, either form: the extended template starts with
// version 1 and signature 0xFFFF and keeps its styles further on. The
// sheet's font takes the pages' point size, so that it sizes them in their
// own dialog units: its face, MS Shell Dlg, is theirs, and at another size
// it would make the pages too small for a language whose MS Shell Dlg is
// not the Chinese one.
void MakeChildTemplate(void* memory) {
  if (sheet_points != 0) {
    if (WORD* points = PointSizeField(memory)) *points = sheet_points;
  }
  const DWORD add = WS_CHILD | WS_TABSTOP | DS_CONTROL;
  const DWORD remove = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  auto* words = static_cast<WORD*>(memory);
  if (words[0] == 1 && words[1] == 0xFFFF) {
    // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style.
    auto* fields = reinterpret_cast<DWORD*>(words + 2);
    fields[1] |= WS_EX_CONTROLPARENT;
    fields[2] = (fields[2] & ~remove) | add;
  } else {
    auto* dialog = static_cast<DLGTEMPLATE*>(memory);
    dialog->style = (dialog->style & ~remove) | add;
    dialog->dwExtendedStyle |= WS_EX_CONTROLPARENT;
  }
}

}  // namespace

PROPSHEETPAGEW PropertyPage::Describe() {
  PROPSHEETPAGEW page = {};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DEFAULT;
  page.hInstance = ModuleInstance();
  page.pszTemplate = MAKEINTRESOURCEW(template_id());
  page.pfnDlgProc = &PropertyPage::PageProcedure;
  page.lParam = reinterpret_cast<LPARAM>(this);
  for (const ControlText& text : TextsOfDialog(template_id())) {
    if (text.id != 0) continue;
    title_ = Widen(text.text);
    page.dwFlags |= PSP_USETITLE;
    page.pszTitle = title_.c_str();
  }
  return page;
}

INT_PTR CALLBACK PropertyPage::PageProcedure(HWND hwnd, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  // A page's WM_INITDIALOG carries the sheet's copy of its description.
  Dialog* at_init = nullptr;
  if (message == WM_INITDIALOG && lparam != 0) {
    at_init = reinterpret_cast<Dialog*>(reinterpret_cast<PROPSHEETPAGEW*>(lparam)->lParam);
  }
  return Route(hwnd, message, wparam, lparam, at_init);
}

int CALLBACK EmbeddedSheet::SheetCallback(HWND, UINT message, LPARAM lparam) {
  if (message == PSCB_PRECREATE && lparam != 0) MakeChildTemplate(reinterpret_cast<void*>(lparam));
  return 0;
}

bool EmbeddedSheet::Create(HWND parent) {
  std::vector<PROPSHEETPAGEW> pages;
  for (PropertyPage* page : pages_) pages.push_back(page->Describe());
  PROPSHEETHEADERW header = {};
  header.dwSize = sizeof(header);
  header.dwFlags =
      PSH_MODELESS | PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
  header.hwndParent = parent;
  header.hInstance = ModuleInstance();
  header.nPages = static_cast<UINT>(pages.size());
  header.ppsp = pages.data();
  header.pfnCallback = &EmbeddedSheet::SheetCallback;
  sheet_points = pages_.empty() ? 0 : TemplatePoints(pages_.front()->template_id());
  INT_PTR made = PropertySheetW(&header);
  sheet_points = 0;
  if (made == 0 || made == -1) return false;
  hwnd_ = reinterpret_cast<HWND>(made);
  // Some versions keep the popup bits despite the template: make sure.
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD | WS_TABSTOP;
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE,
                    GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  RemoveButtons();
  ShowWindow(hwnd_, SW_SHOW);
  return true;
}

void EmbeddedSheet::RemoveButtons() {
  // Hide the standard buttons and shrink the sheet to its tab control plus
  // the same margin on the right and at the bottom as on the left and top.
  for (int id : kSheetButtons) {
    HWND button = GetDlgItem(hwnd_, id);
    if (button != nullptr) {
      ShowWindow(button, SW_HIDE);
      EnableWindow(button, FALSE);
    }
  }
  HWND tab = PropSheet_GetTabControl(hwnd_);
  if (tab == nullptr) return;
  RECT tab_rect;
  GetWindowRect(tab, &tab_rect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&tab_rect), 2);
  RECT client = {0, 0, tab_rect.right + tab_rect.left, tab_rect.bottom + tab_rect.top};
  AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, client.right - client.left, client.bottom - client.top,
               SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool EmbeddedSheet::SetActive(int index) {
  return hwnd_ != nullptr && SendMessageW(hwnd_, PSM_SETCURSEL, static_cast<WPARAM>(index), 0) != 0;
}

bool EmbeddedSheet::SetActive(const PropertyPage* page) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == page) return SetActive(static_cast<int>(i));
  }
  return false;
}

bool EmbeddedSheet::TranslateKeys(MSG* message) {
  if (hwnd_ == nullptr || message->message != WM_KEYDOWN) return false;
  bool control = GetKeyState(VK_CONTROL) < 0;
  bool page_key =
      message->wParam == VK_TAB || message->wParam == VK_PRIOR || message->wParam == VK_NEXT;
  if (!control || !page_key) return false;
  return PropSheet_IsDialogMessage(hwnd_, message) != FALSE;
}

}  // namespace kelvaros::winui
