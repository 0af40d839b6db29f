// Writes the first inputs of sealed_open_fuzz into the folder given: chunks
// sealed with its fixed key (empty, small, a few KB; final and not; with
// and without associated data) and the password check value; and, given a
// second folder, those of sealed_reader_fuzz: sealed streams of plain and
// compressed sets of a few sizes, laid out as a split writes them.
//
//   sealed_seeds DIR [READER_DIR]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/set/records.h"
#include "core/set/sealed_set.h"
#include "tests/fuzz/sealed_fuzz_key.h"
#include "transforms/bytes.h"
#include "transforms/lzo_glue.h"
#include "transforms/sealed_cipher.h"

namespace {

using namespace kelvaros;

// One input of sealed_reader_fuzz: flags, total, then the stream (header,
// chunks or records, zero padding) of `total` bytes of a pattern.
std::string ReaderSeed(bool compressed, uint64_t total, uint32_t chunk_size) {
  // The trailer is completed with its total before the seal uses it, since the associated data of
  // the chunks is derived from it below.
  PieceTrailer trailer = fuzz::SealedFuzzTrailer(compressed);
  trailer.total_size = total;
  SealHeader header;
  header.cost = SealCost{1, 8};
  // A compressed stream is cut into steps of kLzoChunk whatever chunk_size was passed, so its
  // header carries zero; a plain stream records the step it is cut with.
  header.chunk_size = compressed ? 0 : chunk_size;
  for (size_t i = 0; i < kSealSaltBytes; ++i) header.salt[i] = static_cast<uint8_t>(i);
  std::copy(fuzz::kSealedFuzzPrefix, fuzz::kSealedFuzzPrefix + kSealNoncePrefixBytes,
            header.prefix);
  SealKey key;
  fuzz::SealedFuzzKey(&key);
  // The check goes into the header before the header is serialized, because the chunks are then
  // bound to those very bytes. That is also why it comes from a separate object with empty
  // associated data.
  SealedChunks(key, header.prefix, std::string()).MakeCheck(header.check);
  uint8_t header_bytes[kSealHeaderSize];
  PutSealHeader(header, header_bytes);
  SealedChunks chunks(key, header.prefix, SealAssociatedData(trailer, header_bytes));

  std::string input(1, compressed ? '\1' : '\0');
  uint8_t size[8];
  PutU64(size, total);
  input.append(reinterpret_cast<const char*>(size), 8);
  input.append(reinterpret_cast<const char*>(header_bytes), kSealHeaderSize);
  std::vector<uint8_t> plain(total);
  // Positions 0 to 99 are 'a', 100 to 250 hold their own low byte, and 251 starts the next run of
  // 'a': long repeats for LZO mixed with bytes that vary.
  for (size_t i = 0; i < total; ++i) plain[i] = static_cast<uint8_t>(i % 251 < 100 ? 'a' : i);
  const uint64_t step = compressed ? kLzoChunk : chunk_size;
  const uint64_t count = SealedChunkCount(total, step);
  std::vector<uint8_t> work(LzoWorkMemorySize() + 16);
  for (uint64_t index = 0; index < count; ++index) {
    const size_t at = static_cast<size_t>(index * step);
    // The last chunk takes what is left: with total 300 and step 64, index 4 starts at 256 and
    // holds 44 bytes.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(step, total - at));
    // The buffer has the record header in front, LZO's worst case in the middle and the tag
    // behind, so header and sealed body lie together and are appended in one piece.
    std::vector<uint8_t> out(kRecordHeaderSize + LzoWorstCase(n) + kSealTagBytes);
    uint8_t* body = out.data() + kRecordHeaderSize;
    size_t c = n;
    if (compressed && n > 0) {
      c = LzoCompressWith(plain.data() + at, n, body, work.data());
    } else if (compressed) {
      c = 0;
    } else {
      std::copy(plain.begin() + at, plain.begin() + at + n, body);
    }
    // Sealed in place, with the final mark on the last index; the length grows by the tag
    // afterwards, so the record header below states the sealed length beside the plain one.
    chunks.Seal(index, index + 1 == count, body, c, body);
    c += kSealTagBytes;
    if (compressed) {
      PutRecordHeader(out.data(), c, n);
      input.append(reinterpret_cast<const char*>(out.data()), kRecordHeaderSize + c);
    } else {
      input.append(reinterpret_cast<const char*>(body), c);
    }
  }
  input.append(PaddingCount(total), '\0');
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: sealed_seeds DIR [READER_DIR]\n");
    return 2;
  }
  if (argc == 3 && !LzoInit()) return 1;
  // Odd numbers are compressed and i / 2 picks the total: seed5 is a compressed set of 300 bytes.
  for (int i = 0; argc == 3 && i < 8; ++i) {
    const bool compressed = i % 2 == 1;
    const uint64_t totals[] = {0, 1, 300, 5000};
    std::ofstream(std::string(argv[2]) + "/seed" + std::to_string(i), std::ios::binary)
        << ReaderSeed(compressed, totals[i / 2], 64);
  }
  SealKey key;
  fuzz::SealedFuzzKey(&key);
  int written = 0;
  auto write = [&](uint8_t index, bool final, const std::string& associated,
                   const std::vector<uint8_t>& chunk) {
    std::string input;
    // Packs the head byte as sealed_open_fuzz unpacks it: index 17, final, gives 17 * 2 + 1 = 35.
    // The index must stay below 128 and the associated data below 256 bytes, or the fields no
    // longer hold them.
    input += static_cast<char>(index << 1 | (final ? 1 : 0));
    input += static_cast<char>(associated.size());
    input += associated;
    input.append(chunk.begin(), chunk.end());
    std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(written++), std::ios::binary)
        << input;
  };
  for (const std::string associated : {std::string(), std::string("trailer bytes \x01\x02", 16)}) {
    SealedChunks chunks(key, fuzz::kSealedFuzzPrefix, associated);
    for (size_t n : {0, 1, 15, 16, 17, 100, 4000}) {
      std::vector<uint8_t> plain(n);
      for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7);
      for (bool final : {false, true}) {
        std::vector<uint8_t> sealed(n + kSealTagBytes);
        // The remainder keeps the index within its seven bits; sizes 0, 100 and 4000 all become
        // index 0.
        chunks.Seal(n % 100, final, plain.data(), n, sealed.data());
        write(static_cast<uint8_t>(n % 100), final, associated, sealed);
      }
    }
    std::vector<uint8_t> check(kSealCheckBytes);
    chunks.MakeCheck(check.data());
    // The check value stands where a chunk would, so the target finds exactly kSealCheckBytes left
    // after the associated data and runs its check comparison.
    write(0, false, associated, check);
  }
  return written > 0 ? 0 : 1;
}
