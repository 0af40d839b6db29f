// Recovery files of a piece set: the choices that make them fit the set.
#include "core/protect/set_recovery.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdio>
#include <memory>

#include "core/set/naming.h"
#include "core/set/set_names.h"
#include "core/join/join_engine.h"
#include "core/run/texts.h"
#include "core/set/trailer.h"
#include "platform/platform.h"
#include "transforms/md5_lanes.h"

namespace kelvaros {
namespace {

uint64_t RoundUpToFour(uint64_t n) { return (n + 3) & ~static_cast<uint64_t>(3); }

uint64_t BlocksFor(const std::vector<uint64_t>& sizes, uint64_t block) {
  uint64_t total = 0;
  for (uint64_t size : sizes) total += (size + block - 1) / block;
  return total;
}

// The trailer a file carries (at the start of a plain first piece, at the
// end of a self-joining executable); false when it carries none.
bool CarriedTrailer(const std::string& path, PieceTrailer* trailer) {
  platform::File file;
  SetLayout layout;
  return file.Open(path, platform::File::Mode::kRead) && ReadSetStart(path, file, trailer, &layout);
}

}  // namespace

SetNames NamesOfSet(const std::string& first_piece) {
  PieceTrailer trailer;
  SetLayout layout;
  platform::File file;
  if (file.Open(first_piece, platform::File::Mode::kRead) &&
      ReadSetStart(first_piece, file, &trailer, &layout)) {
    return layout.names;
  }
  return SetNames::FromFirstPiece(first_piece);
}

recovery::Progress ProgressOnBar(RunUi& ui, const RunningFlag& running) {
  ui.SetProgressRange(1000);
  ui.SetProgressPosition(0);
  recovery::Progress progress;
  progress.running = &running;
  auto shown = std::make_shared<uint32_t>(UINT32_MAX);
  progress.report = [&ui, shown](uint64_t done, uint64_t total) {
    uint32_t permille =
        total == 0 ? 1000 : static_cast<uint32_t>(std::min(done, total) * 1000 / total);
    if (permille != *shown) {
      *shown = permille;
      ui.SetProgressPosition(permille);
    }
  };
  return progress;
}

uint64_t ChooseBlockSize(const std::vector<uint64_t>& piece_sizes) {
  if (piece_sizes.empty() || piece_sizes.size() > recovery::kMaxInputSlices) return 0;
  const uint64_t largest = std::max<uint64_t>(4, *std::max_element(piece_sizes.begin(), piece_sizes.end()));
  // Blocks per largest piece: as few as the size limit allows, then fewer
  // while the set has too many blocks (one per piece is always possible).
  uint64_t per_piece = (largest + kMaxChosenBlock - 1) / kMaxChosenBlock;
  for (;;) {
    uint64_t block = RoundUpToFour((largest + per_piece - 1) / per_piece);
    if (BlocksFor(piece_sizes, block) <= recovery::kMaxInputSlices || per_piece == 1) return block;
    per_piece = std::max<uint64_t>(1, per_piece * recovery::kMaxInputSlices /
                                          (BlocksFor(piece_sizes, block) + 1));
  }
}

int PiecesRebuildable(const std::vector<uint64_t>& piece_sizes, uint64_t block_size,
                      uint64_t recovery_blocks) {
  if (block_size == 0) return 0;
  std::vector<uint64_t> blocks;
  for (uint64_t size : piece_sizes) blocks.push_back(BlocksFor({size}, block_size));
  std::sort(blocks.begin(), blocks.end(), std::greater<uint64_t>());
  int pieces = 0;
  for (uint64_t n : blocks) {
    if (n > recovery_blocks) break;
    recovery_blocks -= n;
    ++pieces;
  }
  return pieces;
}

uint64_t ChooseRebuildingBlockSize(const std::vector<uint64_t>& piece_sizes, int percent,
                                   uint64_t chosen) {
  auto rebuilds = [&](uint64_t block) {
    const uint64_t blocks = BlocksFor(piece_sizes, block);
    return blocks <= recovery::kMaxInputSlices &&
           PiecesRebuildable(piece_sizes, block, RecoveryBlockCount(blocks, percent)) > 0;
  };
  if (chosen == 0 || rebuilds(chosen)) return chosen;
  // Fewer, larger blocks per piece: the recovery blocks, rounded up, come
  // nearer to a piece's blocks (one block a piece always does).
  const uint64_t largest = *std::max_element(piece_sizes.begin(), piece_sizes.end());
  for (uint64_t per_piece = BlocksFor({largest}, chosen); per_piece > 1; --per_piece) {
    const uint64_t block = RoundUpToFour((largest + per_piece - 2) / (per_piece - 1));
    if (block > kMaxRebuildingBlock) break;
    if (rebuilds(block)) return block;
  }
  return chosen;
}

uint32_t RecoveryBlockCount(uint64_t source_blocks, int percent) {
  uint64_t count = (source_blocks * static_cast<uint64_t>(percent) + 99) / 100;
  return static_cast<uint32_t>(std::clamp<uint64_t>(count, 1, 65535));
}

bool ListSetPieces(const std::string& first_piece, int piece_count,
                   std::vector<recovery::InputFile>* pieces) {
  pieces->clear();
  if (piece_count <= 0) return false;
  PieceTrailer trailer;
  SetLayout layout;
  platform::File file;
  if (!file.Open(first_piece, platform::File::Mode::kRead) ||
      !ReadSetStart(first_piece, file, &trailer, &layout)) {
    return false;
  }
  file.Close();
  for (int i = 0; i < piece_count; ++i) {
    const std::string path = layout.names.Piece(i);
    if (platform::FileSize(path) == 0) return false;
    pieces->push_back({path, FileNamePart(path), nullptr});
  }
  return true;
}

PlanResult PlanSetRecovery(const std::string& first_piece, int piece_count, int percent,
                           uint64_t block_size, SetRecoveryPlan* plan) {
  *plan = SetRecoveryPlan();
  if (!ListSetPieces(first_piece, piece_count, &plan->pieces)) return PlanResult::kNoSet;
  std::vector<uint64_t> sizes;
  for (const recovery::InputFile& piece : plan->pieces) sizes.push_back(platform::FileSize(piece.path));
  if (block_size == 0) {
    block_size = ChooseBlockSize(sizes);
    if (block_size == 0) return PlanResult::kTooManyBlocks;
    block_size = ChooseRebuildingBlockSize(sizes, percent, block_size);
  } else if (block_size % 4 != 0) {
    return PlanResult::kBadBlockSize;
  } else if (block_size > RoundUpToFour(*std::max_element(sizes.begin(), sizes.end()))) {
    return PlanResult::kBlockTooLarge;
  }
  plan->block_size = block_size;
  plan->source_blocks = BlocksFor(sizes, block_size);
  if (plan->source_blocks > recovery::kMaxInputSlices) return PlanResult::kTooManyBlocks;
  plan->recovery_blocks = RecoveryBlockCount(plan->source_blocks, percent);
  plan->rebuildable_pieces = PiecesRebuildable(sizes, block_size, plan->recovery_blocks);
  plan->largest_piece_blocks =
      BlocksFor({*std::max_element(sizes.begin(), sizes.end())}, block_size);
  plan->prefix = SetNames::FromFirstPiece(first_piece).RecoveryPrefix();
  return PlanResult::kReady;
}

namespace {

// The *.par2 files in `folder` (the extension in any case), by name.
std::vector<std::string> Par2FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::vector<std::string> found;
  if (!platform::ListFiles(folder, &names)) return found;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.size() <= 5) continue;
    std::string end = name.substr(name.size() - 5);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (end == ".par2") found.push_back(JoinPath(folder, name));
  }
  return found;
}

