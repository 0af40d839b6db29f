// The trailer's byte layout and every way a read can refuse a record.
#include "core/set/trailer.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kelvaros {
namespace {

using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// Leaves the texts unset, so Serialize gives just the 644-byte fixed part. The layout tests rely
// on that size, and FullTrailer starts from this record.
PieceTrailer PlainTrailer() {
  PieceTrailer t;
  t.base_file_name = "film";
  t.piece_count = 3;
  t.total_size = 3000000;
  t.encrypted = 1;
  t.output_file_name = "film.avi";
  t.crc32 = 0xCBF43926;
  t.cipher = 1;
  return t;
}

// Pins absolute offsets, so a field that is added, widened or reordered in Serialize fails here
// even if the reader were changed to match.
TEST(Trailer, PlainRecordIsLaidOutAtFixedOffsets) {
  std::string b = PlainTrailer().Serialize();
  ASSERT_EQ(b.size(), 644u);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 1);
  // The explicit length 5 keeps the terminating zero in the comparison; a plain literal would stop
  // before it.
  EXPECT_EQ(b.substr(2, 5), std::string("film\0", 5));
  EXPECT_EQ(GetU32(b, 263), 3u);
  // This reads the low half of the total size: the field fills 275 to 282, and the next one starts
  // at 283.
  EXPECT_EQ(GetU32(b, 275), 3000000u);
  EXPECT_EQ(b[283], 1);
  EXPECT_EQ(b.substr(284, 26), std::string("KVR-Kelvaros-Ombrel-Works\0", 26));
  EXPECT_EQ(b.substr(310, 24), std::string(24, '\0'));
  EXPECT_EQ(b.substr(334, 9), std::string("film.avi\0", 9));
  EXPECT_EQ(GetU32(b, 595), 0xCBF43926u);
  EXPECT_EQ(b[599], 1);  // checksum flag
  EXPECT_EQ(b[600], 1);  // cipher
  EXPECT_EQ(b[601], 1);  // reserved
  EXPECT_EQ(GetU32(b, 640), 644u);
}

// The three bytes of "abc" and the one of "T" grow the record from 644 to 648 and move the closing
// length field from 640 to 644.
TEST(Trailer, CountedTextsAreUnterminatedAndCountInTheLength) {
  PieceTrailer t = PlainTrailer();
  t.agreement_flag = 1;
  t.agreement_text = "abc";
  t.agreement_title = "T";
  std::string b = t.Serialize();
  ASSERT_EQ(b.size(), 648u);
  EXPECT_EQ(GetU32(b, 608), 3u);
  EXPECT_EQ(b.substr(612, 3), "abc");
  EXPECT_EQ(GetU32(b, 615), 1u);  // the title's length follows at once
  EXPECT_EQ(GetU32(b, 644), 648u);
}

// Fills in all five counted texts, for 706 bytes in all: 644 fixed plus 18, 7, 20, 7 and 10.
// Offset and total size both exceed 32 bits, so a value cut to four bytes would show up in the
// round trip.
PieceTrailer FullTrailer() {
  PieceTrailer t = PlainTrailer();
  t.data_offset = 123456789012ull;
  t.total_size = 0x1'2345'6789ull;
  t.overwrite = 1;
  t.compressed = 1;
  t.checksum = 0;
  t.agreement_flag = 1;
  t.agreement_text = "line one\r\nline two";
  t.agreement_title = "Licence";
  t.comment_flag = 1;
  // Given with its length because the text holds a zero byte, which must survive: counted texts
  // are not C strings.
  t.comment_text = std::string("bytes \xB0\xA1 and a \0 zero", 20);
  t.comment_title = "Read me";
  t.silent_flag = 1;
  t.autorun_flag = 1;
  t.autorun_command = "notepad %1";
  return t;
}

// Comparing the serialized bytes covers what Serialize writes; the separate checks then name the
// field that differs.
void ExpectSameFields(const PieceTrailer& a, const PieceTrailer& b) {
  EXPECT_EQ(a.Serialize(), b.Serialize());
  EXPECT_EQ(a.base_file_name, b.base_file_name);
  EXPECT_EQ(a.piece_count, b.piece_count);
  EXPECT_EQ(a.data_offset, b.data_offset);
  EXPECT_EQ(a.total_size, b.total_size);
  EXPECT_EQ(a.comment_text, b.comment_text);
  EXPECT_EQ(a.autorun_command, b.autorun_command);
}

