// Dialogs over Win32: a window wrapper with one-line helpers for controls,
// and the dialog base that keeps `this` with the window and dispatches
// messages to typed handlers: a virtual method a window message, and tables
// for commands, notifications and our own messages. A handler's result is
// the dialog's answer to its message. No exception crosses into Windows: a
// handler that throws ends up in OnException.
#pragma once

#include <windows.h>
// (first: the other Windows headers need it)
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "winui/app_messages.h"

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

  // A click on button id as the button tells it (WM_COMMAND, BN_CLICKED):
  // sent (handled before the call returns) or posted.
  void SendClick(int id) const;
  void PostClick(int id) const;
  // The title bar's and the task switcher's icons (WM_SETICON).
  void SetIcons(HICON big, HICON small) const;

  // A message box owned by this window (texts UTF-8); returns the button id.
  int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) const;

 protected:
  HWND hwnd_ = nullptr;
};

// A control's text from a program's table of texts (UTF-8); id 0 stands for
// the dialog's own caption (a property page's tab).
struct ControlText {
  int id;
  const char* text;
};
using DialogTexts = std::vector<ControlText>;
// Where dialogs take their texts from: a program adds a source for its own
// templates once at its start (its language's table), and every dialog made
// from one of them shows those texts from WM_INITDIALOG on, before its
// OnInitDialog. A template that no source knows (empty texts) keeps the
// texts its resource script gives.
using DialogTextSource = DialogTexts (*)(int template_id);
void AddDialogTexts(DialogTextSource source);
DialogTexts TextsOfDialog(int template_id);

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

  // Runs body on the dialog's own thread and waits for it (from a worker:
  // a message sent to the window; on that thread: at once).
  void RunOnWindowThread(const std::function<void()>& body) const;

  // The dialog procedure of dialogs made by DoModal and CreateModeless: the
  // object comes with WM_INITDIALOG's lParam and is kept with the window.
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  using Handler = std::function<void()>;
  // The answer to a notification (DWLP_MSGRESULT).
  using NotifyHandler = std::function<LRESULT(NMHDR*)>;

  // Handler tables, one handler a key. WM_COMMAND from control id with its
  // notification code (BN_CLICKED when left out); WM_NOTIFY from control id
  // with its code; one of our own messages (winui/app_messages.h), given
  // its value.
  void OnCommand(int id, Handler handler) { OnCommand(id, BN_CLICKED, std::move(handler)); }
  void OnCommand(int id, int code, Handler handler);
  void OnNotify(int id, UINT code, NotifyHandler handler);
  template <typename Value>
  void On(AppMessage<Value> message,
          std::function<void(typename AppMessage<Value>::Type)> handler) {
    Add(message.id, 0, 0, [handler = std::move(handler)](WPARAM wparam, LPARAM) {
      handler(FromWParam<Value>(wparam));
      return LRESULT{0};
    });
  }
  void On(AppMessage<void> message, Handler handler);

  // One method a window message. The ones that return bool answer whether
  // they handled it; an unhandled message gets the system's dialog handling.
  // WM_INITDIALOG: true lets the system set the focus.
  virtual bool OnInitDialog() { return true; }
  // OK (IDOK, Enter) and Cancel (IDCANCEL, Escape, the close box): End.
  virtual void OnOk() { End(IDOK); }
  virtual void OnCancel() { End(IDCANCEL); }
  // WM_CLOSE (unhandled, it becomes Cancel).
  virtual bool OnClose() { return false; }
  // WM_DESTROY; the system's handling follows.
  virtual void OnDestroy() {}
  // WM_SYSCOMMAND: a command of the system menu (its low four bits cleared).
  virtual bool OnSysCommand(UINT) { return false; }
  // WM_PAINT: true when the window has been painted.
  virtual bool OnPaint() { return false; }
  // WM_QUERYDRAGICON: the icon of the minimised window (nullptr: unhandled).
  virtual HICON OnQueryDragIcon() { return nullptr; }
  // WM_CTLCOLORSTATIC: the brush that paints static control `control`,
  // with the text colours set in dc (nullptr: unhandled).
  virtual HBRUSH OnStaticColour(HDC, HWND) { return nullptr; }
  // WM_SETCURSOR over window `over`: true when the cursor has been set.
  virtual bool OnSetCursor(HWND) { return false; }
  // WM_DROPFILES (files dropped on a window that accepts them): true when
  // handled; the handler releases the drop (DragFinish).
  virtual bool OnDropFiles(HDROP) { return false; }
  // A handler threw; the dialog shows nothing by default.
  virtual void OnException() {}

  // Keeps at_init with its window at WM_INITDIALOG, finds it for later
  // messages, dispatches, and lets go of the window at WM_NCDESTROY.
  static INT_PTR Route(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Dialog* at_init);

 private:
  using AnyHandler = std::function<LRESULT(WPARAM, LPARAM)>;
  struct Entry {
    UINT message;
    UINT_PTR id;
    UINT code;
    AnyHandler handler;
  };
  void Add(UINT message, UINT_PTR id, UINT code, AnyHandler handler);
  const AnyHandler* Find(UINT message, UINT_PTR id, UINT code) const;
  INT_PTR Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  // A handled message's result as the dialog procedure gives it: returned
  // itself for the messages whose answer is the procedure's value, stored
  // as DWLP_MSGRESULT (the procedure returning TRUE) for the others.
  INT_PTR Answer(UINT message, LRESULT result);

  int template_id_;
  bool modal_ = false;
  std::vector<Entry> handlers_;
};

// The module the resources come from.
HINSTANCE ModuleInstance();
// The running program's full file name; empty when it cannot be found.
std::wstring ProgramPath();
// Its file name without folder and extension (UTF-8): the caption of the
// boxes a prompt shows.
std::string ProgramName();

}  // namespace kelvaros::winui
