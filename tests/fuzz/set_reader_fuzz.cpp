// Fuzz target: one piece's data through the set reader, under a trailer
// whose flags (cipher, compression, checksum) and total come from the
// input's first bytes; each block read and decoded as a join's pipeline
// does, and every block it gives must fit its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/join/set_reader.h"
#include "core/set/trailer.h"
#include "fuzz_support.h"
#include "platform/platform.h"

using namespace kelvaros;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 10;
  if (size < kHead) return 0;
  static const std::string path = fuzz::Scratch() + "/piece.bin";
  PieceTrailer trailer;
  trailer.piece_count = 1 + data[0] % 4;
  trailer.encrypted = data[1] & 1;
  trailer.cipher = (data[1] >> 1) & 1;
  trailer.compressed = (data[1] >> 2) & 1;
  trailer.checksum = (data[1] >> 3) & 1;
  uint64_t total = 0;
  std::memcpy(&total, data + 2, 8);
  trailer.total_size = total;
  size_t block_size = 64 + (data[0] >> 2) * 97;
  fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data) + kHead, size - kHead));

  std::unique_ptr<SetReader> reader;
  try {
    reader = std::make_unique<SetReader>(trailer, "password", block_size);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  platform::File piece;
  if (!piece.Open(path, platform::File::Mode::kRead)) return 0;
  reader->BeginPiece(&piece, (data[1] & 0x10) ? (size - kHead) / 2 : SetReader::kToEnd);
  if ((data[1] & 0x20) && !reader->SkipPaddingCount()) return 0;
  SetBlock block;
  reader->MakeBlock(&block);
  uint64_t written = 0;
  for (int i = 0; i < 100000; ++i) {
    SetReader::Block b = reader->Read(written, &block);
    if (b != SetReader::Block::kData) break;
    if (reader->consumed() > size) std::abort();
    reader->Decode(&block);
    if (block.damaged) break;
    // Every byte a block stands for lies in its buffer: touched here, a
    // block past its buffer shows.
    size_t room = block.data.empty() ? block.stored.size() : block.data.size();
    if (block.n > room) std::abort();
    volatile uint8_t sink = 0;
    for (size_t j = 0; j < block.n; ++j) sink ^= block.decoded()[j];
    (void)sink;
    written += block.n;
  }
  return 0;
}