TEST(Trailer, WrittenRecordReadsBackFromStartAndFromEnd) {
  ScratchFolder dir;
  PieceTrailer written = FullTrailer();
  std::string path = dir / "set.000";
  {
    platform::File f;
    ASSERT_TRUE(f.Open(path, platform::File::Mode::kWrite));
    ASSERT_TRUE(written.WriteTo(f));
    EXPECT_EQ(f.Position(), written.Length());
    // Bytes behind the record show that ReadFrom finds its end from the record itself, not from
    // the end of the file.
    ASSERT_TRUE(f.Write("data", 4));
  }
  platform::File f;
  ASSERT_TRUE(f.Open(path, platform::File::Mode::kRead));
  PieceTrailer read;
  ASSERT_TRUE(read.ReadFrom(f));
  EXPECT_EQ(f.Position(), written.Length());  // left behind the record
  ExpectSameFields(written, read);

  std::string exe = dir / "set.exe";
  WriteAll(exe, "MZ joiner program bytes");
  ASSERT_TRUE(written.AppendTo(exe));
  // The closing field counts the record alone, not the program bytes before it; ReadFromEnd
  // depends on it to find where the record starts.
  EXPECT_EQ(GetU32(ReadAll(exe), ReadAll(exe).size() - 4), written.Length());
  PieceTrailer from_end;
  ASSERT_TRUE(from_end.ReadFromEnd(exe));
  ExpectSameFields(written, from_end);
}

// A read of these bytes must fail with piece count -1.
struct BadRecord {
  const char* name;
  // Edits a serialized record in place, before it is written to disk.
  std::function<void(std::string*)> damage;
};

TEST(Trailer, ReadRefusesDamagedRecords) {
  // Offsets follow the fixed layout: 290 lies inside the signature at 284, 309 is its terminating
  // zero, and 608 holds the agreement text's length. Cutting at 620 leaves 8 of that text's 18
  // bytes. The last case turns the length 706 (0x2C2) into 513 (0x201).
  const std::vector<BadRecord> cases = {
      {"wrong signature", [](std::string* b) { (*b)[290] = 'x'; }},
      {"signature not terminated", [](std::string* b) { (*b)[309] = 'Z'; }},
      {"piece count 0", [](std::string* b) { b->replace(263, 4, std::string(4, '\0')); }},
      {"piece count negative", [](std::string* b) { b->replace(263, 4, std::string(4, '\xFF')); }},
      {"ends inside the fixed part", [](std::string* b) { b->resize(500); }},
      {"ends inside a text", [](std::string* b) { b->resize(620); }},
      {"text length past the end of the file",
       [](std::string* b) { b->replace(608, 4, std::string("\xF0\xFF\xFF\x7F", 4)); }},
      {"length field disagrees", [](std::string* b) { (*b)[b->size() - 4] = 1; }},
  };
  ScratchFolder dir;
  for (const BadRecord& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = FullTrailer().Serialize();
    c.damage(&bytes);
    WriteAll(dir / "bad", bytes);
    platform::File f;
    ASSERT_TRUE(f.Open(dir / "bad", platform::File::Mode::kRead));
    PieceTrailer t;
    EXPECT_FALSE(t.ReadFrom(f));
    EXPECT_EQ(t.piece_count, -1);
    // Matters most when the length field disagrees: the texts come before that field, yet a
    // refused read must not leave them in the object.
    EXPECT_TRUE(t.agreement_text.empty());
  }
}

TEST(Trailer, WrongSignatureStopsAfterTheSignatureField) {
  ScratchFolder dir;
  // Far longer than a record, so the refusal comes from the signature and not from a short file.
  WriteAll(dir / "second.001", std::string(5000, 'x'));
  platform::File f;
  ASSERT_TRUE(f.Open(dir / "second.001", platform::File::Mode::kRead));
  PieceTrailer t;
  EXPECT_FALSE(t.ReadFrom(f));
  // 334 is where the output name starts, behind the 26 signature bytes at 284 and the 24 zero
  // bytes at 310.
  EXPECT_EQ(f.Position(), 334u);
}

