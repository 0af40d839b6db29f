// PAR 2.0 packets read from any number of files. Reading never trusts a
// length or a count before it is checked against the file's size and the
// packet's MD5.
#include "recovery/packet_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "platform/platform.h"
#include "transforms/bytes.h"

namespace kelvaros::recovery {
namespace {

// No packet but a recovery slice needs to be this long: a main packet of
// 32768 files is about 512 KiB, a checksum packet of 32768 slices 640 KiB.
constexpr uint64_t kMaxSmallPacket = 16u << 20;
constexpr size_t kScanChunk = 1u << 20;

Md5Value GetHash(const uint8_t* p) {
  Md5Value hash;
  std::memcpy(hash.data(), p, hash.size());
  return hash;
}

// Recorded lengths may be anything up to 2^64 - 1.
uint64_t RoundUpToFour(uint64_t n) {
  return n > UINT64_MAX - 3 ? UINT64_MAX & ~static_cast<uint64_t>(3) : (n + 3) & ~static_cast<uint64_t>(3);
}

// A name as a case-insensitive file system compares it (ASCII letters).
std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}


// A name that stays inside the folder it is joined to.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

struct SliceCandidate {
  Md5Value set_id;
  RecoverySliceLocation location;
  uint64_t data_length;
};

struct MainCandidate {
  Md5Value set_id;
  uint64_t slice_size;
  std::vector<Md5Value> file_ids;
};

// Everything intact found in the files, before a set is chosen.
struct Found {
  std::vector<MainCandidate> mains;
  std::vector<std::pair<Md5Value, FileDescription>> descriptions;  // set id, file
  std::vector<std::pair<Md5Value, std::pair<Md5Value, std::vector<SliceChecksum>>>> checksums;
  std::vector<SliceCandidate> slices;
  std::vector<std::pair<Md5Value, std::string>> creators;
  std::vector<std::pair<Md5Value, std::string>> set_of_file;  // first set id seen per file
  uint64_t kept_bytes = 0;  // bodies held, bounded against crafted files
};

// Bodies held at most while reading: far more than the packets of the
// largest set (32768 slices) take, far less than memory.
constexpr uint64_t kMaxKeptBytes = 256u << 20;

// Bytes of failed candidates a file may cost to hash: a damaged packet
// costs its length once, so an honest file stays far below this; crafted
// headers claiming overlapping bodies (one every 64 bytes, each to the end
// of the file) would cost the square of the file's size.
uint64_t FailedHashBudget(uint64_t file_size) { return 2 * file_size + kMaxSmallPacket; }

class PacketReader {
 public:
  PacketReader(const std::string& path, Found* found, std::vector<std::string>* notes,
               bool check_slice_data, LoadCost* cost)
      : path_(path), name_(path), found_(found), notes_(notes),
        check_slice_data_(check_slice_data), cost_(cost) {}

