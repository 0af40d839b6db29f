// Byte layout of the piece-set trailer, written and read field by field in
// one fixed order. All numbers are little-endian.
#include "core/set/trailer.h"

#include <cstring>

#include "transforms/bytes.h"

namespace kelvaros {
namespace {

// A fixed text field: the text (cut so that a terminator always fits), then
// zero bytes up to the field's size.
void PutFixedText(std::string* out, const std::string& text, size_t field) {
  // With a field of 8 bytes, "abc" gives 3 text bytes and 5 zeros, and a text of 10 bytes is cut
  // to 7 and one zero. The field must be at least 1, or the subtraction wraps.
  size_t n = std::min(text.size(), field - 1);
  out->append(text, 0, n);
  out->append(field - n, '\0');
}

// The length goes first as 32 bits and no terminator follows, so an empty text still takes four
// bytes.
void PutCounted(std::string* out, const std::string& text) {
  AppendU32(out, static_cast<uint32_t>(text.size()));
  out->append(text);
}

// Takes the text up to the first zero byte, or the whole field when it has none, so a damaged
// record cannot make the reading run past the field.
std::string GetFixedText(const uint8_t* p, size_t field) {
  const void* zero = std::memchr(p, 0, field);
  size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : field;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Reads the fields of a record from a file position up to `limit`, the
// first byte that no counted text may reach.
class FieldReader {
 public:
  FieldReader(platform::File& file, uint64_t limit) : file_(file), limit_(limit) {}

  // A short read counts as a failure; out may then be partly filled.
  bool Bytes(uint8_t* out, size_t n) { return file_.Read(out, n) == n; }

  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = GetU32(b);
    return true;
  }

  // A counted text whose bytes must end before the limit: nothing is
  // allocated for a length that the file cannot hold.
  bool Counted(std::string* text) {
    uint32_t length = 0;
    if (!U32(&length)) return false;
    uint64_t position = file_.Position();
    // The position is compared first so that the subtraction cannot wrap. With a limit of 1000 and
    // a position of 990, a length of 10 passes and 11 is refused.
    if (position > limit_ || length > limit_ - position) return false;
    text->resize(length);
    return length == 0 || Bytes(reinterpret_cast<uint8_t*>(&(*text)[0]), length);
  }

 private:
  platform::File& file_;
  uint64_t limit_;
};

}  // namespace

// The record's size in bytes: the fixed part, which includes the length prefixes and the closing
// length field, plus the five counted texts. It must equal what Serialize produces, because
// ReadRecord refuses a record whose stored length differs.
uint32_t PieceTrailer::Length() const {
  return kTrailerFixedLength +
         static_cast<uint32_t>(agreement_text.size() + agreement_title.size() +
                               comment_text.size() + comment_title.size() + autorun_command.size());
}

// The order of these calls is the file format, and ReadRecord takes the fields in the same order.
// The total length stands last so that ReadFromEnd can find the start of the record from the end
// of a file.
std::string PieceTrailer::Serialize() const {
  std::string out;
  out.reserve(Length());
  AppendU8(&out, lead1);
  AppendU8(&out, lead2);
  PutFixedText(&out, base_file_name, kNameField);
  AppendU32(&out, static_cast<uint32_t>(piece_count));
  AppendU64(&out, data_offset);
  AppendU64(&out, total_size);
  AppendU8(&out, encrypted);
  PutFixedText(&out, kSignature, kSignatureField);
  PutFixedText(&out, output_file_name, kNameField);
  AppendU32(&out, crc32);
  AppendU8(&out, checksum);
  AppendU8(&out, cipher);
  AppendU8(&out, reserved);
  AppendU8(&out, overwrite);
  AppendU8(&out, compressed);
  AppendU32(&out, agreement_flag);
  PutCounted(&out, agreement_text);
  PutCounted(&out, agreement_title);
  AppendU32(&out, comment_flag);
  PutCounted(&out, comment_text);
  PutCounted(&out, comment_title);
  AppendU32(&out, silent_flag);
  AppendU32(&out, autorun_flag);
  PutCounted(&out, autorun_command);
  AppendU32(&out, Length());
  return out;
}

bool PieceTrailer::WriteTo(platform::File& file) const {
  std::string bytes = Serialize();
  return file.Write(bytes.data(), bytes.size());
}

bool PieceTrailer::AppendTo(const std::string& path) const {
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kAppend)) return false;
  bool written = WriteTo(file);
  // Close comes first in the condition so that it runs even after a failed write, and a failure on
  // closing also makes the result false.
  return file.Close() && written;
}