// One is the lowest count accepted; zero is refused in ReadRefusesDamagedRecords.
TEST(Trailer, PieceCountOneIsValid) {
  PieceTrailer t = PlainTrailer();
  t.piece_count = 1;
  ScratchFolder dir;
  WriteAll(dir / "one", t.Serialize());
  platform::File f;
  ASSERT_TRUE(f.Open(dir / "one", platform::File::Mode::kRead));
  PieceTrailer read;
  EXPECT_TRUE(read.ReadFrom(f));
  EXPECT_EQ(read.piece_count, 1);
}

TEST(Trailer, ReadFromEndRefusesBadLengths) {
  ScratchFolder dir;
  std::string record = FullTrailer().Serialize();
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Puts a 4-byte stub before the 706-byte record and overwrites the closing length, low byte
  // first. The file is 710 bytes long.
  auto with_length = [&](uint32_t length) {
    std::string b = "stub" + record;
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<char>(length >> (8 * i));
    return b;
  };
  // 643 is one below the smallest record. Size plus 2 gives 708, which fits the file but starts
  // the record two bytes early, inside the stub. In the last case the final four data bytes are
  // taken as a length far beyond the file.
  const std::vector<Case> cases = {
      {"length below the fixed part", with_length(643)},
      {"length beyond the file", with_length(0x7FFFFFF0)},
      {"length pointing into the stub", with_length(static_cast<uint32_t>(record.size() + 2))},
      {"file shorter than a record", std::string(100, '\0')},
      {"plain set's first piece", record + "data bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(dir / "exe", c.bytes);
    PieceTrailer t;
    EXPECT_FALSE(t.ReadFromEnd(dir / "exe"));
    EXPECT_EQ(t.piece_count, -1);
  }
  PieceTrailer missing;
  EXPECT_FALSE(missing.ReadFromEnd(dir / "no such file"));
}

TEST(Trailer, ReadFromEndKeepsTextsBeforeTheLengthField) {
  // A counted text may not swallow the final length field.
  PieceTrailer t = PlainTrailer();
  // The closing length still says 644 and the four claimed bytes do exist in the file, so only a
  // bound on the text itself can refuse this record.
  std::string b = t.Serialize();
  // Autorun command length (at 636) claims 4 bytes: the length field itself.
  b.replace(636, 4, std::string("\x04\0\0\0", 4));
  ScratchFolder dir;
  WriteAll(dir / "exe", b);
  PieceTrailer read;
  EXPECT_FALSE(read.ReadFromEnd(dir / "exe"));
}

TEST(Trailer, LongNamesAreCutToTheirFields) {
  PieceTrailer t = PlainTrailer();
  t.base_file_name = std::string(400, 'b');
  t.output_file_name = std::string(300, 'o');
  std::string b = t.Serialize();
  ASSERT_EQ(b.size(), 644u);
  // The name field runs from 2 to 262, so at most 260 characters fit before the zero. The
  // signature still standing at 284 shows that the long name did not spill over.
  EXPECT_EQ(b[2 + 260], '\0');
  EXPECT_EQ(b.substr(284, 25), "KVR-Kelvaros-Ombrel-Works");
}

// A silent set stays silent when its record names no pieces; a record whose
// signature does not match never reports a silent flag.
TEST(Trailer, ReadFromEndKeepsTheSilentFlagItRead) {
  ScratchFolder dir;
  PieceTrailer silent = FullTrailer();
  silent.silent_flag = 1;
  struct Case {
    const char* name;
    size_t at;
    std::string bytes;
    uint32_t silent;
  };
  // Each replacement keeps the record's size, so ReadFromEnd still locates it and fails on the
  // damaged field. The last column is the silent flag expected after the failure.
  const std::vector<Case> cases = {
      {"piece count 0", 263, std::string(4, '\0'), 1},
      {"piece count negative", 263, std::string(4, '\xFF'), 1},
      {"wrong signature", 290, "x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string record = silent.Serialize();
    record.replace(c.at, c.bytes.size(), c.bytes);
    WriteAll(dir / "exe", "stub" + record);
    PieceTrailer t;
    // With a wrong signature this old value has to be cleared to 0, not merely left alone.
    t.silent_flag = 1;  // left from an earlier read
    EXPECT_FALSE(t.ReadFromEnd(dir / "exe"));
    EXPECT_EQ(t.piece_count, -1);
    EXPECT_EQ(t.silent_flag, c.silent);
  }
}

}  // namespace
}  // namespace kelvaros
