// Fuzz target: a sealed set's data stream through the set reader. The
// input is a flags byte (bit 0: compressed), the total size (8 bytes,
// little-endian) and the piece's data, which begin with the seal header;
// the trailer is made from the flags and the total, and the chunks are
// opened with the fuzz key (no key derivation: sealed_reader_seeds seal
// with the same key), each block read and decoded as a join does. No block
// may leave its buffer, and no chunk that does not open may give bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/join/set_reader.h"
#include "core/set/sealed_set.h"
#include "core/set/trailer.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "tests/fuzz/sealed_fuzz_key.h"

using namespace kelvaros;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 9;
  if (size < kHead + kSealHeaderSize) return 0;
  static const std::string path = fuzz::Scratch() + "/sealed_piece.bin";
  PieceTrailer trailer = fuzz::SealedFuzzTrailer(data[0] & 1);
  uint64_t total = 0;
  std::memcpy(&total, data + 1, 8);
  trailer.total_size = total;
  const uint8_t* header_bytes = data + kHead;
  auto seal = std::make_unique<SetSeal>();
  if (ReadSealHeader(header_bytes, trailer.compressed != 0, &seal->header) !=
      SealHeaderRead::kRead) {
    return 0;
  }
  // A chunk size the reader accepts, but not one that makes every run slow.
  if (seal->header.chunk_size > (1u << 20)) return 0;
  std::memcpy(seal->header_bytes, header_bytes, kSealHeaderSize);
  SealKey key;
  fuzz::SealedFuzzKey(&key);
  seal->chunks = std::make_unique<SealedChunks>(key, seal->header.prefix,
                                                SealAssociatedData(trailer, header_bytes));
  fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data) + kHead, size - kHead));

  std::unique_ptr<SetReader> reader;
  SetBlock block;
  try {
    reader = std::make_unique<SetReader>(trailer, std::string(), 4096, std::move(seal));
    reader->MakeBlock(&block);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  platform::File piece;
  if (!piece.Open(path, platform::File::Mode::kRead)) return 0;
  reader->BeginPiece(&piece, SetReader::kToEnd);
  uint64_t written = 0;
  for (int i = 0; i < 100000 && !reader->AllRead(written); ++i) {
    SetReader::Block b = reader->Read(written, &block);
    if (b != SetReader::Block::kData) break;
    if (reader->consumed() > size) std::abort();
    reader->Decode(&block);
    if (block.damaged) break;
    size_t room = block.data.empty() ? block.stored.size() : block.data.size();
    if (block.n > room) std::abort();
    volatile uint8_t sink = 0;
    for (size_t j = 0; j < block.n; ++j) sink ^= block.decoded()[j];
    (void)sink;
    written += block.n;
    if (written > total) std::abort();  // a sealed stream never runs past its total
  }
  return 0;
}