// Overwrites only the five bytes of the CRC-32 and the checksum flag in a record that starts at
// record_at. The other fields of this object are not written, so they need not match the file.
bool PieceTrailer::WriteChecksumInto(const std::string& path, uint64_t record_at,
                                     bool flush) const {
  std::string field;
  AppendU32(&field, crc32);
  AppendU8(&field, checksum);
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kUpdate)) return false;
  // Each step runs only if the one before it succeeded, so a failed seek cannot lead to a write at
  // the wrong place.
  bool written = file.Seek(record_at + kTrailerChecksumAt) && file.Write(field.data(), field.size()) &&
                 (!flush || file.Flush());
  return file.Close() && written;
}

// Writes the whole record over the bytes at record_at without moving what follows. The new record
// therefore has to be as long as the old one: longer texts would run over the bytes behind it.
bool PieceTrailer::WriteRecordInto(const std::string& path, uint64_t record_at,
                                   bool flush) const {
  const std::string record = Serialize();
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kUpdate)) return false;
  bool written = file.Seek(record_at) && file.Write(record.data(), record.size()) &&
                 (!flush || file.Flush());
  return file.Close() && written;
}

void PieceTrailer::Invalidate() {
  *this = PieceTrailer();
  // ReadRecord accepts only counts above 0, so -1 cannot be mistaken for the count of a record
  // that was read.
  piece_count = -1;
}

namespace {

// Fields 1 to 8 and 9 to 16 as laid out in the file.
constexpr size_t kHeadLength = kTrailerSignatureEnd;          // 334
// The 274 bytes are the output name of 261, the CRC-32 of 4, five single-byte fields and the
// agreement flag of 4.
constexpr size_t kMiddleLength = 608 - kTrailerSignatureEnd;  // 274

bool ReadRecord(platform::File& file, uint64_t limit, PieceTrailer* t) {
  FieldReader in(file, limit);
  // Cleared before the first read because ReadFromEnd keeps this flag after a failure: a reading
  // that stops before the flag must leave 0, not a value from earlier use.
  t->silent_flag = 0;
  uint8_t head[kHeadLength];
  if (!in.Bytes(head, sizeof head)) return false;
  // The signature and its terminator, 26 bytes.
  if (std::memcmp(head + 284, kSignature, sizeof kSignature) != 0) return false;
  // The object's fields are filled only once the signature has matched. The offsets follow from
  // the field sizes: the name fills 2 to 262, the count starts at 263, the two 64-bit numbers at
  // 267 and 275, and the encrypted byte at 283 stands just before the signature.
  t->lead1 = head[0];
  t->lead2 = head[1];
  t->base_file_name = GetFixedText(head + 2, kNameField);
  t->piece_count = static_cast<int32_t>(GetU32(head + 263));
  t->data_offset = GetU64(head + 267);
  t->total_size = GetU64(head + 275);
  t->encrypted = head[283];

  uint8_t middle[kMiddleLength];
  if (!in.Bytes(middle, sizeof middle)) return false;
  t->output_file_name = GetFixedText(middle, kNameField);
  const uint8_t* p = middle + kNameField;
  t->crc32 = GetU32(p);
  t->checksum = p[4];
  t->cipher = p[5];
  t->reserved = p[6];
  t->overwrite = p[7];
  t->compressed = p[8];
  t->agreement_flag = GetU32(p + 9);

  uint32_t length = 0;
  // The counted texts have no fixed offsets, so each read starts where the last one ended and the
  // order cannot change. The silent flag goes straight into the trailer and is thus kept even if a
  // later field fails.
  if (!in.Counted(&t->agreement_text) || !in.Counted(&t->agreement_title) ||
      !in.U32(&t->comment_flag) || !in.Counted(&t->comment_text) ||
      !in.Counted(&t->comment_title) || !in.U32(&t->silent_flag) || !in.U32(&t->autorun_flag) ||
      !in.Counted(&t->autorun_command) || !in.U32(&length)) {
    return false;
  }
  // A length field that disagrees with the texts means a damaged record.
  return length == t->Length() && t->piece_count > 0;
}

}  // namespace

