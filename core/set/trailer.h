// The piece-set trailer: the self-describing record at the start of a plain
// set's first piece or at the end of a self-joining executable. One transfer
// routine moves the fields in a fixed order in both directions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "selfjoin/sfx_options.h"

namespace kelvaros {

inline constexpr char kSignature[] = "KVR-Kelvaros-Ombrel-Works";
inline constexpr size_t kSignatureField = 50;  // bytes, zero-filled
inline constexpr size_t kNameField = 261;      // bytes, zero-terminated
// The longest self-joining path option (the extraction path the output name
// field records, and the icon path beside it).
inline constexpr size_t kMaxSfxPath = kNameField - 1;
inline constexpr uint32_t kTrailerFixedLength = 644;
// Offset of the byte after the signature field: a read that fails the
// signature test has consumed exactly this many bytes.
inline constexpr size_t kTrailerSignatureEnd = 334;
// Offset of the CRC-32, which the checksum flag follows: the five bytes a
// split that checksums as it goes sets at its end, together.
inline constexpr size_t kTrailerChecksumAt = kTrailerSignatureEnd + kNameField;

struct PieceTrailer {
  uint8_t lead1 = 3;
  uint8_t lead2 = 1;
  std::string base_file_name;  // at most kNameField - 1 bytes
  int32_t piece_count = 0;
  uint64_t data_offset = 0;
  uint64_t total_size = 0;
  uint8_t encrypted = 0;
  std::string output_file_name;  // at most kNameField - 1 bytes
  uint32_t crc32 = 0;
  uint8_t checksum = 1;
  uint8_t cipher = 0;  // 0 Blowfish, 1 simple cipher
  uint8_t reserved = 1;
  uint8_t overwrite = 0;
  uint8_t compressed = 0;
  uint32_t agreement_flag = 0;
  std::string agreement_text;
  std::string agreement_title;
  uint32_t comment_flag = 0;
  std::string comment_text;
  std::string comment_title;
  uint32_t silent_flag = 0;
  uint32_t autorun_flag = 0;
  std::string autorun_command;

  // 644 + the five counted texts.
  uint32_t Length() const;

  // The record's bytes, exactly as written to a file. Fixed text fields
  // longer than 260 bytes are cut so that no field is overrun.
  std::string Serialize() const;

  // Writes at the file's position and leaves it behind the record.
  bool WriteTo(platform::File& file) const;
  // Opens path for appending, writes the record at its end, closes it.
  bool AppendTo(const std::string& path) const;
  // Writes the CRC-32 and the checksum flag into the record that starts at
  // `record_at` in the file at path (the rest of the file unchanged); with
  // `flush`, on the disk before it returns.
  bool WriteChecksumInto(const std::string& path, uint64_t record_at, bool flush) const;
  // Writes the whole record over the one of the same length that starts
  // at `record_at` (a split from a stream completes its counts this way).
  bool WriteRecordInto(const std::string& path, uint64_t record_at, bool flush) const;
  // Reads from the file's position. On any failure (wrong signature, piece
  // count below 1, end of file, a counted text running past the end of the
  // file) the record is cleared, piece_count becomes -1 and the result is
  // false; no text longer than what the file holds is ever allocated.
  bool ReadFrom(platform::File& file);
  // Locates the record through its last four bytes and reads it; the
  // counted texts must end before the length field. On failure the record
  // is cleared as above, except that a silent flag already read (the
  // signature matched and the reading got that far) is kept.
  bool ReadFromEnd(const std::string& path);

 private:
  void Invalidate();
};

// Copies the self-joining options into the trailer; a non-empty extraction
// path replaces the output file name.
void CopySfxOptions(const SfxOptions& options, PieceTrailer* trailer);

// The texts of a record (the base and output names, the self-joining texts)
// are in the code page of the Windows programs; the names a system gives
// files are converted on the way in (platform::NativeToRecorded) and out
// (platform::RecordedToNative). Both are the identity on Windows.
enum class RecordedText {
  kBaseName, kOutputName, kAgreementTitle, kAgreement, kCommentTitle, kComment, kCommand,
};

// The self-joining options with their texts as the record holds them; false
// when one cannot be held, *unfit naming it.
bool RecordSfxTexts(const SfxOptions& options, SfxOptions* recorded, RecordedText* unfit);

}  // namespace kelvaros
