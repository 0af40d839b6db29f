// A piece set decoded to its checksum, the join's reading without its output.
#include "core/set_verify.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/naming.h"
#include "core/set_reader.h"
#include "core/trailer.h"
#include "platform/platform.h"
#include "transforms/crc32.h"

namespace kelvaros {
namespace {

constexpr size_t kBlock = 512 * 1024;

}  // namespace

DecodeCheck CheckSetByDecoding(const std::string& first_piece,
                               const std::function<std::string()>& password,
                               const RunningFlag& running,
                               const std::function<void(uint64_t, uint64_t)>& progress) {
  DecodeCheck check;
  auto fail = [&check](DecodeResult result, const std::string& piece) {
    check.result = result;
    check.piece = piece;
    return check;
  };
  if (platform::FileSize(first_piece) == 0) return fail(DecodeResult::kMissingPiece, first_piece);
  platform::File piece;
  if (!piece.Open(first_piece, platform::File::Mode::kRead)) {
    return fail(DecodeResult::kUnreadable, first_piece);
  }
  PieceTrailer trailer;
  uint64_t first_limit = SetReader::kToEnd;
  std::string base;  // a self-joining set's further pieces: base.001 ...
  if (!trailer.ReadFrom(piece)) {
    const uint64_t size = platform::FileSize(first_piece);
    // Length() depends on the counted texts, so it is used only once the record has been read. The
    // seek leaves the piece at its data, as ReadFrom does for a plain set.
    if (!trailer.ReadFromEnd(first_piece) || trailer.data_offset == 0 ||
        trailer.data_offset > size - trailer.Length() || !piece.Seek(trailer.data_offset)) {
      return fail(DecodeResult::kNoSet, first_piece);
    }
    base = ContainedOutputName(trailer.base_file_name);
    if (base.empty()) return fail(DecodeResult::kNoSet, first_piece);
    // Keeps the reader out of the trailer: a file of 10000 bytes with a 644-byte record and data
    // at 4000 leaves 5356.
    first_limit = size - trailer.Length() - trailer.data_offset;
  }
  auto piece_name = [&](int index) {
    if (index == 0) return first_piece;
    if (base.empty()) return PieceNameFromFirst(first_piece, index);
    std::string folder = ParentFolder(first_piece);
    std::string name = base + "." + IndexText(index);
    return folder.empty() ? name : JoinPath(folder, name);
  };
  std::string key;
  if (trailer.encrypted) {
    key = password();
    if (key.empty()) return fail(DecodeResult::kCancelled, std::string());
  }
  std::unique_ptr<SetReader> reader;
  try {
    // The reader keeps a reference to the trailer, which must therefore outlive it.
    reader = std::make_unique<SetReader>(trailer, key, kBlock);
  } catch (const std::bad_alloc&) {
    return fail(DecodeResult::kUnreadable, first_piece);
  }
  const uint64_t total = trailer.total_size;
  uint64_t written = 0;
  uint32_t crc = 0;
  int index = 0;
  std::string name = first_piece;
  reader->BeginPiece(&piece, first_limit);
  // In a one-piece set the first piece is also the last, so the padding count stands here;
  // unskipped, it would be taken for data.
  if (trailer.piece_count == 1 && !reader->SkipPaddingCount()) {
    return fail(DecodeResult::kDamagedRecord, name);
  }
  while (written < total) {
    for (;;) {
      if (!running.load()) return fail(DecodeResult::kStopped, std::string());
      size_t n = 0;
      uint64_t stored = 0;
      SetReader::Block block = reader->Next(written, &n, &stored);
      if (block == SetReader::Block::kDamaged) return fail(DecodeResult::kDamagedRecord, name);
      if (block == SetReader::Block::kPieceEnd) break;
      // Catches kReadError too, which has no test of its own, before the buffer reaches the
      // checksum.
      if (piece.LastError() != 0) return fail(DecodeResult::kUnreadable, name);
      // Bytes past the recorded total stay out of the checksum: with 1000000 in total, a second
      // full block of 524288 counts for 475712.
      size_t take = static_cast<size_t>(std::min<uint64_t>(n, total - written));
      crc = Crc32Update(crc, reader->data(), take);
      written += take;
      if (progress) progress(written, total);
      if (written == total) break;
    }
    piece.Close();
    // The break above leaves only the inner loop; without this second test a finished set would go
    // looking for a further piece.
    if (written == total) break;
    name = piece_name(++index);
    if (platform::FileSize(name) == 0) return fail(DecodeResult::kMissingPiece, name);
    if (!piece.Open(name, platform::File::Mode::kRead)) return fail(DecodeResult::kUnreadable, name);
    reader->BeginPiece(&piece, SetReader::kToEnd);
    if (index == trailer.piece_count - 1 && !reader->SkipPaddingCount()) {
      return fail(DecodeResult::kDamagedRecord, name);
    }
  }
  if (!trailer.checksum) return fail(DecodeResult::kUnchecked, std::string());
  return fail(crc == trailer.crc32 ? DecodeResult::kIntact : DecodeResult::kChecksumFailed,
              std::string());
}

}  // namespace kelvaros
