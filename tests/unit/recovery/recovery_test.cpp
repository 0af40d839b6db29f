// Making recovery files, verifying and repairing files with them, and
// reading files that Debian's par2 (par2cmdline) made over the same files.
#include "recovery/recovery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "platform/fault.h"
#include "recovery/packets.h"
#include "tests/unit/platform/temp_folder.h"
#include "tests/unit/random_bytes.h"

namespace kelvaros::recovery {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempFolder;
using platform::testing::WriteBytes;

using test_data::RandomBytes;

// Files named f0, f1 ... of the given sizes in a folder.
struct Files {
  TempFolder folder;
  std::vector<std::string> names;
  std::map<std::string, std::string> bytes;

  explicit Files(const std::vector<size_t>& sizes) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      std::string name = "f" + std::to_string(i);
      names.push_back(name);
      bytes[name] = RandomBytes(sizes[i], static_cast<uint32_t>(100 + i));
      WriteBytes(folder / name, bytes[name]);
    }
  }
  CreateRequest Request(uint64_t slice, uint32_t count, const std::string& base = "set") const {
    CreateRequest request;
    for (const std::string& name : names) request.files.push_back({folder / name, name, nullptr});
    request.slice_size = slice;
    request.recovery_count = count;
    request.output_prefix = folder / base;
    request.creator = "Kelvaros unit tests";
    return request;
  }
  std::vector<std::string> RecoveryPaths(const std::string& base = "set") const {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind(base, 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".par2") {
        paths.push_back(entry.path().string());
      }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  bool AllAsMade() const {
    for (const auto& [name, content] : bytes) {
      if (ReadBytes(folder / name) != content) return false;
    }
    return true;
  }
};

bool HavePar2() { return std::system("par2 --version >/dev/null 2>&1") == 0; }

// The packets of a file, by type and (for recovery slices) exponent.
std::multimap<std::string, std::string> PacketsOf(const std::string& path) {
  std::multimap<std::string, std::string> packets;
  std::string bytes = ReadBytes(path);
  size_t at = 0;
  while (at + 64 <= bytes.size()) {
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<uint8_t>(bytes[at + 8 + i]);
    std::string type = bytes.substr(at + 48, 16);
    if (type == std::string(kTypeRecoverySlice, 16)) type += bytes.substr(at + 64, 4);
    packets.emplace(type, bytes.substr(at, length));
    at += length;
  }
  return packets;
}

TEST(Recovery, VolumeNamesGrowAsOtherClientsNameThem) {
  std::vector<VolumeFile> v = VolumeFiles("d/set", 20);
  std::vector<std::string> names;
  for (const VolumeFile& f : v) names.push_back(f.path);
  EXPECT_EQ(names, (std::vector<std::string>{"d/set.vol00+1.par2", "d/set.vol01+2.par2",
                                             "d/set.vol03+4.par2", "d/set.vol07+8.par2",
                                             "d/set.vol15+5.par2"}));
  v = VolumeFiles("s", 1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].path, "s.vol0+1.par2");
  v = VolumeFiles("s", 150);
  EXPECT_EQ(v.back().path, "s.vol127+23.par2");
  EXPECT_EQ(v[0].path, "s.vol000+01.par2");
}

struct Damage {
  const char* what;
  std::vector<size_t> sizes;
  uint64_t slice;
  uint32_t recovery;
  // For each file: 'd' delete, 'x' flip bytes at 1000, 't' cut to half,
  // 'z' cut to zero, '.' leave.
  const char* plan;
  uint64_t missing_slices;
};