bool PieceTrailer::ReadFrom(platform::File& file) {
  uint64_t size = 0;
  // Reading starts at the file's current position, so the caller must have placed it at the
  // record. The file's size is the limit for the counted texts.
  if (!file.IsOpen() || !file.Size(&size) || !ReadRecord(file, size, this)) {
    Invalidate();
    return false;
  }
  return true;
}

bool PieceTrailer::ReadFromEnd(const std::string& path) {
  uint64_t size = platform::FileSize(path);
  platform::File file;
  uint8_t tail[4];
  // The size test comes before the seek, since size - 4 would wrap for a file of fewer than four
  // bytes.
  if (size < kTrailerFixedLength || !file.Open(path, platform::File::Mode::kRead) ||
      !file.Seek(size - 4) || file.Read(tail, 4) != 4) {
    Invalidate();
    return false;
  }
  uint32_t length = GetU32(tail);
  // In a file of 5000 bytes with a stored length of 700, the record starts at 4300, its texts must
  // end by 4996, where the length field begins, and the reading must stop at exactly 5000. The
  // test against size keeps size - length from wrapping.
  if (length < kTrailerFixedLength || length > size || !file.Seek(size - length) ||
      !ReadRecord(file, size - 4, this) || file.Position() != size) {
    // A silent set stays silent even when its record is damaged: the flag
    // survives once the reading got as far as it.
    uint32_t silent = silent_flag;
    Invalidate();
    silent_flag = silent;
    return false;
  }
  return true;
}

void CopySfxOptions(const SfxOptions& options, PieceTrailer* trailer) {
  trailer->agreement_flag = options.agreement_flag;
  trailer->agreement_title = options.agreement_title;
  trailer->agreement_text = options.agreement_text;
  trailer->comment_flag = options.comment_flag;
  trailer->comment_title = options.comment_title;
  trailer->comment_text = options.comment_text;
  trailer->silent_flag = options.silent_flag;
  trailer->overwrite = options.overwrite_flag;
  trailer->autorun_flag = options.autorun_flag;
  trailer->autorun_command = options.autorun_command;
  // An empty extraction path leaves the output name already in the trailer; any other replaces it,
  // cut to kMaxSfxPath bytes.
  if (!options.extraction_path.empty()) {
    trailer->output_file_name = options.extraction_path.substr(0, kMaxSfxPath);
  }
}

bool RecordSfxTexts(const SfxOptions& options, SfxOptions* recorded, RecordedText* unfit) {
  // The conversions write into this copy, so *recorded stays untouched unless all six texts fit.
  // It also lets options and *recorded be the same object.
  SfxOptions out = options;
  const struct {
    const std::string& text;
    std::string* into;
    RecordedText which;
  } texts[] = {
      {options.extraction_path, &out.extraction_path, RecordedText::kOutputName},
      {options.agreement_title, &out.agreement_title, RecordedText::kAgreementTitle},
      {options.agreement_text, &out.agreement_text, RecordedText::kAgreement},
      {options.comment_title, &out.comment_title, RecordedText::kCommentTitle},
      {options.comment_text, &out.comment_text, RecordedText::kComment},
      {options.autorun_command, &out.autorun_command, RecordedText::kCommand},
  };
  for (const auto& text : texts) {
    // Stops at the first text that does not convert, so *unfit names the earliest one in the
    // table's order even if others would fail too.
    if (!platform::NativeToRecorded(text.text, text.into)) {
      *unfit = text.which;
      return false;
    }
  }
  *recorded = std::move(out);
  return true;
}

}  // namespace kelvaros
