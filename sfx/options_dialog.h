// The self-joining options dialog: four pages that edit SfxOptions.
#pragma once

#include <windows.h>

#include "core/sfx_options.h"

namespace kelvaros::sfx {

// Shows the dialog modally, owned by `owner`; OK stores the pages' values
// in *options, Escape and the close box leave it as it was.
void ShowSfxOptions(HWND owner, SfxOptions* options);

}  // namespace kelvaros::sfx
