// Dialogs over Win32: a window wrapper with one-line helpers for controls,
// and the dialog base that keeps `this` with the window and dispatches
// messages to virtual handlers and a table of commands. No exception
// crosses into Windows: a handler that throws ends up in OnException.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace kelvaros::winui {

// A window handle with the control helpers the dialogs use. Texts are UTF-8
// (the fixed texts) or ANSI code page bytes (paths, passwords, names).
class Window {
 public:
  Window() = default;
  explicit Window(HWND hwnd) : hwnd_(hwnd) {}

  HWND hwnd() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  std::string ItemTextAnsi(int id) const;
  void SetItemTextAnsi(int id, const std::string& ansi) const;
  std::string ItemText(int id) const;  // UTF-8
  void SetItemText(int id, const std::string& utf8) const;
  bool IsChecked(int id) const;
  void SetChecked(int id, bool checked) const;
  void ShowItem(int id, bool show) const;
  void EnableItem(int id, bool enable) const;
  LRESULT SendItem(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;

  // A message box owned by this window (texts UTF-8); returns the button id.
  int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) const;

 protected:
  HWND hwnd_ = nullptr;
};

class Dialog : public Window {
 public:
  explicit Dialog(int template_id) : template_id_(template_id) {}
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  int template_id() const { return template_id_; }

  // Shows the dialog modally; returns the value given to End (or -1 when the
  // dialog could not be made).
  INT_PTR DoModal(HWND owner);
  // Creates the dialog modeless; its owner's message loop runs it.
  HWND CreateModeless(HWND owner);
  // Ends a modal dialog, or destroys a modeless one.
  void End(INT_PTR result);

  // The dialog procedure of dialogs made by DoModal and CreateModeless: the
  // object comes with WM_INITDIALOG's lParam and is kept with the window.
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  using Handler = std::function<void()>;

  // A command table entry: control id and notification code (BN_CLICKED
  // when left out).
  void OnCommand(int id, Handler handler) { OnCommand(id, BN_CLICKED, std::move(handler)); }
  void OnCommand(int id, int code, Handler handler);

  // Return value of WM_INITDIALOG: true lets the system set the focus.
  virtual bool OnInitDialog() { return true; }
  // OK (IDOK, Enter) and Cancel (IDCANCEL, Escape, the close box): End.
  virtual void OnOk() { End(IDOK); }
  virtual void OnCancel() { End(IDCANCEL); }
  // WM_NOTIFY; true when handled, with *result the answer.
  virtual bool OnNotify(NMHDR* header, LRESULT* result);
  // Any other message; true when handled, with *result the dialog answer
  // (stored as DWLP_MSGRESULT when the message needs it).
  virtual bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result);
  // A handler threw; the dialog shows nothing by default.
  virtual void OnException() {}
  bool modal() const { return modal_; }

  // Keeps at_init with its window at WM_INITDIALOG, finds it for later
  // messages, dispatches, and lets go of the window at WM_NCDESTROY.
  static INT_PTR Route(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Dialog* at_init);

 private:
  INT_PTR Dispatch(UINT message, WPARAM wparam, LPARAM lparam);

  int template_id_;
  bool modal_ = false;
  std::map<std::pair<int, int>, Handler> commands_;
};

// The module the resources come from.
HINSTANCE ModuleInstance();
// The running program's full file name; empty when it cannot be found.
std::wstring ProgramPath();
// Its file name without folder and extension (UTF-8): the caption of the
// boxes a prompt shows.
std::string ProgramName();

}  // namespace kelvaros::winui
