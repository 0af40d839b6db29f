// Fuzz target: the whole verify-and-repair path of a piece set with crafted
// recovery files. A small set (fuzz::MakeRecoverySet) is damaged as the
// input's first byte says, its index file BASE.par2 is the rest of the
// input, and RepairSetPieces runs on it beside two files of the folder
// that are no piece (the join's output name and another). Whatever the
// recovery files say:
//   - a piece left intact, every recovery file and every other file keep
//     their bytes;
//   - nothing is written under a name but the set's own pieces (no file
//     of another name, no temporary file left);
//   - reading the recovery files costs a small multiple of their size.
//
// The first byte: bits 0-2 delete piece 0-2, bits 3-5 change a byte of
// piece 0-2, bit 6 keeps the set's volume files (real recovery slices of
// the set) beside the index, bit 7 gives every whole packet in the index
// its right MD5 (so that changed bodies are read, not skipped as damaged).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "recovery/packet_reader.h"
#include "transforms/bytes.h"
#include "transforms/md5.h"

using namespace kelvaros;

namespace {

std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

[[noreturn]] void Broken(const char* what, const std::string& name) {
  std::fprintf(stderr, "repair_fuzz: %s: %s\n", what, name.c_str());
  std::abort();
}

// Every packet whose claimed length fits gets the MD5 of its bytes.
void SignPackets(std::string* bytes) {
  const std::string magic("PAR2\0PKT", 8);
  for (size_t at = bytes->find(magic); at != std::string::npos; at = bytes->find(magic, at + 1)) {
    if (at + 64 > bytes->size()) break;
    const uint64_t length = GetU64(reinterpret_cast<const uint8_t*>(bytes->data()) + at + 8);
    if (length < 64 || length > bytes->size() - at) continue;
    Md5Digest digest;
    digest.Absorb(bytes->data() + at + 32, static_cast<size_t>(length - 32));
    Md5Value md5;
    digest.Finish(md5.data());
    std::memcpy(&(*bytes)[at + 16], md5.data(), md5.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string pristine_folder = fuzz::Scratch() + "/pristine";
  static const std::map<std::string, std::string> pristine = [] {
    if (!fuzz::MakeRecoverySet(pristine_folder)) std::abort();
    return FilesIn(pristine_folder);
  }();
  static const std::string folder = fuzz::Scratch() + "/set";
  const std::string base = fuzz::kBase;
  const uint8_t plan = data[0];
  std::string index(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (plan & 0x80) SignPackets(&index);

  fuzz::Empty(folder);
  std::map<std::string, std::string> before;
  std::map<std::string, bool> intact;  // name -> must keep its bytes
  for (int i = 0; i < 3; ++i) {
    const std::string name = base + ".00" + std::to_string(i);
    std::string bytes = pristine.at(name);
    if (plan & (1u << i)) continue;  // deleted
    const bool changed = (plan & (8u << i)) != 0;
    if (changed) bytes[bytes.size() / 2] ^= 0x5a;
    before[name] = bytes;
    intact[name] = !changed;
  }
  if (plan & 0x40) {
    for (const auto& [name, bytes] : pristine) {
      if (name.find(".vol") != std::string::npos) before[name] = bytes;
    }
  }
  before[base + ".par2"] = index;
  before["source.bin"] = "the join's output, not a piece";
  before["notes.txt"] = "a file beside the set";
  for (const auto& [name, bytes] : before) {
    fuzz::WriteFile(folder + "/" + name, bytes);
    if (intact.count(name) == 0) intact[name] = true;
  }

  RunningFlag running{1};
  recovery::Progress progress;
  progress.running = &running;
  RepairSetPieces(folder + "/" + base + ".000", 1, progress);

  const std::map<std::string, std::string> after = FilesIn(folder);
  for (const auto& [name, bytes] : after) {
    const bool piece = name == base + ".000" || name == base + ".001" || name == base + ".002";
    auto was = before.find(name);
    if (was == before.end()) {
      if (!piece) Broken("a file of a name not the set's own was written", name);
      continue;
    }
    if (intact.at(name) && bytes != was->second) Broken("an intact file changed", name);
  }
  for (const auto& [name, bytes] : before) {
    if (after.count(name) == 0) Broken("a file was removed", name);
  }

  // Reading the recovery files costs a small multiple of their size.
  std::vector<std::string> paths = FindRecoveryFiles(folder + "/" + base + ".000");
  uint64_t total = 0;
  for (const std::string& path : paths) total += std::filesystem::file_size(path);
  recovery::RecoverySet set;
  recovery::LoadCost cost;
  recovery::LoadRecoverySet(paths, &set, true, &cost);
  const uint64_t files = paths.size();
  if (cost.read > 2 * total + files * (1u << 20) || cost.hashed > 3 * total + files * (16u << 20)) {
    Broken("reading the recovery files cost too much", std::to_string(cost.read) + " read, " +
                                                           std::to_string(cost.hashed) + " hashed");
  }
  return 0;
}
