// Placeholder until the dialog is written.
#include "sfx/options_dialog.h"

namespace kelvaros::sfx {

void ShowSfxOptions(HWND, SfxOptions*) {}

}  // namespace kelvaros::sfx
