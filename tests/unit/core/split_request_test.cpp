// The split request's checks, their order and their messages.
#include <gtest/gtest.h>

#include "core/split/space_check.h"
#include "core/split/split_job.h"
#include "core/run/texts.h"
#include "test_support.h"

namespace kelvaros {
namespace {

using test::FakeUi;
using test::ScratchFolder;
using test::WriteAll;

// Gives each test a request that passes as it stands, over a real 3,000,000-byte source in a
// scratch folder. A test changes one or two fields, calls Check and looks at the returned message,
// or at job_ when the request was accepted. The free tests further down call the piece arithmetic,
// the error box and the space question directly.
class SplitRequestTest : public ::testing::Test {
 protected:
  SplitRequestTest() {
    WriteAll(dir_ / "source.bin", std::string(3000000, 's'));
    request_.source_path = dir_ / "source.bin";
    request_.destination_folder = dir_.str();
    request_.base_name = "S_source";
  }
  // Checks request_ as it is at that moment and passes job_ to be filled in, so expectations on
  // job_ mean something only after a Check that returned ok.
  SplitCheck Check() { return CheckSplitRequest(request_, &job_); }

  ScratchFolder dir_;
  // Fields the constructor leaves alone keep their defaults, and the cases rely on them: pieces by
  // size, 1350 KB each (1,382,400 bytes), with a 500 KB buffer (512,000 bytes).
  SplitRequest request_;
  SplitJob job_;
};

TEST_F(SplitRequestTest, ValueThatReadsAsZeroEmptiesTheField) {
  for (const char* text : {"abc", "", "0", " x1"}) {
    request_.value_text = text;
    request_.mode = SplitMode::kBySize;
    SplitCheck c = Check();
    EXPECT_STREQ(c.message, texts::kBadSizeValue);
    EXPECT_TRUE(c.clear_value_field);
    request_.mode = SplitMode::kByCount;
    EXPECT_STREQ(Check().message, texts::kBadCountValue);
  }
}

// Where a case breaks several fields at once, the message expected is that of the check that runs
// first. The others pin a limit, often with the nearest accepted value beside it.
TEST_F(SplitRequestTest, ChecksRunInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(SplitRequest*)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty password before missing fields",
       [](SplitRequest* r) {
         // The password is still empty here, and its message wins although the three cleared
         // fields would be refused too.
         r->encrypt = true;
         r->source_path.clear();
         r->destination_folder.clear();
         r->base_name.clear();
       },
       texts::kBadPassword},
      {"password of 100 bytes",
       [](SplitRequest* r) {
         // 100 bytes is the first length refused; AcceptedJobCarriesTheWorkedOutPieces passes with
         // 99.
         r->encrypt = true;
         r->password = std::string(100, 'p');
       },
       texts::kPasswordTooLong},
      {"password ignored when not encrypting",
       [](SplitRequest* r) { r->password = std::string(300, 'p'); }, nullptr},
      {"missing base name", [](SplitRequest* r) { r->base_name.clear(); }, texts::kFieldsMissing},
      {"missing folder", [](SplitRequest* r) { r->destination_folder.clear(); },
       texts::kFieldsMissing},
      {"sfx piece of 4001 MB",
       [](SplitRequest* r) {
         r->self_joining = true;
         r->unit_kb = false;
         r->value_text = "4001";
       },
       texts::kSfxTooLargeBySize},
      {"sfx piece of 4000 MB",
       [](SplitRequest* r) {
         r->self_joining = true;
         r->unit_kb = false;
         r->value_text = "4000";
       },
       nullptr},
      {"4800 MB with sfx",
       [](SplitRequest* r) {
         // 4800 MB is more than 32 bits can hold: cut to 32 bits it would be 704 MB and slip under
         // the limit, so this case needs the size worked out in 64 bits.
         r->self_joining = true;
         r->unit_kb = false;
         r->value_text = "4800";
       },
       texts::kSfxTooLargeBySize},
      {"buffer before rate",
       [](SplitRequest* r) {
         r->options.buffer_kb = "399";
         r->options.rate = "1";
       },
       texts::kBufferTooSmall},
      {"rate 200", [](SplitRequest* r) { r->options.rate = "200"; }, texts::kBadTransferRate},
      {"buffer equal to the piece", [](SplitRequest* r) { r->options.buffer_kb = "1350"; },
       texts::kBufferLargerThanPiece},
      {"buffer just below the piece", [](SplitRequest* r) { r->options.buffer_kb = "1349"; },
       nullptr},
      {"count so large the pieces shrink below the buffer",
       [](SplitRequest* r) {
         // Ten pieces of a 3,000,000-byte source are about 300,000 bytes each, less than the
         // 512,000-byte buffer.
         r->mode = SplitMode::kByCount;
         r->value_text = "10";
       },
       texts::kBufferLargerThanPiece},
      {"negative count",
       [](SplitRequest* r) {
         // A negative count gets no message of its own; it is turned down by the comparison with
         // the buffer.
         r->mode = SplitMode::kByCount;
         r->value_text = "-3";
       },
       texts::kBufferLargerThanPiece},
      {"folder too long", [](SplitRequest* r) { r->destination_folder = std::string(260, 'f'); },
       texts::kPathTooLong},
      {"piece names too long",
       [](SplitRequest* r) { r->base_name = std::string(259 - r->destination_folder.size(), 'b'); },
       texts::kPathTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start from the accepted request, so the change is undone at the end of the
    // loop. Without that, a later case would meet an earlier case's error first.
    SplitRequest saved = request_;
    c.change(&request_);
    SplitCheck check = Check();
    // A null message marks a case that must be accepted.
    if (c.message) {
      EXPECT_FALSE(check.ok);
      EXPECT_STREQ(check.message, c.message);
      // Emptying the value field is kept for values that read as zero; these refusals leave the
      // user's entry in place.
      EXPECT_FALSE(check.clear_value_field);
    } else {
      EXPECT_TRUE(check.ok) << (check.message ? check.message : "");
    }
    request_ = saved;
  }
}

TEST_F(SplitRequestTest, SfxCountModeHasItsOwnText) {
  // A sparse source of 4001 MiB in one piece.
  std::error_code ec;
  std::filesystem::resize_file(request_.source_path, 4001 * kMiB, ec);
  if (ec) GTEST_SKIP() << "no sparse file here";
  request_.self_joining = true;
  request_.mode = SplitMode::kByCount;
  request_.value_text = "1";
  EXPECT_STREQ(Check().message, texts::kSfxTooLargeByCount);
  // Two pieces halve the size to about 2000 MB, so the same source is accepted.
  request_.value_text = "2";
  EXPECT_TRUE(Check().ok);
}

TEST_F(SplitRequestTest, PieceSizeInBytesOverridesTheField) {
  request_.value_text = "abc";  // unused
  request_.unit_kb = false;
  // 1,572,864 bytes is 1.5 MB, and two such pieces cover the 3,000,000 bytes.
  request_.piece_bytes = 1572864;
  ASSERT_TRUE(Check().ok);
  EXPECT_EQ(job_.piece_size, 1572864u);
  EXPECT_EQ(job_.piece_count, 2);
  // At or below the buffer: the sizes compared come with the refusal.
  request_.piece_bytes = 500 * kKiB;
  SplitCheck check = Check();
  EXPECT_STREQ(check.message, texts::kBufferLargerThanPiece);
  EXPECT_EQ(check.piece_size, 500 * kKiB);
  EXPECT_EQ(check.buffer_size, 500 * kKiB);
  // One byte above the buffer is enough, as the piece only has to be strictly larger.
  request_.piece_bytes = 500 * kKiB + 1;
  EXPECT_TRUE(Check().ok);
  // By count the bytes are not used.
  request_.mode = SplitMode::kByCount;
  // The field has to hold a number again, since this mode reads it. Pieces of 512,001 bytes would
  // have made six, so a count of 2 shows the field was used.
  request_.value_text = "2";
  ASSERT_TRUE(Check().ok);
  EXPECT_EQ(job_.piece_count, 2);
}

// By count, the piece size depends on the source's size, so without a file no piece larger than
// the buffer comes out. By size, the piece is known without the source and the request passes.
TEST_F(SplitRequestTest, MissingSourceByCountIsABufferProblem) {
  request_.source_path = dir_ / "missing.bin";
  request_.mode = SplitMode::kByCount;
  request_.value_text = "3";
  EXPECT_STREQ(Check().message, texts::kBufferLargerThanPiece);
  request_.mode = SplitMode::kBySize;
  request_.value_text = "1350";
  EXPECT_TRUE(Check().ok);  // the engine reports the missing source
}

TEST_F(SplitRequestTest, AcceptedJobCarriesTheWorkedOutPieces) {
  request_.keep_extension = true;
  request_.encrypt = true;
  request_.password = std::string(99, 'p');
  request_.options.blowfish = true;
  SplitCheck c = Check();
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(job_.total_size, 3000000u);
  // 1350 * 1024 = 1,382,400. Two full pieces hold 2,764,800 bytes, and the remaining 235,200 make
  // the third.
  EXPECT_EQ(job_.piece_size, 1382400u);
  EXPECT_EQ(job_.piece_count, 3);
  EXPECT_EQ(job_.buffer_size, 512000u);
  EXPECT_EQ(job_.cipher, CipherKind::kBlowfish);
  EXPECT_TRUE(job_.keep_extension);
  request_.self_joining = true;
  ASSERT_TRUE(Check().ok);
  EXPECT_FALSE(job_.keep_extension);  // never for a self-joining set
}

TEST(WorkOutPieces, SizeAndCountRules) {
  uint64_t size = 0;
  int32_t count = 0;
  // A third of 10,000,000 is 3,333,333.3, and the size comes out at 3,333,336, a multiple of 8.
  // Rounding up lets three pieces hold everything.
  WorkOutPieces(SplitMode::kByCount, 3, 0, 10000000, &size, &count);
  EXPECT_EQ(size, 3333336u);
  EXPECT_EQ(count, 3);
  // A source that is an exact multiple of the piece size gets no empty last piece; one byte more,
  // below, adds a third.
  WorkOutPieces(SplitMode::kBySize, 1350, kKiB, 2 * 1382400, &size, &count);
  EXPECT_EQ(count, 2);
  WorkOutPieces(SplitMode::kBySize, 1350, kKiB, 2 * 1382400 + 1, &size, &count);
  EXPECT_EQ(count, 3);
  WorkOutPieces(SplitMode::kBySize, 1350, kKiB, 0, &size, &count);
  EXPECT_EQ(count, 0);
  WorkOutPieces(SplitMode::kBySize, -1, kKiB, 5000000, &size, &count);
  EXPECT_EQ(count, 1);  // wraps to a piece larger than any file
  WorkOutPieces(SplitMode::kByCount, -2, 0, 5000000, &size, &count);
  EXPECT_EQ(size, 8u);
}

TEST(ReadSplitJob, ShowsTheFailureAsAnErrorBox) {
  FakeUi ui;
  SplitRequest request;
  // The other fields are still unset, yet the message is about the value, so the value is checked
  // before the missing fields.
  request.value_text = "abc";
  SplitJob job;
  EXPECT_FALSE(ReadSplitJob(request, ui, &job));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, texts::kBadSizeValue);
  EXPECT_EQ(ui.shown[0].caption, texts::kCaptionError);
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::kError);
}

