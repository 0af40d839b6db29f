// Shared by the fuzz targets: a scratch folder per process (the inputs
// become files, as the engines read files), a silent RunUi that answers No
// to every prompt, the set layout the join target cuts its input into, and
// the small set with recovery files the repair target damages.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/run/run_ui.h"
#include "core/protect/set_recovery.h"
#include "core/split/split_engine.h"
#include "core/split/split_job.h"

namespace kelvaros::fuzz {

// Between the pieces of a join target's input.
inline const std::string kPieceMark = "\nKVR-PIECE\n";
// The join target's pieces: BASE.000, BASE.001 ...
inline constexpr char kBase[] = "set";

// A folder of this process under the temporary folder (/dev/shm when it is
// there: the inputs are written and read many thousand times).
inline const std::string& Scratch() {
  // Never freed: the exit handler below still needs it.
  static const std::string* path = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path p = base / ("kelvaros-fuzz-" + std::to_string(::getpid()));
    // A folder of this name was left by a process that ended without its
    // exit handler (a crash) and had this number before: not ours to read.
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    std::filesystem::create_directories(p);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return new std::string(p.string());
  }();
  return *path;
}

inline void Empty(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input cut at each piece mark (at most `most` parts; the last takes
// the rest).
inline std::vector<std::string> CutAtMarks(const std::string& in, size_t most) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (parts.size() + 1 < most) {
    size_t mark = in.find(kPieceMark, at);
    if (mark == std::string::npos) break;
    parts.push_back(in.substr(at, mark - at));
    at = mark + kPieceMark.size();
  }
  parts.push_back(in.substr(at));
  return parts;
}

class SilentUi : public RunUi {
 public:
  MessageAnswer ShowMessage(const std::string&, const std::string&, MessageIcon,
                            MessageButtons buttons) override {
    return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
  }
  std::string AskPassword() override { return "password"; }
  void SetStatus(const std::string&) override {}
  void SetProgressRange(uint32_t) override {}
  void SetProgressPosition(uint32_t) override {}
};

// A set of three pieces, BASE.000 to BASE.002 (pieces and buffers far
// below the smallest the options allow: a few kilobytes), with recovery
// files of 256-byte blocks for all of it, made in `folder`. The same bytes
// every time: the repair target's pristine set, whose BASE.par2 (with a
// damage plan before it) make_seeds writes as the target's seeds.
inline bool MakeRecoverySet(const std::string& folder) {
  Empty(folder);
  std::string source;
  for (int i = 0; i < 2500; ++i) source += static_cast<char>(i % 7 == 0 ? i * 37 : 'a' + i % 5);
  WriteFile(folder + "/source.bin", source);
  SplitJob job;
  job.source_path = folder + "/source.bin";
  job.destination_folder = folder;
  job.base_name = kBase;
  job.total_size = source.size();
  job.piece_count = 3;
  job.piece_size = 1024;
  job.buffer_size = 512;
  job.transfer_rate = 25;
  SilentUi ui;
  RunningFlag running{1};
  RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
  int pieces = 0;
  if (RunSplit(job, ctx, nullptr, nullptr, &pieces) != SplitOutcome::kCompleted || pieces != 3) {
    return false;
  }
  std::error_code ec;
  std::filesystem::remove(folder + "/source.bin", ec);
  return WriteSetRecoveryFiles(folder + "/" + kBase + ".000", pieces, 100, 256, 1,
                               recovery::Progress())
      .Done();
}

}  // namespace kelvaros::fuzz