  // One pass over the file: each byte is scanned for the magic once (the
  // buffer is read again only past what it holds), and a candidate found
  // in it is checked from the buffer when its header lies there.
  void ReadAll() {
    if (!file_.Open(path_, platform::File::Mode::kRead) || !file_.Size(&size_)) {
      notes_->push_back(name_ + ": cannot be read; skipped");
      return;
    }
    budget_ = FailedHashBudget(size_);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kScanChunk, size_)));
    uint64_t buffer_at = 0;
    size_t held = 0;  // buffer holds [buffer_at, buffer_at + held)
    uint64_t position = 0;
    while (position + kHeaderLength <= size_ && !over_budget_) {
      if (position < buffer_at || position + sizeof kPacketMagic > buffer_at + held) {
        if (!file_.Seek(position)) break;
        held = file_.Read(buffer.data(), buffer.size());
        cost_->read += held;
        buffer_at = position;
        if (held < sizeof kPacketMagic) break;
      }
      size_t hit = held;
      for (size_t i = static_cast<size_t>(position - buffer_at); i + sizeof kPacketMagic <= held; ++i) {
        if (buffer[i] == 'P' && std::memcmp(&buffer[i], kPacketMagic, sizeof kPacketMagic) == 0) {
          hit = i;
          break;
        }
      }
      if (hit == held) {
        position = buffer_at + held - (sizeof kPacketMagic - 1);
        continue;
      }
      const uint64_t at = buffer_at + hit;
      const uint8_t* header = hit + kHeaderLength <= held ? &buffer[hit] : nullptr;
      uint64_t length = 0;
      if (ReadPacketAt(at, header, &length)) {
        position = at + length;
      } else {
        ++damaged_;
        position = at + 1;
      }
    }
    if (damaged_ > 0) {
      notes_->push_back(name_ + ": " + std::to_string(damaged_) +
                        (damaged_ == 1 ? " damaged or cut packet" : " damaged or cut packets") +
                        " skipped");
    }
    if (over_budget_) {
      notes_->push_back(name_ + ": too many damaged packets; the rest of the file skipped");
    }
  }

 private:
  // Bodies read here are counted as hashed (or as nothing, read for their
  // exponent alone); the scan counts its own reads.
  bool ReadAt(uint64_t position, void* to, size_t n) {
    return file_.Seek(position) && file_.Read(to, n) == n;
  }

  // Hashing a candidate's body; false when the bytes of failed candidates
  // would exceed the file's budget (the candidate then counts as failed).
  bool MayHash(uint64_t n) {
    if (n > budget_) {
      over_budget_ = true;
      return false;
    }
    return true;
  }
  void Hashed(uint64_t n, bool intact) {
    cost_->hashed += n;
    if (!intact) budget_ -= std::min(budget_, n);
  }

  // The packet whose header starts at `position` (its 64 bytes at `held`
  // when the scan buffer has them): checked by its length against the file
  // before anything else is read, then by its MD5.
  bool ReadPacketAt(uint64_t position, const uint8_t* held, uint64_t* length_out) {
    uint8_t header[kHeaderLength];
    if (position + kHeaderLength > size_) return false;
    if (held != nullptr) {
      std::memcpy(header, held, sizeof header);
    } else {
      cost_->read += sizeof header;
      if (!ReadAt(position, header, sizeof header)) return false;
    }
    const uint64_t length = GetU64(header + 8);
    if (length < kHeaderLength || length % 4 != 0 || length > size_ - position) return false;
    const Md5Value packet_md5 = GetHash(header + 16);
    const Md5Value set_id = GetHash(header + 32);
    const char* type = reinterpret_cast<const char*>(header + 48);
    const uint64_t body_length = length - kHeaderLength;

    Md5Digest digest;
    digest.Absorb(header + kHashedFrom, kHeaderLength - kHashedFrom);
    if (std::memcmp(type, kTypeRecoverySlice, 16) == 0) {
      if (body_length < 4) return false;
      uint8_t exponent_bytes[4] = {};
      if (!check_slice_data_) {
        if (!ReadAt(position + kHeaderLength, exponent_bytes, 4)) return false;
      } else {
        if (!MayHash(body_length)) return false;
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(body_length, 1u << 20)));
        bool read = true;
        for (uint64_t done = 0; done < body_length && read;) {
          size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), body_length - done));
          read = ReadAt(position + kHeaderLength + done, chunk.data(), n);
          if (!read) break;
          if (done == 0) std::memcpy(exponent_bytes, chunk.data(), 4);
          digest.Absorb(chunk.data(), n);
          done += n;
        }
        Md5Value computed{};
        if (read) digest.Finish(computed.data());
        const bool intact = read && computed == packet_md5;
        Hashed(body_length, intact);
        if (!intact) return false;
      }
      SliceCandidate candidate;
      candidate.set_id = set_id;
      candidate.location.exponent = GetU32(exponent_bytes);
      candidate.location.path = path_;
      candidate.location.offset = position + kHeaderLength + 4;
      candidate.data_length = body_length - 4;
      found_->slices.push_back(candidate);
      NoteSet(set_id);
      *length_out = length;
      return true;
    }
    if (body_length > kMaxSmallPacket || !MayHash(body_length)) return false;
    std::vector<uint8_t> body(static_cast<size_t>(body_length));
    if (body_length > 0 && !ReadAt(position + kHeaderLength, body.data(), body.size())) return false;
    digest.Absorb(body.data(), body.size());
    Md5Value computed;
    digest.Finish(computed.data());
    Hashed(body_length, computed == packet_md5);
    if (computed != packet_md5) return false;
    *length_out = length;
    NoteSet(set_id);
    if (found_->kept_bytes + body.size() > kMaxKeptBytes) {
      if (!told_too_many_) notes_->push_back(name_ + ": too many packets; the rest skipped");
      told_too_many_ = true;
      return true;
    }
    found_->kept_bytes += body.size();
    Take(set_id, type, body);
    return true;
  }

  // An intact packet of a known kind with values that make sense is kept;
  // an intact packet of unknown kind is passed over, as the format asks.
  void Take(const Md5Value& set_id, const char* type, const std::vector<uint8_t>& body) {
    const size_t n = body.size();
    if (std::memcmp(type, kTypeMain, 16) == 0) {
      if (n < 12) return Absurd("main packet");
      MainCandidate main;
      main.set_id = set_id;
      main.slice_size = GetU64(body.data());
      uint64_t count = GetU32(body.data() + 8);
      if (main.slice_size == 0 || main.slice_size % 4 != 0 || count > (n - 12) / 16 ||
          (n - 12) % 16 != 0) {
        return Absurd("main packet");
      }
      for (uint64_t i = 0; i < count; ++i) main.file_ids.push_back(GetHash(body.data() + 12 + 16 * i));
      found_->mains.push_back(main);
    } else if (std::memcmp(type, kTypeFileDescription, 16) == 0) {
      if (n < 56) return Absurd("file description");
      FileDescription file;
      file.id = GetHash(body.data());
      file.md5 = GetHash(body.data() + 16);
      file.md5_16k = GetHash(body.data() + 32);
      file.length = GetU64(body.data() + 48);
      file.name.assign(reinterpret_cast<const char*>(body.data() + 56), n - 56);
      while (!file.name.empty() && file.name.back() == '\0') file.name.pop_back();
      file.described = true;
      found_->descriptions.emplace_back(set_id, file);
    } else if (std::memcmp(type, kTypeSliceChecksums, 16) == 0) {
      if (n < 16 || (n - 16) % 20 != 0) return Absurd("slice checksum packet");
      std::vector<SliceChecksum> slices((n - 16) / 20);
      for (size_t i = 0; i < slices.size(); ++i) {
        const uint8_t* p = body.data() + 16 + 20 * i;
        slices[i].md5 = GetHash(p);
        slices[i].crc32 = GetU32(p + 16);
      }
      found_->checksums.push_back({set_id, {GetHash(body.data()), std::move(slices)}});
    } else if (std::memcmp(type, kTypeCreator, 16) == 0) {
      std::string creator(reinterpret_cast<const char*>(body.data()), n);
      while (!creator.empty() && creator.back() == '\0') creator.pop_back();
      found_->creators.emplace_back(set_id, creator);
    }
  }

  void Absurd(const char* what) {
    notes_->push_back(name_ + ": a " + what + " with impossible values skipped");
  }

  void NoteSet(const Md5Value& set_id) {
    if (!set_seen_) {
      found_->set_of_file.emplace_back(set_id, path_);
      set_seen_ = true;
    }
  }

  std::string path_;
  std::string name_;
  Found* found_;
  std::vector<std::string>* notes_;
  platform::File file_;
  uint64_t size_ = 0;
  uint64_t damaged_ = 0;
  bool set_seen_ = false;
  bool told_too_many_ = false;
  bool check_slice_data_;
  LoadCost* cost_;
  uint64_t budget_ = 0;  // bytes failed candidates may still cost to hash
  bool over_budget_ = false;
};

}  // namespace