TEST(Recovery, RebuildsUpToTheRedundancyByteForByte) {
  const Damage cases[] = {
      {"one lost file", {40000, 40000, 30001}, 4096, 10, "d..", 10},
      {"a flipped byte costs one slice", {40000, 40000, 30001}, 4096, 1, ".x.", 1},
      {"cut short", {40000, 40000, 30001}, 4096, 5, "..t", 5},
      {"lost and damaged together", {8192, 8192, 8192, 100}, 1024, 10, "dx.d", 10},
      {"file of one short slice", {3}, 4, 1, "d", 1},
      {"slice as big as the file", {65536, 65536, 1000}, 65536, 2, "x.d", 2},
      // Checked a read block at a time, the last slice's padding included.
      {"slices longer than a read block", {3000000, 2600000}, 1500004, 2, "x.", 1},
      {"emptied", {5000, 7000}, 2048, 4, "z.", 3},
      {"many files checked in step",
       {9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000},
       4096, 8, "x..d.....t..", 6},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    Files files(c.sizes);
    CreateResult made = CreateRecoveryFiles(files.Request(c.slice, c.recovery), Progress());
    ASSERT_EQ(made.status, Status::kDone);
    RecoverySet set;
    ASSERT_EQ(LoadRecoverySet(files.RecoveryPaths(), &set), LoadResult::kLoaded);
    EXPECT_TRUE(set.notes.empty());
    VerifyReport report;
    std::string path;
    ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
    EXPECT_TRUE(report.AllIntact());

    for (size_t i = 0; i < c.sizes.size(); ++i) {
      std::string p = files.folder / files.names[i];
      std::string bytes = files.bytes[files.names[i]];
      switch (c.plan[i]) {
        case 'd': std::filesystem::remove(p); break;
        case 'x': bytes[std::min<size_t>(1000, bytes.size() - 1)] ^= 0x40; WriteBytes(p, bytes); break;
        case 't': WriteBytes(p, bytes.substr(0, bytes.size() / 2)); break;
        case 'z': WriteBytes(p, std::string()); break;
        default: break;
      }
    }
    ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
    EXPECT_EQ(report.missing_slices, c.missing_slices);
    EXPECT_TRUE(report.Repairable());
    std::vector<std::string> rebuilt;
    ASSERT_EQ(RepairFiles(set, files.folder.path(), report, Progress(), &rebuilt, &path),
              Status::kDone)
        << path;
    EXPECT_EQ(rebuilt.size(), report.Damaged());
    EXPECT_TRUE(files.AllAsMade());
    ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
    EXPECT_TRUE(report.AllIntact());
  }
}

TEST(Recovery, OneSliceBeyondTheRedundancyChangesNothing) {
  Files files({10000, 10000, 10000});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(1000, 10), Progress()).status, Status::kDone);
  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(files.RecoveryPaths(), &set), LoadResult::kLoaded);
  std::filesystem::remove(files.folder / "f0");
  std::string damaged = files.bytes["f1"];
  damaged[5] ^= 1;
  WriteBytes(files.folder / "f1", damaged);
  VerifyReport report;
  std::string path;
  ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
  EXPECT_EQ(report.missing_slices, 11u);
  EXPECT_EQ(report.Shortfall(), 1u);
  std::vector<std::string> rebuilt;
  EXPECT_EQ(RepairFiles(set, files.folder.path(), report, Progress(), &rebuilt, &path),
            Status::kNotEnough);
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_FALSE(std::filesystem::exists(files.folder / "f0"));
  EXPECT_EQ(ReadBytes(files.folder / "f1"), damaged);
  EXPECT_EQ(files.RecoveryPaths().size(), 5u);  // nothing new beside them
  size_t entries = 0;
  for (auto it = std::filesystem::directory_iterator(files.folder.path());
       it != std::filesystem::directory_iterator(); ++it) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u + 5u);
}

