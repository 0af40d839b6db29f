// Writes the joiner program carried as a resource in front of a
// self-joining set, with the author's icon when one is asked for.
#include "sfx/builder.h"

#include <windows.h>
// (after windows.h)
#include <vector>

#include "core/pe_icon.h"
#include "platform/platform.h"
#include "sfx/sfx_resource.h"
#include "winui/text.h"

namespace kelvaros::sfx {
namespace {

// Systems whose version query reports 4.0, 4.10 or 4.90 (Windows 95, 98 and
// ME; NT 4.0 reports 4.0 as well) cannot update an executable's resources.
bool CanUpdateResources() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
  return !(version.dwMajorVersion == 4 &&
           (version.dwMinorVersion == 0 || version.dwMinorVersion == 10 ||
            version.dwMinorVersion == 90));
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  platform::File file;
  uint64_t size = 0;
  if (!file.Open(path, platform::File::Mode::kRead) || !file.Size(&size)) return false;
  // An icon is a few hundred kilobytes at most; a larger file is not one.
  if (size > (16u << 20)) return false;
  bytes->assign(static_cast<size_t>(size), '\0');
  return file.Read(bytes->data(), bytes->size()) == bytes->size();
}

// Replaces the joiner program's icon image with the icon file's image. A
// file that cannot be read or is no icon file leaves the joiner's icon.
void ReplaceIcon(const std::string& exe_path, const std::string& icon_path) {
  std::string icon_file;
  std::string image;
  if (!ReadWholeFile(icon_path, &icon_file) || !IconImageFromFile(icon_file, &image)) return;
  std::wstring exe = winui::FromAnsi(exe_path);
  HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
  if (update == nullptr) return;
  BOOL ok = UpdateResourceW(update, RT_ICON, MAKEINTRESOURCEW(kJoinerIconId), kJoinerIconLanguage,
                            image.data(), static_cast<DWORD>(image.size()));
  EndUpdateResourceW(update, ok ? FALSE : TRUE);
}

}  // namespace

ResourceJoinerWriter::ResourceJoinerWriter() {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(IDR_JOINER_PROGRAM), L"BinaryFile");
  if (info == nullptr) return;
  HGLOBAL handle = LoadResource(module, info);
  DWORD size = SizeofResource(module, info);
  const void* bytes = handle != nullptr ? LockResource(handle) : nullptr;
  if (bytes == nullptr || size == 0) return;
  bytes_ = bytes;
  size_ = size;
}

void ResourceJoinerWriter::WriteJoinerProgram(const std::string& exe_path, bool icon_flag,
                                              const std::string& icon_path) {
  if (size_ == 0) return;
  platform::File exe;
  if (!exe.Open(exe_path, platform::File::Mode::kWrite)) return;
  bool written = exe.Write(bytes_, static_cast<size_t>(size_));
  written = exe.Close() && written;
  if (!written) {
    // A joiner program cut short would start a set that cannot join
    // itself; without the file the split reports that it cannot create it.
    platform::RemoveFile(exe_path);
    return;
  }
  if (icon_flag && !icon_path.empty() && CanUpdateResources()) ReplaceIcon(exe_path, icon_path);
}

}  // namespace kelvaros::sfx
