// Property pages and a property sheet that lives as a child window inside
// another dialog, as the main window holds its three pages.
#pragma once

#include <windows.h>
// (before the other Windows headers, which need it)
#include <prsht.h>

#include <string>
#include <vector>

#include "winui/dialog.h"

namespace kelvaros::winui {

// A page of a sheet, made from its dialog template; its caption (the tab's
// text) is the one its dialog texts give (TextsOfDialog, id 0), else the
// template's.
class PropertyPage : public Dialog {
 public:
  explicit PropertyPage(int template_id) : Dialog(template_id) {}

  // The page description the sheet is made from.
  PROPSHEETPAGEW Describe();

 private:
  std::wstring title_;
  static INT_PTR CALLBACK PageProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
};

// A modeless sheet created as a child of a dialog: it is a control parent
// and a tab stop, so Tab moves between the pages' controls and the dialog's
// own buttons; its OK, Cancel and Apply buttons are removed.
class EmbeddedSheet {
 public:
  void AddPage(PropertyPage* page) { pages_.push_back(page); }

  // Creates the sheet at the top-left corner of parent's client area at
  // its own size. False when it could not be made.
  bool Create(HWND parent);
  // Makes page index the active one (creating its window the first time).
  bool SetActive(int index);
  bool SetActive(const PropertyPage* page);
  // The sheet's keyboard handling (Ctrl+Tab and Ctrl+PgUp/PgDn between the
  // pages); true when the message was consumed.
  bool TranslateKeys(MSG* message);

  HWND hwnd() const { return hwnd_; }

 private:
  static int CALLBACK SheetCallback(HWND hwnd, UINT message, LPARAM lparam);
  void RemoveButtons();

  std::vector<PropertyPage*> pages_;
  HWND hwnd_ = nullptr;
};

}  // namespace kelvaros::winui