// Small memory budgets read the files once per part of the slices, more
// threads split the work: the bytes stay the same.
// A file that cannot be read, or a stop, while the recovery files are being
// made (the longer files hashed on threads of their own beside the
// recovery data): the run says so, names the file, and leaves no recovery
// file behind.
TEST(Recovery, ReadFailureOrStopLeavesNoRecoveryFiles) {
  struct Case {
    const char* what;
    const char* fault_file;  // nullptr: no fault
    uint64_t fault_offset;
    uint64_t stop_after;  // bytes reported before the stop; 0: none
    Status status;
  };
  const Case cases[] = {
      {"a longer file fails early", "f1", 100, 0, Status::kReadFailed},
      {"a longer file fails late", "f1", 30000, 0, Status::kReadFailed},
      {"a one-slice file fails", "f2", 0, 0, Status::kReadFailed},
      {"stopped midway", nullptr, 0, 50000, Status::kStopped},
      {"stopped at once", nullptr, 0, 1, Status::kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files files({70000, 33333, 4, 50000, 45000, 60000});
    std::atomic<uint8_t> running{1};
    Progress progress;
    progress.running = &running;
    progress.report = [&](uint64_t done, uint64_t) {
      if (c.stop_after != 0 && done >= c.stop_after) running = 0;
    };
    if (c.fault_file != nullptr) {
      platform::Fault fault;
      fault.op = platform::FaultOp::kRead;
      fault.path_suffix = std::string(1, platform::kPathSeparator) + c.fault_file;
      fault.offset = c.fault_offset;
      fault.error = platform::kErrorAccessDenied;
      platform::InjectFault(fault);
    }
    CreateRequest request = files.Request(8192, 5);
    request.memory_budget = 5 * 4096;  // columns of 4 KiB: many passes
    CreateResult result = CreateRecoveryFiles(request, progress);
    platform::ClearFault();
    EXPECT_EQ(result.status, c.status);
    if (c.fault_file != nullptr) {
      EXPECT_EQ(result.path, files.folder / c.fault_file);
    }
    EXPECT_TRUE(files.RecoveryPaths().empty());
    EXPECT_TRUE(files.AllAsMade());
  }
}

TEST(Recovery, PassesAndThreadsGiveTheSameFiles) {
  Files files({70000, 33333, 4});
  CreateRequest request = files.Request(8192, 9, "one");
  request.threads = 1;
  ASSERT_EQ(CreateRecoveryFiles(request, Progress()).status, Status::kDone);
  for (auto [budget, threads] : {std::pair<size_t, unsigned>{9 * 1024, 2}, {9 * 64, 3}}) {
    CreateRequest other = files.Request(8192, 9, "two");
    other.memory_budget = budget;
    other.threads = threads;
    ASSERT_EQ(CreateRecoveryFiles(other, Progress()).status, Status::kDone);
    std::vector<std::string> a = files.RecoveryPaths("one"), b = files.RecoveryPaths("two");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(ReadBytes(a[i]), ReadBytes(b[i])) << b[i];
  }
  // Repair in small parts too.
  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(files.RecoveryPaths("one"), &set), LoadResult::kLoaded);
  std::filesystem::remove(files.folder / "f1");
  VerifyReport report;
  std::string path;
  ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
  std::vector<std::string> rebuilt;
  ASSERT_EQ(RepairFiles(set, files.folder.path(), report, Progress(), &rebuilt, &path, 2048, 3),
            Status::kDone);
  EXPECT_TRUE(files.AllAsMade());
}

// par2 over the same files with the same slice size and count makes the
// same packets, creator aside: for a few files, for many (hashed in step
// in groups, their MD5s in vector lanes), longer and shorter than a slice,
// and for columns long enough that the recovery packets' digests are
// shared among threads (in lanes, with eight recovery slices or more).
TEST(Recovery, PacketsEqualThoseOfPar2) {
  if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
  std::vector<size_t> many;
  for (size_t i = 0; i < 40; ++i) many.push_back(i % 7 == 3 ? 1000 + i : 5000 + 997 * i);
  struct Case {
    std::vector<size_t> sizes;
    uint64_t slice;
    uint32_t count;
  };
  const Case cases[] = {
      {{50000, 20000, 77777, 1}, 4096, 7},
      {many, 4096, 7},
      {{600000, 300001}, 262144, 9},
      {{600000, 300001}, 262144, 17},
      {{600000, 300001}, 262144, 3},
  };
  for (const Case& c : cases) {
    const std::vector<size_t>& sizes = c.sizes;
    SCOPED_TRACE(testing::Message() << sizes.size() << " files, " << c.count << " slices of "
                                    << c.slice);
    Files files(sizes);
    CreateRequest request = files.Request(c.slice, c.count);
    request.threads = 2;
    ASSERT_EQ(CreateRecoveryFiles(request, Progress()).status, Status::kDone);
    std::string command = "cd '" + files.folder.path() + "' && par2 create -q -q -s" +
                          std::to_string(c.slice) + " -c" + std::to_string(c.count) +
                          " ref.par2 f* >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto collect = [&](const std::string& base) {
      std::map<std::string, std::string> packets;
      for (const std::string& path : files.RecoveryPaths(base)) {
        for (const auto& [type, bytes] : PacketsOf(path)) {
          if (type != std::string(kTypeCreator, 16)) packets[type + bytes.substr(64, 16)] = bytes;
        }
      }
      return packets;
    };
    std::map<std::string, std::string> ours = collect("set"), theirs = collect("ref");
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(ours.size(), 1u + 2 * sizes.size() + c.count);
    for (const auto& [key, bytes] : theirs) {
      ASSERT_EQ(ours.count(key), 1u);
      EXPECT_EQ(ours[key], bytes) << "packet type " << key.substr(8, 8);
    }
  }
}

