// Little-endian numbers, as piece files, executables, icon files and MD5
// store them: read from and written to bytes in memory, whatever the byte
// order of the machine. The one place for them in the portable code.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaros {

inline uint16_t GetU16(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t GetU32(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t GetU64(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  return static_cast<uint64_t>(GetU32(p)) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
}

inline void PutU16(void* at, uint16_t v) {
  auto* p = static_cast<uint8_t*>(at);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(void* at, uint32_t v) {
  auto* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutU64(void* at, uint64_t v) {
  auto* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The same at a byte offset of a string; the caller has checked that the
// bytes lie inside it.
inline uint16_t GetU16(const std::string& b, uint64_t at) { return GetU16(b.data() + at); }
inline uint32_t GetU32(const std::string& b, uint64_t at) { return GetU32(b.data() + at); }
inline void PutU16(std::string* b, uint64_t at, uint16_t v) { PutU16(&(*b)[at], v); }
inline void PutU32(std::string* b, uint64_t at, uint32_t v) { PutU32(&(*b)[at], v); }

// Appended to the end of a string.
inline void AppendU8(std::string* out, uint8_t v) { out->push_back(static_cast<char>(v)); }
inline void AppendU32(std::string* out, uint32_t v) {
  char b[4];
  PutU32(b, v);
  out->append(b, 4);
}
inline void AppendU64(std::string* out, uint64_t v) {
  char b[8];
  PutU64(b, v);
  out->append(b, 8);
}

}  // namespace kelvaros
