// Fuzz target for the PAR 2.0 packet reader: any bytes as a recovery file,
// read beside an intact index file of a small set, must load or be refused
// with notes, never crash or read out of bounds.
//
// Built by tests/fuzz/run.sh with clang's libFuzzer and AddressSanitizer.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "recovery/packet_reader.h"
#include "recovery/recovery.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    char name[] = "/tmp/kelvaros-fuzz.XXXXXX";
    std::string made = mkdtemp(name) ? name : "/tmp";
    return made;
  }();
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvaros::recovery;
  const std::string fuzzed = Folder() + "/fuzzed.par2";
  WriteFile(fuzzed, data, size);
  RecoverySet set;
  if (LoadRecoverySet({fuzzed}, &set) == LoadResult::kLoaded) {
    // Whatever loaded is checked against the (absent) files: reads only,
    // and repair is never asked to write here.
    VerifyReport report;
    std::string path;
    VerifyFiles(set, Folder() + "/none", Progress(), &report, &path, 1);
  }
  return 0;
}