TEST(Recovery, RepairsWithFilesThatPar2Made) {
  if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
  Files files({30000, 30000, 12345});
  std::string command = "cd '" + files.folder.path() +
                        "' && par2 create -q -q -s2048 -c12 ref.par2 f0 f1 f2 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(files.RecoveryPaths("ref"), &set), LoadResult::kLoaded);
  EXPECT_EQ(set.recovery.size(), 12u);
  std::filesystem::remove(files.folder / "f2");
  WriteBytes(files.folder / "f0", files.bytes["f0"].substr(0, 29000));
  VerifyReport report;
  std::string path;
  ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
  EXPECT_EQ(report.missing_slices, 7u + 1u);
  std::vector<std::string> rebuilt;
  ASSERT_EQ(RepairFiles(set, files.folder.path(), report, Progress(), &rebuilt, &path),
            Status::kDone);
  std::sort(rebuilt.begin(), rebuilt.end());
  EXPECT_EQ(rebuilt, (std::vector<std::string>{"f0", "f2"}));
  EXPECT_TRUE(files.AllAsMade());
}

TEST(Recovery, Par2VerifiesAndRepairsOurFiles) {
  if (!HavePar2()) GTEST_SKIP() << "par2 is not installed";
  Files files({30000, 30000, 12345});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(2048, 15), Progress()).status, Status::kDone);
  std::string in = "cd '" + files.folder.path() + "' && ";
  EXPECT_EQ(std::system((in + "par2 verify -q -q set.par2 >/dev/null").c_str()), 0);
  std::filesystem::remove(files.folder / "f1");
  EXPECT_NE(std::system((in + "par2 verify -q -q set.par2 >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system((in + "par2 repair -q -q set.par2 >/dev/null").c_str()), 0);
  EXPECT_TRUE(files.AllAsMade());
}

// Damaged, cut, foreign and absurd packets are skipped with a note, and the
// good packets around them still make the set.
TEST(Recovery, BadRecoveryFilesAreSkippedWithANote) {
  Files files({20000, 20000});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(1024, 6), Progress()).status, Status::kDone);
  Files other({5000});
  ASSERT_EQ(CreateRecoveryFiles(other.Request(1024, 2), Progress()).status, Status::kDone);
  std::vector<std::string> paths = files.RecoveryPaths();
  // set.par2, set.vol0+1, set.vol1+2, set.vol3+3 (sorted names)
  ASSERT_EQ(paths.size(), 4u);
  std::string volume = ReadBytes(paths[3]);
  WriteBytes(paths[3], volume.substr(0, volume.size() / 3));  // cut inside a slice
  std::string small = ReadBytes(paths[1]);
  small[200] ^= 1;  // a damaged recovery slice
  WriteBytes(paths[1], small);
  // A foreign set's file, garbage, and a main packet claiming 2^32-1 files.
  paths.push_back(other.RecoveryPaths()[0]);
  WriteBytes(files.folder / "junk.par2", RandomBytes(3000, 5) + "PAR2" + std::string(4, '\0') + "PKT");
  paths.push_back(files.folder / "junk.par2");
  std::string absurd_body(8, '\0');
  absurd_body[1] = 4;  // slice size 1024
  absurd_body += std::string(4, '\xff');
  WriteBytes(files.folder / "absurd.par2", MakePacket(Md5Value{}, kTypeMain, absurd_body));
  paths.push_back(files.folder / "absurd.par2");

  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(paths, &set), LoadResult::kLoaded);
  EXPECT_EQ(set.slice_size, 1024u);
  EXPECT_EQ(set.file_ids.size(), 2u);
  // vol1+2's two slices and one of vol3+3's survive; vol0+1's is damaged.
  EXPECT_EQ(set.recovery.size(), 3u);
  std::string all;
  for (const std::string& note : set.notes) all += note + "\n";
  EXPECT_NE(all.find("another recovery set"), std::string::npos) << all;
  EXPECT_NE(all.find("damaged or cut"), std::string::npos) << all;
  EXPECT_NE(all.find("impossible values"), std::string::npos) << all;

  // Nothing but bad files: no set.
  EXPECT_EQ(LoadRecoverySet({files.folder / "junk.par2", files.folder / "absurd.par2"}, &set),
            LoadResult::kNoMainPacket);
}

