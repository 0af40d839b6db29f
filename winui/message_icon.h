// The message box icon of the engines' message kinds (core/run/run_ui.h), for
// every Windows program that shows their messages.
#pragma once

#include <windows.h>

#include "core/run/run_ui.h"

namespace kelvaros::winui {

inline UINT MessageIconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return MB_ICONERROR;
    case MessageIcon::kWarning: return MB_ICONWARNING;
    case MessageIcon::kInformation: return MB_ICONINFORMATION;
    case MessageIcon::kNone: break;
  }
  return 0;
}

}  // namespace kelvaros::winui