// The recovery set one file belongs to, read by its packets' headers.
bool ReadRecoveryHeaders(const std::string& path, recovery::RecoverySet* set) {
  *set = recovery::RecoverySet();
  return recovery::LoadRecoverySet({path}, set, false) == recovery::LoadResult::kLoaded;
}

// Whether a recovery set protects the set whose names are `pieces`, in
// `folder`: one of the files it describes at least is one of them, of the
// size it has there (a piece damaged or missing is what the others are
// for; files it describes besides the pieces are checked, never written).
// How many pieces, from the first on, the recovery files describe without
// a gap.
int DescribedPiecesFromFirst(const recovery::RecoverySet& set, const SetNames& pieces) {
  std::vector<int> indexes;
  for (const Md5Value& id : set.file_ids) {
    auto found = set.files.find(id);
    if (found == set.files.end()) continue;
    const int index = pieces.IndexOf(found->second.name);
    if (index >= 0) indexes.push_back(index);
  }
  std::sort(indexes.begin(), indexes.end());
  int run = 0;
  for (int index : indexes) {
    if (index > run) break;
    if (index == run) ++run;
  }
  return run;
}

bool ProtectsSet(const recovery::RecoverySet& set, const SetNames& pieces,
                 const std::string& folder) {
  for (const Md5Value& id : set.file_ids) {
    auto found = set.files.find(id);
    if (found == set.files.end() || pieces.IndexOf(found->second.name) < 0) continue;
    const uint64_t size = platform::FileSize(JoinPath(folder, found->second.name));
    if (size > 0 && size == found->second.length) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> SetRecoveryFiles(const std::string& first_piece,
                                          const std::string& named) {
  std::vector<std::string> found;
  recovery::RecoverySet set;
  if (!named.empty()) {
    found.push_back(named);
    if (!ReadRecoveryHeaders(named, &set)) return found;
    const Md5Value id = set.set_id;
    for (const std::string& path : Par2FilesIn(FolderOrCurrent(named))) {
      if (platform::SameFile(path, named)) continue;
      if (ReadRecoveryHeaders(path, &set) && set.set_id == id) found.push_back(path);
    }
    return found;
  }
  found = FindRecoveryFiles(first_piece);
  if (!found.empty()) return found;
  const std::string folder = FolderOrCurrent(first_piece);
  const SetNames pieces = NamesOfSet(first_piece);
  bool chosen = false;
  Md5Value id{};
  for (const std::string& path : Par2FilesIn(folder)) {
    if (!ReadRecoveryHeaders(path, &set)) continue;
    if (!chosen) {
      if (!ProtectsSet(set, pieces, folder)) continue;
      chosen = true;
      id = set.set_id;
    }
    if (set.set_id == id) found.push_back(path);
  }
  return found;
}

std::string RecoverySummary(const std::string& first_piece, bool brief) {
  std::vector<std::string> files = SetRecoveryFiles(first_piece);
  if (files.empty()) return std::string();
  recovery::RecoverySet set;
  // A summary counts the recovery slices by their headers: reading all of
  // their data would make it as slow as a verify.
  if (recovery::LoadRecoverySet(files, &set, false) != recovery::LoadResult::kLoaded) {
    return texts::kSummaryRecoveryUnusable;
  }
  char line[256];
  std::snprintf(line, sizeof line, brief ? texts::kSummaryRecoveryBrief : texts::kSummaryRecovery,
                static_cast<unsigned long long>(set.recovery.size()),
                static_cast<unsigned long long>(set.SourceSliceCount()),
                static_cast<unsigned long long>(set.slice_size));
  return line;
}

std::optional<RecoveryFiles> DescribeRecoveryFiles(const std::string& first_piece) {
  std::vector<std::string> files = SetRecoveryFiles(first_piece);
  if (files.empty()) return std::nullopt;
  recovery::RecoverySet set;
  if (recovery::LoadRecoverySet(files, &set, false) != recovery::LoadResult::kLoaded) {
    return std::nullopt;
  }
  RecoveryFiles found;
  for (const std::string& file : files) found.names.push_back(FileNamePart(file));
  found.blocks = set.recovery.size();
  return found;
}

bool HashPiecesWhileSplitting(uint64_t source_size) {
  // Read back in step, many pieces' MD5s run side by side in vector lanes,
  // far faster than one digest at a time as each piece is written
  // (bench/NOTES.md, "core"). Reading back is cheap only while the pieces
  // are still in memory; a set too large for that would be read from the
  // disk once more, which hashing as it is written avoids.
  if (Md5LaneWidth() == 1) return true;
  const uint64_t memory = platform::PhysicalMemory();
  return memory == 0 || source_size > memory / 2;
}

PieceHashesWhileSplitting::PieceHashesWhileSplitting(uint64_t block_size, unsigned threads)
    : block_size_(block_size), hasher_(std::max(1u, threads), 16u << 20) {}

// The block size is settled after the split; pieces are hashed for the one
// the first piece's size gives (the largest piece, as a rule). A piece of
// one block needs no more; a longer one hashed for another size is read
// again when the recovery files are made.
void PieceHashesWhileSplitting::PieceOpened(int index, const std::string& path) {
  current_ = kNone;
  if (index == 0) {
    first_path_ = path;
    return;
  }
  uint64_t expected = block_size_;
  if (expected == 0) {
    const uint64_t first = first_path_.empty() ? 0 : platform::FileSize(first_path_);
    expected = first == 0 ? 0 : ChooseBlockSize({first});
  }
  current_ = hasher_.Add(expected);
  streams_[path] = current_;
}

void PieceHashesWhileSplitting::PieceWritten(const uint8_t* data, size_t n) {
  if (current_ != kNone) hasher_.Absorb(current_, data, n);
}

void PieceHashesWhileSplitting::PieceClosed() { current_ = kNone; }

size_t PieceHashesWhileSplitting::AttachTo(SetRecoveryPlan* plan) {
  size_t given = 0;
  for (recovery::InputFile& piece : plan->pieces) {
    auto found = streams_.find(piece.path);
    if (found == streams_.end()) continue;
    auto hashes = std::make_shared<recovery::FileHashes>();
    if (!hasher_.Result(found->second).Finish(plan->block_size, hashes.get()) ||
        hashes->length != platform::FileSize(piece.path)) {
      continue;
    }
    piece.hashes = std::move(hashes);
    ++given;
  }
  return given;
}

std::string RecoveryCreator() { return "Kelvaros file splitter (PAR 2.0 recovery files)"; }

bool ParseRecoveryPercent(const std::string& text, int* percent) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  int value = std::stoi(text);
  if (value < 1 || value > 100) return false;
  *percent = value;
  return true;
}

MadeSetRecovery WriteSetRecoveryFiles(const std::string& first_piece, int piece_count, int percent,
                                      uint64_t block_size, unsigned threads,
                                      const recovery::Progress& progress,
                                      PieceHashesWhileSplitting* hashes) {
  MadeSetRecovery made;
  made.plan_result = PlanSetRecovery(first_piece, piece_count, percent, block_size, &made.plan);
  if (made.plan_result != PlanResult::kReady) return made;
  if (hashes != nullptr) hashes->AttachTo(&made.plan);
  recovery::CreateRequest request;
  request.files = made.plan.pieces;
  request.slice_size = made.plan.block_size;
  request.recovery_count = made.plan.recovery_blocks;
  request.output_prefix = made.plan.prefix;
  request.creator = RecoveryCreator();
  request.threads = std::max(2u, threads);
  made.created = recovery::CreateRecoveryFiles(request, progress);
  return made;
}

bool RemoveSourceAfterRecovery(const std::string& source, const std::string& first_piece,
                               int piece_count) {
  std::vector<recovery::InputFile> pieces;
  const std::vector<std::string> recovery_files = FindRecoveryFiles(first_piece);
  if (recovery_files.empty() || !ListSetPieces(first_piece, piece_count, &pieces)) return false;
  for (const recovery::InputFile& piece : pieces) {
    if (!platform::SyncFile(piece.path)) return false;
  }
  for (const std::string& file : recovery_files) {
    if (!platform::SyncFile(file)) return false;
  }
  if (!platform::SyncFolder(FolderOrCurrent(first_piece))) return false;
  return platform::RemoveFile(source);
}

SetRepair RepairSetPieces(const std::string& first_piece, unsigned threads,
                          const recovery::Progress& progress,
                          const std::function<void(RepairStep)>& step) {
  SetRepair repair;
  std::vector<std::string> files = SetRecoveryFiles(first_piece);
  if (files.empty()) return repair;
  recovery::RecoverySet set;
  recovery::LoadResult loaded = recovery::LoadRecoverySet(files, &set);
  if (loaded != recovery::LoadResult::kLoaded) {
    repair.notes = set.notes;
    repair.result = SetRepairResult::kUnusable;
    return repair;
  }
  repair = RepairLoadedSet(set, first_piece, threads, progress, step);
  repair.notes.insert(repair.notes.begin(), set.notes.begin(), set.notes.end());
  return repair;
}

std::vector<std::string> DescribedOutsideSet(const recovery::RecoverySet& set,
                                             const std::string& first_piece) {
  const SetNames pieces = NamesOfSet(first_piece);
  std::vector<std::string> outside;
  for (const Md5Value& id : set.file_ids) {
    auto found = set.files.find(id);
    if (found != set.files.end() && pieces.IndexOf(found->second.name) < 0) {
      outside.push_back(found->second.name);
    }
  }
  std::sort(outside.begin(), outside.end());
  return outside;
}

bool RebuildableBeforeJoin(const recovery::RecoverySet& set, const std::string& first_piece) {
  const std::string folder = FolderOrCurrent(first_piece);
  const SetNames pieces = NamesOfSet(first_piece);
  uint64_t lost_blocks = 0;
  size_t whole = 0;
  for (const Md5Value& id : set.file_ids) {
    auto found = set.files.find(id);
    if (found == set.files.end() || pieces.IndexOf(found->second.name) < 0) continue;
    const recovery::FileDescription& file = found->second;
    if (platform::FileSize(JoinPath(folder, file.name)) == file.length) {
      ++whole;
    } else {
      lost_blocks += set.SliceCount(file.length);
    }
  }
  return lost_blocks > 0 && whole > 0 && lost_blocks <= set.recovery.size() &&
         lost_blocks <= recovery::kMaxRebuiltSlices;
}

SetRepair RepairLoadedSet(const recovery::RecoverySet& set, const std::string& first_piece,
                          unsigned threads, const recovery::Progress& progress,
                          const std::function<void(RepairStep)>& step,
                          const std::function<void(const recovery::VerifyReport&)>& found) {
  SetRepair repair;
  const std::string folder = FolderOrCurrent(first_piece);
  const SetNames pieces = NamesOfSet(first_piece);
  // Files the recovery files describe beside the pieces are checked (their
  // data takes part in the recovery data) but never written.
  for (const std::string& name : DescribedOutsideSet(set, first_piece)) {
    char note[600];
    std::snprintf(note, sizeof note, texts::kRecoveryNotAPiece, name.c_str());
    repair.notes.push_back(note);
  }
  threads = std::max(2u, threads);
  if (step) step(RepairStep::kVerifying);
  repair.status = recovery::VerifyFiles(set, folder, progress, &repair.report, &repair.path, threads);
  if (repair.status != recovery::Status::kDone) {
    repair.result = repair.status == recovery::Status::kStopped ? SetRepairResult::kStopped
                                                                : SetRepairResult::kFailed;
    return repair;
  }
  const recovery::VerifyReport& report = repair.report;
  size_t pieces_described = 0, pieces_bad = 0;
  for (const recovery::FileCheck& check : report.files) {
    if (pieces.IndexOf(check.name) < 0) continue;
    ++pieces_described;
    if (check.state != recovery::FileState::kIntact) ++pieces_bad;
  }
  if (pieces_bad == 0) {
    repair.result = SetRepairResult::kIntact;
    return repair;
  }
  if (found) found(report);
  if (pieces_described > 1 && pieces_bad == pieces_described) {
    repair.result = SetRepairResult::kForeign;
    return repair;
  }
  if (!report.Repairable()) {
    repair.result = SetRepairResult::kNotEnough;
    return repair;
  }
  if (step) step(RepairStep::kRepairing);
  // What a repair that was stopped or killed left under the temporary names
  // of this set's pieces goes; this one makes its own.
  for (const recovery::FileCheck& check : report.files) {
    if (check.state == recovery::FileState::kIntact || pieces.IndexOf(check.name) < 0) continue;
    for (int attempt = 0; attempt < 10; ++attempt) {
      platform::RemoveFile(JoinPath(folder, check.name + recovery::kTemporarySuffix +
                                                (attempt == 0 ? "" : std::to_string(attempt))));
    }
  }
  recovery::RepairLimits limits;
  limits.may_write = [&pieces](const std::string& name) { return pieces.IndexOf(name) >= 0; };
  // A file that carries a set's trailer is replaced only by one that
  // carries the same: recovery files left from an earlier set of the same
  // name would otherwise turn this set's pieces back into that one's.
  // And a set whose pieces are not compressed has exactly as many as its
  // trailer counts: a rebuilt piece past them belongs to no such set.
  // Without a trailer to count them (no first piece, none rebuilt), the
  // pieces are those the recovery files describe from the first on without
  // a gap: a described name further on (S_x.615 beside S_x.001) is no
  // piece of this set and is never made.
  limits.accept = [&folder, &pieces, &first_piece, &set](
                      const std::vector<std::pair<std::string, std::string>>& rebuilt) {
    PieceTrailer set_trailer;
    bool counted = CarriedTrailer(first_piece, &set_trailer);
    for (const auto& [name, temporary] : rebuilt) {
      PieceTrailer present, made;
      if (!counted && pieces.IndexOf(name) == 0) counted = CarriedTrailer(temporary, &set_trailer);
      if (!CarriedTrailer(JoinPath(folder, name), &present)) continue;
      if (!CarriedTrailer(temporary, &made) || made.Serialize() != present.Serialize()) return false;
    }
    if (counted && set_trailer.compressed == 0) {
      for (const auto& rebuilt_piece : rebuilt) {
        if (pieces.IndexOf(rebuilt_piece.first) >= set_trailer.piece_count) return false;
      }
    }
    if (!counted) {
      const int run = DescribedPiecesFromFirst(set, pieces);
      for (const auto& rebuilt_piece : rebuilt) {
        if (pieces.IndexOf(rebuilt_piece.first) >= run) return false;
      }
    }
    return true;
  };
  repair.status = recovery::RepairFiles(set, folder, report, progress, &repair.rebuilt, &repair.path,
                                        recovery::kDefaultMemoryBudget, threads, limits);
  switch (repair.status) {
    case recovery::Status::kDone:
      repair.result = SetRepairResult::kRepaired;
      std::sort(repair.rebuilt.begin(), repair.rebuilt.end());
      break;
    case recovery::Status::kRefused: repair.result = SetRepairResult::kForeign; break;
    case recovery::Status::kStopped: repair.result = SetRepairResult::kStopped; break;
    default: repair.result = SetRepairResult::kFailed; break;
  }
  return repair;
}

}  // namespace kelvaros