// Counting without the slices' data (a summary) trusts their headers; a
// verify or repair checks every slice's MD5.
TEST(Recovery, SlicesAreCountedByHeaderOnlyWhenAsked) {
  Files files({9000});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(1024, 3), Progress()).status, Status::kDone);
  std::vector<std::string> paths = files.RecoveryPaths();
  std::string volume = ReadBytes(paths[1]);  // set.vol0+1.par2
  volume[68 + 10] ^= 1;                       // inside the slice's data
  WriteBytes(paths[1], volume);
  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(paths, &set), LoadResult::kLoaded);
  EXPECT_EQ(set.recovery.size(), 2u);
  ASSERT_EQ(LoadRecoverySet(paths, &set, false), LoadResult::kLoaded);
  EXPECT_EQ(set.recovery.size(), 3u);
}

// Names that would leave the folder are refused before anything is read.
TEST(Recovery, NamesOutsideTheFolderAreRefused) {
  for (const char* name : {"../evil", "/etc/passwd", "a\\b", "c:d", "..", ""}) {
    Files files({100});
    CreateRequest request = files.Request(64, 1);
    request.files[0].name = name;
    ASSERT_EQ(CreateRecoveryFiles(request, Progress()).status, Status::kDone);
    RecoverySet set;
    EXPECT_EQ(LoadRecoverySet(files.RecoveryPaths(), &set), LoadResult::kUnusable) << name;
  }
}

// A recovery set written by hand: one file of its packets. Each file is
// described by name and length (its ID from those); slice checksums are
// written only when `checksums` is set (zeros: they never match).
struct CraftedFile {
  std::string name;
  uint64_t length;
};
std::string CraftedSet(uint64_t slice_size, const std::vector<CraftedFile>& files,
                       bool checksums = false) {
  std::vector<FileDescription> described;
  std::vector<Md5Value> ids;
  for (const CraftedFile& file : files) {
    FileDescription d;
    d.name = file.name;
    d.length = file.length;
    d.md5_16k[0] = static_cast<uint8_t>(described.size());
    d.id = FileId(d.md5_16k, d.length, d.name);
    if (slice_size != 0) {
      d.slices.resize(static_cast<size_t>(file.length / slice_size + (file.length % slice_size != 0)));
    }
    ids.push_back(d.id);
    described.push_back(d);
  }
  const std::string main = MainBody(slice_size, ids);
  const Md5Value set_id = Md5Digest::DigestOfText(main);
  std::string bytes = MakePacket(set_id, kTypeMain, main);
  for (const FileDescription& d : described) {
    bytes += MakePacket(set_id, kTypeFileDescription, FileDescriptionBody(d));
    if (checksums) bytes += MakePacket(set_id, kTypeSliceChecksums, SliceChecksumBody(d));
  }
  return bytes;
}

std::string AllNotes(const RecoverySet& set) {
  std::string all;
  for (const std::string& note : set.notes) all += note + "\n";
  return all;
}

