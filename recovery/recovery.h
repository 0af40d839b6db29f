// Recovery files for a list of files: making PAR 2.0 recovery files, checking
// the files against a recovery set, and rebuilding missing or damaged files.
// Knows nothing of piece sets; the caller names the files and the folder.
// Returns outcomes; never prints.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/file_hasher.h"
#include "recovery/packet_reader.h"
#include "recovery/packets.h"

namespace kelvaros::recovery {

enum class Status {
  kDone,
  kReadFailed,    // *path could not be read
  kWriteFailed,   // *path could not be written
  kStopped,       // the running flag was cleared
  kRefused,       // values the format cannot hold
  kNoMemory,
  kNotEnough,     // too few recovery slices; nothing was changed
  kUnsolvable,    // the recovery slices at hand do not determine the data
  kCheckFailed,   // a rebuilt file did not match its MD5; it was not kept
  kTooManyMissing,  // more missing slices than one repair rebuilds; nothing was changed
  kNoSpace,       // the folder of *path has too little free space; nothing was written
};

struct Progress {
  const std::atomic<uint8_t>* running = nullptr;  // nonzero = go on
  std::function<void(uint64_t done, uint64_t total)> report;
  bool Stopped() const { return running != nullptr && running->load() == 0; }
};

// What a file being made takes behind its name until it is complete and
// renamed into place (a number may follow when that name is taken): the
// recovery files made and the files rebuilt.
inline constexpr char kTemporarySuffix[] = ".kvr-tmp";

// Missing slices one repair rebuilds at most: solving for m of them takes
// work that grows with m^3 (bench/NOTES.md), so a crafted set listing
// thousands of missing files is refused before the solve.
inline constexpr uint64_t kMaxRebuiltSlices = 2048;

// Bytes of memory the recovery buffers may take; bigger jobs read the files
// again for each part of the slices.
inline constexpr size_t kDefaultMemoryBudget = 256u << 20;

struct InputFile {
  std::string path;  // where to read it
  std::string name;  // the name recorded (a plain name in the set's folder)
  // Its checksums at the request's slice size when they were taken as it
  // was written; used (and not taken again) while its size still matches.
  std::shared_ptr<const FileHashes> hashes;
};

struct CreateRequest {
  std::vector<InputFile> files;
  uint64_t slice_size = 0;       // a multiple of 4
  uint32_t recovery_count = 0;   // recovery slices, exponents 0 ...
  std::string output_prefix;     // folder + separator + base name
  std::string creator;
  unsigned threads = 2;
  size_t memory_budget = kDefaultMemoryBudget;
  // Bytes free in a folder for the user (false: unknown); tests replace
  // the platform's query.
  std::function<bool(const std::string&, uint64_t*)> free_space;
};

struct CreateResult {
  Status status = Status::kDone;
  std::string path;                  // the file a failure concerns (kNoSpace: the folder)
  uint64_t needed = 0;               // bytes the recovery files take (kNoSpace, kDone)
  std::vector<std::string> written;  // the recovery files made
};

// The names of the files a request makes: prefix.par2, then volume files of
// 1, 2, 4 ... slices, the last holding the rest (prefix.volFIRST+COUNT.par2,
// both numbers zero-padded to a common width).
struct VolumeFile {
  std::string path;
  uint32_t first_exponent = 0;
  uint32_t count = 0;
};
std::vector<VolumeFile> VolumeFiles(const std::string& prefix, uint32_t recovery_count);

// Slices of the files at this slice size.
uint64_t CountSlices(const std::vector<uint64_t>& lengths, uint64_t slice_size);

// Refuses with kNoSpace, before any file is made, when the folder of the
// output prefix has fewer free bytes than the recovery files take.
CreateResult CreateRecoveryFiles(const CreateRequest& request, const Progress& progress);

enum class FileState { kIntact, kDamaged, kMissing };

struct FileCheck {
  std::string name;
  FileState state = FileState::kMissing;
  uint64_t slice_count = 0;
  std::vector<bool> good;  // per slice, for damaged files
  uint64_t good_count = 0;
};

struct VerifyReport {
  std::vector<FileCheck> files;  // in the set's order
  uint64_t missing_slices = 0;
  uint64_t recovery_slices = 0;  // intact recovery slices at hand
  bool AllIntact() const { return missing_slices == 0 && Damaged() == 0; }
  size_t Damaged() const;  // files damaged or missing
  bool Repairable() const { return missing_slices <= recovery_slices; }
  uint64_t Shortfall() const {
    return missing_slices > recovery_slices ? missing_slices - recovery_slices : 0;
  }
};

// Checks the files of the set in `folder`: whole-file MD5, and for a file
// that fails it, the slices at their places by their checksums. Files are
// checked on `threads` threads at once.
Status VerifyFiles(const RecoverySet& set, const std::string& folder, const Progress& progress,
                   VerifyReport* report, std::string* path, unsigned threads = 2);

// What the caller allows a repair to change, beyond what the recovery set
// describes.
struct RepairLimits {
  // Whether a damaged or missing file of this recorded name may be written;
  // one that may not is still solved for (its slices are unknowns) but left
  // as it is. Empty: every file.
  std::function<bool(const std::string& name)> may_write;
  // A last look at the rebuilt files, each matching its MD5, before any of
  // them takes its name: (recorded name, temporary path) pairs. False keeps
  // every file as it was and the repair ends with kRefused.
  std::function<bool(const std::vector<std::pair<std::string, std::string>>& rebuilt)> accept;
};

// Rebuilds the damaged and missing files of a verified folder. Each is
// written under a temporary name beside it and renamed over its own name
// only when its MD5 matches (and `limits` accepts them all); intact files
// are never opened for writing. kNotEnough, kTooManyMissing (more than
// kMaxRebuiltSlices) and kRefused change nothing; the running flag is seen
// in the solve as well.
Status RepairFiles(const RecoverySet& set, const std::string& folder, const VerifyReport& report,
                   const Progress& progress, std::vector<std::string>* rebuilt, std::string* path,
                   size_t memory_budget = kDefaultMemoryBudget, unsigned threads = 2,
                   const RepairLimits& limits = RepairLimits());

}  // namespace kelvaros::recovery
