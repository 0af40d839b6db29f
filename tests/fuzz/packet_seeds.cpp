// Seeds for the packet reader fuzz target: recovery files of a small set
// (packet_seeds FOLDER; tests/fuzz/run.sh removes the protected files f0-f2).
#include <cstdio>
#include <string>

#include "recovery/recovery.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  for (int i = 0; i < 3; ++i) {
    std::string path = folder + "/f" + std::to_string(i);
    FILE* file = std::fopen(path.c_str(), "wb");
    for (int j = 0; j < 1000 + 700 * i; ++j) std::fputc((j * 7 + i) & 0xff, file);
    std::fclose(file);
  }
  kelvaros::recovery::CreateRequest request;
  for (int i = 0; i < 3; ++i) {
    std::string name = "f" + std::to_string(i);
    request.files.push_back({folder + "/" + name, name, nullptr});
  }
  request.slice_size = 256;
  request.recovery_count = 3;
  request.output_prefix = folder + "/seed";
  request.creator = "seed";
  return kelvaros::recovery::CreateRecoveryFiles(request, {}).status ==
                 kelvaros::recovery::Status::kDone
             ? 0
             : 1;
}