// A set is refused whole when it names one file twice (repair would write
// one from the other's data over it) or when its slices are longer than
// every file it describes (a slice is never held or computed in vain).
TEST(Recovery, ImpossibleSetsAreRefusedWhole) {
  struct Case {
    const char* what;
    uint64_t slice_size;
    std::vector<CraftedFile> files;
    LoadResult result;
    const char* note;  // part of a note; "" for none expected
  };
  const Case cases[] = {
      {"one name twice", 1024, {{"S_x.000", 5000}, {"S_x.001", 5000}, {"S_x.001", 6000}},
       LoadResult::kUnusable, "describe 'S_x.001' twice"},
      {"one name twice, the same length", 1024, {{"S_x.001", 5000}, {"S_x.001", 5000}},
       LoadResult::kUnusable, "twice"},
      {"names that differ in case only", 1024, {{"S_x.001", 5000}, {"s_X.001", 5000}},
       LoadResult::kUnusable, "twice"},
      {"slices of 2^63 bytes", 1ull << 63, {{"S_x.000", 400000}}, LoadResult::kUnusable,
       "larger than any file"},
      {"slices of 2 GiB over 400 KB", 2ull << 30, {{"S_x.000", 400000}, {"S_x.001", 1000}},
       LoadResult::kUnusable, "larger than any file"},
      // The format's own bounds: no main packet is taken.
      {"a slice size of 0", 0, {{"a", 1001}}, LoadResult::kNoMainPacket, "impossible values"},
      {"a slice size not a multiple of 4", 1002, {{"a", 1001}}, LoadResult::kNoMainPacket,
       "impossible values"},
      {"a slice one step beyond the largest file", 1008, {{"a", 1001}, {"b", 10}},
       LoadResult::kUnusable, "larger than any file"},
      {"a slice of the largest file rounded up to 4", 1004, {{"a", 1001}, {"b", 10}},
       LoadResult::kLoaded, ""},
      {"a length of 2^64 - 1 in slices of 2^63", 1ull << 63, {{"a", UINT64_MAX}},
       LoadResult::kLoaded, ""},
      {"different names", 1024, {{"S_x.000", 5000}, {"S_x.001", 5000}}, LoadResult::kLoaded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteBytes(folder / "set.par2", CraftedSet(c.slice_size, c.files));
    RecoverySet set;
    EXPECT_EQ(LoadRecoverySet({folder / "set.par2"}, &set), c.result) << AllNotes(set);
    if (*c.note != '\0') EXPECT_NE(AllNotes(set).find(c.note), std::string::npos) << AllNotes(set);
  }
}

// A set may describe a file far longer than the one at hand, in slices as
// long: checking and repairing never take memory or time for what the file
// does not hold.
TEST(Recovery, SlicesLongerThanTheFileAtHandCostNothing) {
  TempFolder folder;
  const std::string bytes = RandomBytes(400000, 3);
  WriteBytes(folder / "S_x.000", bytes);
  for (uint64_t slice : {1ull << 63, 2ull << 30}) {
    SCOPED_TRACE(slice);
    WriteBytes(folder / "set.par2", CraftedSet(slice, {{"S_x.000", slice}}, true));
    RecoverySet set;
    ASSERT_EQ(LoadRecoverySet({folder / "set.par2"}, &set), LoadResult::kLoaded) << AllNotes(set);
    VerifyReport report;
    std::string path;
    ASSERT_EQ(VerifyFiles(set, folder.path(), Progress(), &report, &path), Status::kDone);
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].state, FileState::kDamaged);
    EXPECT_EQ(report.missing_slices, 1u);
    std::vector<std::string> rebuilt;
    EXPECT_EQ(RepairFiles(set, folder.path(), report, Progress(), &rebuilt, &path),
              Status::kNotEnough);
    EXPECT_EQ(ReadBytes(folder / "S_x.000"), bytes);
  }
}

// Reading costs a small multiple of the files' sizes however they are
// crafted: magic bytes over and over (each a header that fails), and
// recovery slice headers every 64 bytes each claiming a body to the end of
// the file (each hashed and failing: the square of the size, unbounded).
// Packets ahead of such bytes still count.
TEST(Recovery, ReadingCostsNoMoreThanTheFilesSizes) {
  Files files({5000});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(1024, 2), Progress()).status, Status::kDone);
  const std::string index = ReadBytes(files.folder / "set.par2");
  const size_t mib = 1u << 20;
  std::string magic;
  while (magic.size() < mib) magic += std::string("PAR2\0PKT", 8);
  std::string headers;
  while (headers.size() < mib) {
    const uint64_t length = mib - headers.size();  // to the end of the file
    std::string header("PAR2\0PKT", 8);
    for (int i = 0; i < 8; ++i) header.push_back(static_cast<char>(length >> (8 * i)));
    header += std::string(32, '\x11');  // packet MD5, set id
    header += std::string(kTypeRecoverySlice, 16);
    headers += header;
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"repeated magic", magic},
      {"recovery slice headers claiming the rest of the file", headers},
      {"an index, then headers claiming the rest", index + headers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(files.folder / "crafted.par2", c.bytes);
    RecoverySet set;
    LoadCost cost;
    const LoadResult result = LoadRecoverySet({files.folder / "crafted.par2"}, &set, true, &cost);
    const uint64_t size = c.bytes.size();
    EXPECT_LE(cost.read, 2 * size + mib) << cost.read;
    EXPECT_LE(cost.hashed, 3 * size + (16u << 20)) << cost.hashed;
    EXPECT_EQ(result, c.bytes.compare(0, index.size(), index) == 0 ? LoadResult::kLoaded
                                                                     : LoadResult::kNoMainPacket);
  }
}