TEST(CheckSpace, NeedsStrictlyMoreThanThePiecesData) {
  EXPECT_EQ(NeededBytes(0, 3000000, 1382400), 1382400u);
  // The last piece needs only what is left: 3,000,000 - 2 * 1,382,400 = 235,200.
  EXPECT_EQ(NeededBytes(2, 3000000, 1382400), 235200u);
  EXPECT_EQ(NeededBytes(0, 0, 1382400), 0u);
  EXPECT_EQ(NeededBytes(3, 3000000, 1382400), 1382400u);  // compressed overflow piece
  // Index times piece size does not fit in 64 bits here, and the answer must still be one whole
  // piece.
  EXPECT_EQ(NeededBytes(2, 3000000, UINT64_MAX - 5), UINT64_MAX - 5);

  uint64_t free_bytes = 235200;
  // Captures free_bytes by reference, so assigning it later changes what the next check sees.
  auto query = [&](const std::string&, uint64_t* out) {
    *out = free_bytes;
    return true;
  };
  FakeUi ui;
  EXPECT_FALSE(CheckSpace(2, "/x/p.002", 3000000, 1382400, ui, query));  // exactly: too little
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, texts::kNoSpace);
  EXPECT_EQ(ui.shown[0].caption, texts::kCaptionError);
  EXPECT_EQ(ui.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::kNone);
  free_bytes = 235201;
  EXPECT_TRUE(CheckSpace(2, "/x/p.002", 3000000, 1382400, ui, query));
  // Still the one box from the refused check: enough room asks nothing.
  EXPECT_EQ(ui.shown.size(), 1u);
}

TEST(CheckSpace, AsksAgainUntilThereIsRoomOrTheUserGivesUp) {
  FakeUi ui;
  int queries = 0;
  // A failed query counts as no room, even though it has written a large number. Calls one to
  // three fail and each shows a box answered Yes; the fourth succeeds, hence three boxes.
  auto failing_then_room = [&](const std::string&, uint64_t* out) {
    *out = 1ull << 40;
    return ++queries > 3;  // the folder appears on the third Yes
  };
  ui.answers = {MessageAnswer::kYes, MessageAnswer::kYes, MessageAnswer::kYes};
  EXPECT_TRUE(CheckSpace(0, "/x/p.000", 100, 100, ui, failing_then_room));
  EXPECT_EQ(ui.shown.size(), 3u);

  FakeUi ui2;
  // The No ends the loop at the second box, and the check returns false.
  ui2.answers = {MessageAnswer::kYes, MessageAnswer::kNo};
  auto never = [](const std::string&, uint64_t*) { return false; };
  EXPECT_FALSE(CheckSpace(0, "/x/p.000", 100, 100, ui2, never));
  EXPECT_EQ(ui2.shown.size(), 2u);
}

}  // namespace
}  // namespace kelvaros
