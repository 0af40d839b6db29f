// The few per-system primitives under File
// (platform/file.cpp), which holds the request loops, the positions, the
// range checks and the error bookkeeping once. Each
// primitive asks the system once (retrying only an interrupted call) and
// returns 0 or an error number in platform.h's numbering. Only the
// platform layer includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kelvaros::platform::file_os {

// A descriptor on POSIX, a HANDLE on Windows; kNoHandle when closed.
using Handle = intptr_t;
constexpr Handle kNoHandle = -1;

constexpr uint32_t kErrorInvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr uint32_t kErrorInvalidParameter = 87;  // ERROR_INVALID_PARAMETER

// Opens path as `mode` says (platform.h); *end is the size of the file for
// kAppend, where the position starts, else 0.
uint32_t Open(const std::string& path, File::Mode mode, Handle* handle, uint64_t* end);
// A handle of its own on standard input or output.
uint32_t OpenStandard(File::Standard which, Handle* handle);
// Moves at most n bytes once; *moved 0 without an error is the end of the
// file (Read) or no progress (Write).
uint32_t Read(Handle handle, void* buffer, size_t n, size_t* moved);
uint32_t Write(Handle handle, const void* buffer, size_t n, size_t* moved);
uint32_t Seek(Handle handle, uint64_t position);
uint32_t Flush(Handle handle);
uint32_t Size(Handle handle, uint64_t* size);
// The handle is released whatever the result.
uint32_t Close(Handle handle);

}  // namespace kelvaros::platform::file_os