// More missing slices than one repair rebuilds are refused before the
// solve, whose work grows with their cube; nothing is written.
TEST(Recovery, TooManyMissingSlicesAreRefusedBeforeSolving) {
  const uint64_t slices = kMaxRebuiltSlices + 1;
  Files files({static_cast<size_t>(4 * slices)});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(4, static_cast<uint32_t>(slices)), Progress()).status,
            Status::kDone);
  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(files.RecoveryPaths(), &set), LoadResult::kLoaded);
  std::filesystem::remove(files.folder / "f0");
  VerifyReport report;
  std::string path;
  ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
  EXPECT_EQ(report.missing_slices, slices);
  EXPECT_TRUE(report.Repairable());
  std::vector<std::string> rebuilt;
  EXPECT_EQ(RepairFiles(set, files.folder.path(), report, Progress(), &rebuilt, &path),
            Status::kTooManyMissing);
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_FALSE(std::filesystem::exists(files.folder / "f0"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files.folder.path()),
                          std::filesystem::directory_iterator()),
            static_cast<long>(files.RecoveryPaths().size()));
}

// A stop is seen in the solve: with every slice missing there is nothing
// to read before it, and a stopped repair writes nothing.
TEST(Recovery, AStopIsSeenWhileSolving) {
  Files files({4096, 4096});
  ASSERT_EQ(CreateRecoveryFiles(files.Request(512, 16), Progress()).status, Status::kDone);
  RecoverySet set;
  ASSERT_EQ(LoadRecoverySet(files.RecoveryPaths(), &set), LoadResult::kLoaded);
  std::filesystem::remove(files.folder / "f0");
  std::filesystem::remove(files.folder / "f1");
  VerifyReport report;
  std::string path;
  ASSERT_EQ(VerifyFiles(set, files.folder.path(), Progress(), &report, &path), Status::kDone);
  std::atomic<uint8_t> running{0};
  Progress stopped;
  stopped.running = &running;
  std::vector<std::string> rebuilt;
  EXPECT_EQ(RepairFiles(set, files.folder.path(), report, stopped, &rebuilt, &path),
            Status::kStopped);
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_FALSE(std::filesystem::exists(files.folder / "f0"));
  EXPECT_FALSE(std::filesystem::exists(files.folder / "f1"));
  // Running, the same repair rebuilds both.
  EXPECT_EQ(RepairFiles(set, files.folder.path(), report, Progress(), &rebuilt, &path),
            Status::kDone);
  EXPECT_TRUE(files.AllAsMade());
}

// The room the recovery files take is known before any is made: too
// little free space refuses them, naming the folder; exactly enough makes
// them, and they take what was said.
TEST(Recovery, FreeSpaceIsCheckedBeforeAnyRecoveryFileIsMade) {
  Files files({70000, 33333, 4});
  CreateRequest request = files.Request(8192, 9);
  uint64_t needed = 0;
  {
    CreateRequest probe = request;
    probe.free_space = [](const std::string&, uint64_t*) { return false; };  // unknown
    probe.output_prefix = files.folder / "probe";
    CreateResult made = CreateRecoveryFiles(probe, Progress());
    ASSERT_EQ(made.status, Status::kDone);
    for (const std::string& path : made.written) needed += std::filesystem::file_size(path);
    EXPECT_EQ(made.needed, needed);
    for (const std::string& path : made.written) std::filesystem::remove(path);
  }
  struct Case {
    uint64_t free;
    Status status;
  };
  for (const Case& c : {Case{needed - 1, Status::kNoSpace}, Case{0, Status::kNoSpace},
                        Case{needed, Status::kDone}}) {
    SCOPED_TRACE(c.free);
    std::string asked;
    request.free_space = [&](const std::string& folder, uint64_t* free) {
      asked = folder;
      *free = c.free;
      return true;
    };
    CreateResult result = CreateRecoveryFiles(request, Progress());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(asked, files.folder.path());
    EXPECT_EQ(result.needed, needed);
    if (c.status == Status::kNoSpace) {
      EXPECT_EQ(result.path, files.folder.path());
      EXPECT_TRUE(files.RecoveryPaths().empty());
    } else {
      EXPECT_EQ(files.RecoveryPaths().size(), 5u);
    }
    EXPECT_TRUE(files.AllAsMade());
  }
}

}  // namespace
}  // namespace kelvaros::recovery