uint64_t RecoverySet::SliceCount(uint64_t length) const {
  return slice_size == 0 ? 0 : length / slice_size + (length % slice_size != 0 ? 1 : 0);
}

uint64_t RecoverySet::SourceSliceCount() const {
  uint64_t total = 0;
  for (const Md5Value& id : file_ids) {
    auto it = files.find(id);
    if (it != files.end()) total += SliceCount(it->second.length);
  }
  return total;
}

LoadResult LoadRecoverySet(const std::vector<std::string>& paths, RecoverySet* set,
                           bool check_slice_data, LoadCost* cost) {
  *set = RecoverySet();
  LoadCost unused;
  if (cost == nullptr) cost = &unused;
  *cost = LoadCost();
  Found found;
  for (const std::string& path : paths) {
    PacketReader(path, &found, &set->notes, check_slice_data, cost).ReadAll();
  }
  if (found.mains.empty()) {
    set->notes.push_back("no intact main packet in the recovery files");
    return LoadResult::kNoMainPacket;
  }
  const MainCandidate& main = found.mains.front();
  set->set_id = main.set_id;
  set->slice_size = main.slice_size;
  set->file_ids = main.file_ids;
  for (const auto& [id, path] : found.set_of_file) {
    if (id != set->set_id) set->notes.push_back(path + ": packets of another recovery set skipped");
  }
  for (const auto& [id, creator] : found.creators) {
    if (id == set->set_id) {
      set->creator = creator;
      break;
    }
  }
  std::set<Md5Value> members(set->file_ids.begin(), set->file_ids.end());
  if (members.size() != set->file_ids.size()) {
    set->notes.push_back("the main packet names a file twice");
    return LoadResult::kUnusable;
  }
  for (const auto& [id, file] : found.descriptions) {
    if (id != set->set_id || members.count(file.id) == 0) continue;
    FileDescription& entry = set->files[file.id];
    if (entry.described) continue;
    std::vector<SliceChecksum> kept = std::move(entry.slices);
    bool had = entry.checksums;
    entry = file;
    entry.slices = std::move(kept);
    entry.checksums = had;
  }
  for (const auto& [id, checksums] : found.checksums) {
    if (id != set->set_id || members.count(checksums.first) == 0) continue;
    FileDescription& entry = set->files[checksums.first];
    if (entry.checksums) continue;
    entry.slices = checksums.second;
    entry.checksums = true;
  }
  uint64_t total_slices = 0;
  uint64_t largest = 0;
  std::set<std::string> names;
  for (const Md5Value& id : set->file_ids) {
    FileDescription& file = set->files[id];
    if (!file.described) {
      set->notes.push_back("a file of the recovery set has no intact description");
      return LoadResult::kIncomplete;
    }
    if (!IsPlainName(file.name)) {
      set->notes.push_back("the recovery files name '" + file.name +
                           "', which is not a plain file name in this folder; refused");
      return LoadResult::kUnusable;
    }
    // Two descriptions of one name would have repair write one file from
    // the other's recovery data. Names that differ in case only are one
    // file on Windows.
    if (!names.insert(FoldedName(file.name)).second) {
      set->notes.push_back("the recovery files describe '" + file.name +
                           "' twice, as two different files; refused");
      return LoadResult::kUnusable;
    }
    largest = std::max(largest, file.length);
    uint64_t count = set->SliceCount(file.length);
    if (count > kMaxInputSlices) {
      set->notes.push_back("'" + file.name + "' has too many slices for a recovery set");
      return LoadResult::kUnusable;
    }
    total_slices += count;
    if (file.checksums && file.slices.size() != count) {
      set->notes.push_back("the slice checksums of '" + file.name +
                           "' do not match its length; skipped");
      file.slices.clear();
      file.checksums = false;
    }
    if (!file.checksums) {
      // Still usable: the file is checked whole, and when damaged, all of
      // its slices count as missing.
      set->notes.push_back("'" + file.name + "' has no intact slice checksums");
    }
  }
  if (total_slices > kMaxInputSlices) {
    set->notes.push_back("the recovery set has more than 32768 slices");
    return LoadResult::kUnusable;
  }
  // A slice longer than every file is only padding; refused, so that no
  // step has to hold or compute one (a writer picks at most the largest
  // file's length, rounded up to the format's multiple of 4).
  if (set->slice_size > std::max<uint64_t>(4, RoundUpToFour(largest))) {
    set->notes.push_back("the recovery files' block size (" + std::to_string(set->slice_size) +
                         " bytes) is larger than any file they describe; refused");
    return LoadResult::kUnusable;
  }
  std::set<uint32_t> exponents;
  for (const SliceCandidate& candidate : found.slices) {
    if (candidate.set_id != set->set_id) continue;
    if (candidate.data_length != set->slice_size || candidate.location.exponent >= 65535) {
      set->notes.push_back(candidate.location.path + ": a recovery slice of the wrong size skipped");
      continue;
    }
    if (exponents.insert(candidate.location.exponent).second) set->recovery.push_back(candidate.location);
  }
  std::sort(set->recovery.begin(), set->recovery.end(),
            [](const RecoverySliceLocation& a, const RecoverySliceLocation& b) {
              return a.exponent < b.exponent;
            });
  return LoadResult::kLoaded;
}

}  // namespace kelvaros::recovery
