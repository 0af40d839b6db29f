// The joiner program carried as resource "BinaryFile" 141 of this program.
#include "platform/embedded_joiner.h"

#include <windows.h>

namespace kelvaros::platform {

// Finds resource 141 in the running program's own module and hands out a pointer straight into the
// loaded image, so the caller must not free it; a missing or empty resource gives false.
bool EmbeddedJoiner(const uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(141), L"BinaryFile");
  if (info == nullptr) return false;
  HGLOBAL handle = LoadResource(module, info);
  const void* bytes = handle != nullptr ? LockResource(handle) : nullptr;
  if (bytes == nullptr) return false;
  *data = static_cast<const uint8_t*>(bytes);
  *size = SizeofResource(module, info);
  return *size > 0;
}

}  // namespace kelvaros::platform
