// Texts recorded in a set on POSIX: the system's UTF-8 names converted to
// and from the Windows programs' code page with iconv.
#include "platform/platform.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace kelvaros::platform {
namespace {

std::atomic<uint32_t> record_code_page{kDefaultRecordCodePage};

// The ANSI code pages of Windows: the code pages a Windows program's 8-bit
// texts can be in. iconv knows each as "CP" and its number.
constexpr uint32_t kAnsiCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                       1252, 1253, 1254, 1255, 1256, 1257, 1258};

std::string IconvName(uint32_t code_page) {
  return code_page == kUtf8CodePage ? "UTF-8" : "CP" + std::to_string(code_page);
}

// The whole of `in` converted, strictly: false on any character the target
// cannot hold, any invalid or cut sequence, or a converter the system lacks.
bool Convert(const std::string& to, const std::string& from, const std::string& in,
             std::string* out) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  char buffer[1024];
  char* next = const_cast<char*>(in.data());
  size_t left = in.size();
  bool ok = true;
  while (ok && left > 0) {
    char* put = buffer;
    size_t room = sizeof buffer;
    size_t done = ::iconv(cd, &next, &left, &put, &room);
    result.append(buffer, static_cast<size_t>(put - buffer));
    // E2BIG: the buffer is full, the rest follows; any other failure is a
    // character the target lacks or a bad sequence. A count above zero is
    // of characters replaced instead of converted.
    ok = done == static_cast<size_t>(-1) ? errno == E2BIG : done == 0;
  }
  if (ok) {
    // A stateful converter ends in its initial shift state.
    char* put = buffer;
    size_t room = sizeof buffer;
    ok = ::iconv(cd, nullptr, nullptr, &put, &room) != static_cast<size_t>(-1);
    result.append(buffer, static_cast<size_t>(put - buffer));
  }
  ::iconv_close(cd);
  if (ok) *out = std::move(result);
  return ok;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& text) {
  std::string unused;
  return Convert("UTF-8", "UTF-8", text, &unused);
}

}  // namespace

uint32_t RecordCodePage() { return record_code_page.load(); }

bool SetRecordCodePage(uint32_t code_page, std::string* reason) {
  const bool ansi = std::find(std::begin(kAnsiCodePages), std::end(kAnsiCodePages), code_page) !=
                    std::end(kAnsiCodePages);
  if (!ansi && code_page != kUtf8CodePage) {
    *reason = std::to_string(code_page) +
              " is not a Windows ANSI code page (874, 932, 936, 949, 950, 1250 to 1258) nor "
              "65001 (UTF-8)";
    return false;
  }
  iconv_t cd = ::iconv_open(IconvName(code_page).c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *reason = "this system has no converter for code page " + std::to_string(code_page);
    return false;
  }
  ::iconv_close(cd);
  record_code_page.store(code_page);
  return true;
}

bool NativeToRecorded(const std::string& text, std::string* recorded) {
  const uint32_t code_page = RecordCodePage();
  // With 65001 a set records names byte for byte, as this program always did.
  if (code_page == kUtf8CodePage || IsAscii(text)) {
    *recorded = text;
    return true;
  }
  return Convert(IconvName(code_page), "UTF-8", text, recorded);
}

std::string RecordedToNative(const std::string& recorded) {
  const uint32_t code_page = RecordCodePage();
  if (code_page == kUtf8CodePage || IsAscii(recorded) || IsUtf8(recorded)) return recorded;
  std::string native;
  if (Convert("UTF-8", IconvName(code_page), recorded, &native)) return native;
  return recorded;
}

}  // namespace kelvaros::platform
