// The one tooltip window that the pages register their controls with.
#pragma once

#include <windows.h>

#include <string>

namespace kelvaros::winui {

class SharedTooltip {
 public:
  SharedTooltip() = default;
  ~SharedTooltip();
  SharedTooltip(const SharedTooltip&) = delete;
  SharedTooltip& operator=(const SharedTooltip&) = delete;

  // A top-most tooltip window owned by owner (may be none), showing tips
  // even while its window is inactive and leaving "&" as it is.
  bool Create(HINSTANCE instance, HWND owner);
  // Registers control as a tool (the tooltip subclasses it to see the mouse
  // by itself) with the UTF-8 text.
  bool AddTool(HWND control, const std::string& text);

  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace kelvaros::winui
