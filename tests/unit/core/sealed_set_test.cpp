// Sealed sets (docs/sealed-sets.md): the bytes of a small set for fixed
// inputs (recomputed with Python's nacl by tests/crypto/check_sealed_set.py),
// round trips over the layouts, a wrong password, and every kind of
// tampering caught with nothing under the output's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/join/tool_join.h"
#include "core/join/verify.h"
#include "core/run/texts.h"
#include "core/set/sealed_set.h"
#include "core/set/trailer.h"
#include "core/split/split_engine.h"
#include "test_support.h"

namespace kelvaros {
namespace {

using test::Compressible;
using test::FakeJoinerProgramWriter;
using test::FakeUi;
using test::Random;
using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// The inputs of the known-answer set. check_sealed_set.py reads every
// kSetKat constant from this file.
constexpr char kSetKatPassword[] = "correct horse";
constexpr char kSetKatSalt[] = "000102030405060708090a0b0c0d0e0f";
constexpr char kSetKatPrefix[] = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
constexpr uint32_t kSetKatPasses = 2;
constexpr uint32_t kSetKatMemoryKib = 64;
constexpr uint32_t kSetKatChunkSize = 4;
constexpr char kSetKatSource[] = "0123456789";
// The set's one piece: the trailer, the padding count, the seal header,
// the chunks of 4, 4 and 2 bytes with their tags, 6 padding bytes.
constexpr char kSetKatPiece[] =
    "03016b617400000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000100000000000000000000000a00000000000000014b56522d"
    "4b656c7661726f732d4f6d6272656c2d576f726b7300000000000000000000000000000000000000000000000000736f"
    "757263652e62696e00000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000c6c784a601020100000000000000000000000000000000000000000000"
    "00000000000000000000000000000000840200000601010101020000004000000004000000000102030405060708090a"
    "0b0c0d0e0fa0a1a2a3a4a5a6a7a8a9aaabacadaeafe29154f13adc7d00aa89c3260447a78a0ada3114d77b6d8d0ab5b6"
    "5d5516a77c620563e23c88597e16f12a56d8951709c885c7951dbd01201975ab8b9335b50c828163315ac7db51285a78"
    "5b151e88dcc16a625eaeb83f41cec3000000000000";

constexpr SealCost kCheapCost{1, 8};

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string FromHex(const char* hex) {
  std::string out;
  for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
  }
  return out;
}

// The random source for tests: the salt and the nonce prefix of every set
// are the given bytes (calls alternate between the two).
struct FixedRandom {
  std::string salt;
  std::string prefix;
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  bool operator()(uint8_t* out, size_t n) const {
    const std::string& from = (*calls)++ % 2 == 0 ? salt : prefix;
    if (n != from.size()) return false;
    std::copy(from.begin(), from.end(), out);
    return true;
  }
};

struct Session {
  FakeUi ui;
  RunningFlag running{1};
  unsigned threads = 3;
  RunContext Context() {
    RunContext ctx{ui, running, [] { return false; }, [](uint32_t) {}};
    ctx.threads = threads;
    return ctx;
  }
};

class SealedSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SealSettings settings;
    settings.random = FixedRandom{FromHex(kSetKatSalt), FromHex(kSetKatPrefix)};
    settings.cost = &kCheapCost;
    SetSealSettingsForTests(settings);
  }
  void TearDown() override { SetSealSettingsForTests(SealSettings()); }

  // A sealed split of `data` as source.bin into dir (pieces "film").
  SplitOutcome Split(const ScratchFolder& dir, const std::string& data, bool compress,
                     bool self_joining, const char* size_kb = "1350", unsigned threads = 3,
                     FakeUi* shown = nullptr) {
    SplitRequest r;
    r.source_path = dir / "source.bin";
    WriteAll(r.source_path, data);
    r.destination_folder = dir.str();
    r.base_name = "film";
    r.value_text = size_kb;
    r.encrypt = true;
    r.password = "pass word";
    r.options.sealed = true;
    r.options.buffer_kb = "400";
    r.compress = compress;
    r.self_joining = self_joining;
    Session run;
    run.threads = threads;
    SplitJob job;
    if (!ReadSplitJob(r, run.ui, &job)) return SplitOutcome::kFailed;
    SplitOutcome outcome = RunSplit(job, run.Context(), self_joining ? &joiner_ : nullptr);
    if (shown) *shown = run.ui;
    return outcome;
  }
  JoinEnd Join(const std::string& first, const std::string& out,
                   const std::string& password = "pass word", Session* session = nullptr,
                   unsigned threads = 3) {
    Session local;
    Session& run = session ? *session : local;
    run.threads = threads;
    run.ui.password = password;
    std::filesystem::create_directories(out);
    JoinRequest j;
    j.first_piece = first;
    j.destination_folder = out;
    j.options.buffer_kb = "1000";  // not the split's: a sealed set's chunks are its own
    return RunJoin(j, run.Context());
  }
  JoinEnd Verify(const std::string& first, const std::string& password = "pass word") {
    RunningFlag running{1};
    return CheckSetByDecoding(first, [password] { return password; }, running, nullptr).result;
  }

  FakeJoinerProgramWriter joiner_;
};

TEST_F(SealedSetTest, KnownAnswerSetBytes) {
  SealSettings settings;
  settings.random = FixedRandom{FromHex(kSetKatSalt), FromHex(kSetKatPrefix)};
  const SealCost cost{kSetKatPasses, kSetKatMemoryKib};
  settings.cost = &cost;
  SetSealSettingsForTests(settings);
  ScratchFolder dir;
  WriteAll(dir / "source.bin", kSetKatSource);
  // Chunks of 4 bytes: three chunks, the last one final and shorter.
  SplitJob job;
  job.source_path = dir / "source.bin";
  job.destination_folder = dir.str();
  job.base_name = "kat";
  job.total_size = 10;
  job.piece_size = 100000;
  job.piece_count = 1;
  job.encrypt = true;
  job.password = kSetKatPassword;
  job.cipher = CipherKind::kSealed;
  job.buffer_size = kSetKatChunkSize;
  for (unsigned threads : {1u, 3u}) {
    Session run;
    run.threads = threads;
    ASSERT_EQ(RunSplit(job, run.Context()), SplitOutcome::kCompleted) << run.ui.Last();
    const std::string piece = ReadAll(dir / "kat.000");
    EXPECT_EQ(Hex(piece), kSetKatPiece) << threads << " threads";
  }
  // And it joins back.
  ScratchFolder out;
  EXPECT_EQ(Join(dir / "kat.000", out.str(), kSetKatPassword), JoinEnd::kJoined);
  EXPECT_EQ(ReadAll(out / "source.bin"), kSetKatSource);
}

// Without -e the cipher choice leaves the set as earlier versions made it.
TEST_F(SealedSetTest, AnUnencryptedSetRecordsTheSimpleCipher) {
  ScratchFolder dir;
  SplitRequest r;
  r.source_path = dir / "source.bin";
  WriteAll(r.source_path, Random(5000));
  r.destination_folder = dir.str();
  r.base_name = "film";
  r.options.sealed = true;
  SplitJob job;
  Session run;
  ASSERT_TRUE(ReadSplitJob(r, run.ui, &job));
  ASSERT_EQ(RunSplit(job, run.Context()), SplitOutcome::kCompleted);
  const std::string piece = ReadAll(dir / "film.000");
  ASSERT_EQ(piece.size(), 644u + 1u + 5000u);
  PieceTrailer t;
  platform::File f;
  ASSERT_TRUE(f.Open(dir / "film.000", platform::File::Mode::kRead));
  ASSERT_TRUE(t.ReadFrom(f));
  EXPECT_EQ(t.cipher, 1);
  EXPECT_EQ(t.encrypted, 0);
}

TEST_F(SealedSetTest, EveryLayoutJoinsBackToTheSource) {
  struct Layout {
    const char* name;
    bool compress;
    bool self_joining;
  } layouts[] = {{"plain", false, false},
                 {"compressed", true, false},
                 {"self-joining", false, true},
                 {"self-joining compressed", true, true}};
  // Chunk (buffer) edges at 409600 plain bytes; piece edges where the
  // stream (80 + size + 16 per chunk) fills 1350 KB pieces exactly.
  const size_t sizes[] = {1,       7,       8,       409599,  409600,  409601,
                          1382255, 1382256, 1382257, 2764608, 2764609, 3000005};
  for (const Layout& layout : layouts) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(layout.name) + " size " + std::to_string(size));
      ScratchFolder dir;
      ScratchFolder single;
      const std::string data =
          Compressible(size / 2) + Random(size - size / 2, static_cast<uint32_t>(size));
      FakeUi ui;
      ASSERT_EQ(Split(dir, data, layout.compress, layout.self_joining, "1350", 3, &ui),
                SplitOutcome::kCompleted)
          << ui.Last();
      // The one-thread path writes the same bytes.
      ASSERT_EQ(Split(single, data, layout.compress, layout.self_joining, "1350", 1),
                SplitOutcome::kCompleted);
      for (const auto& entry : std::filesystem::directory_iterator(single.str())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(ReadAll(entry.path().string()) == ReadAll(dir / name)) << name;
      }
      const std::string first = dir / (layout.self_joining ? "film.exe" : "film.000");
      PieceTrailer t;
      ASSERT_TRUE(layout.self_joining ? t.ReadFromEnd(first) : [&] {
        platform::File f;
        return f.Open(first, platform::File::Mode::kRead) && t.ReadFrom(f);
      }());
      EXPECT_EQ(t.cipher, kSealedCipherField);
      if (!layout.compress) {
        // Every piece but the last holds a piece's worth of the stream.
        uint64_t stream = SealedStreamLength(size, 409600);
        if (!layout.self_joining) {
          EXPECT_EQ(t.piece_count, static_cast<int>((stream + 1382399) / 1382400));
        }
      }
      for (unsigned threads : {3u, 1u}) {
        ScratchFolder out;
        Session join;
        ASSERT_EQ(Join(first, out.str(), "pass word", &join, threads), JoinEnd::kJoined)
            << join.ui.Last();
        EXPECT_EQ(join.ui.password_asked, 1);
        EXPECT_TRUE(ReadAll(out / "source.bin") == data);
      }
      EXPECT_EQ(Verify(first), JoinEnd::kJoined);
    }
  }
}

TEST_F(SealedSetTest, AWrongPasswordWritesNothingAndIsToldAtOnce) {
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    ScratchFolder dir;
    const std::string data = Random(3000000);
    ASSERT_EQ(Split(dir, data, compress, false), SplitOutcome::kCompleted);
    const std::string before = ReadAll(dir / "film.000");
    ScratchFolder out;
    Session join;
    EXPECT_EQ(Join(dir / "film.000", out.str(), "pass wore", &join), JoinEnd::kFailed);
    EXPECT_EQ(join.ui.Messages(), std::vector<std::string>{texts::kBadPassword});
    EXPECT_TRUE(join.ui.positions.empty());  // no progress: nothing was read
    EXPECT_TRUE(std::filesystem::is_empty(out.str()));
    EXPECT_EQ(ReadAll(dir / "film.000"), before);
    EXPECT_EQ(Verify(dir / "film.000", "pass wore"), JoinEnd::kWrongPassword);
  }
}

// Each kind of tampering: the join ends as a failed checksum (so that
// recovery files can repair the set), names the piece, and leaves nothing
// under the output's name; a verify finds it too.
TEST_F(SealedSetTest, EveryTamperingIsCaught) {
  // Plain sets: 3,000,000 bytes in chunks of 409,616 stored bytes; the
  // stream starts behind the 644-byte trailer with the 80-byte header.
  constexpr size_t kChunk = 409600 + 16;
  constexpr size_t kFirstChunk = 644 + 80;
  // Compressed sets here have one piece: the padding count byte first.
  constexpr size_t kFirstRecord = 644 + 1 + 80;
  struct Case {
    const char* name;
    bool compress;
    std::function<void(const ScratchFolder&)> tamper;
    const char* piece;  // the piece the message names; nullptr: a wrong password
  } cases[] = {
      {"a changed byte", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.001");
         p[1000] ^= 1;
         WriteAll(d / "film.001", p);
       },
       "film.001"},
      {"two chunks swapped", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.000");
         std::string a = p.substr(kFirstChunk, kChunk), b = p.substr(kFirstChunk + kChunk, kChunk);
         p.replace(kFirstChunk, kChunk, b);
         p.replace(kFirstChunk + kChunk, kChunk, a);
         WriteAll(d / "film.000", p);
       },
       "film.000"},
      {"a chunk dropped", true,
       [](const ScratchFolder& d) {
         // The second of a compressed set's three records, header and all.
         std::string p = ReadAll(d / "film.000");
         size_t second = kFirstRecord + 8 + GetU32(p, kFirstRecord);
         p.erase(second, 8 + GetU32(p, second));
         WriteAll(d / "film.000", p);
       },
       "film.000"},
      {"a chunk repeated", true,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.000");
         p.insert(kFirstRecord, p.substr(kFirstRecord, 8 + GetU32(p, kFirstRecord)));
         WriteAll(d / "film.000", p);
       },
       "film.000"},
      {"cut off within the final chunk", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.002");
         WriteAll(d / "film.002", p.substr(0, p.size() - 40));
       },
       "film.002"},
      {"cut off at the final chunk's start", false,
       [](const ScratchFolder& d) {
         // 3,000,000 = 7 chunks of 409,600 + 132,800; no padding.
         std::string p = ReadAll(d / "film.002");
         WriteAll(d / "film.002", p.substr(0, p.size() - (132800 + 16)));
       },
       "film.002"},
      {"a trailer field changed", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.000");
         size_t name = p.find("source.bin");
         p[name] = 't';  // the output name: tource.bin
         WriteAll(d / "film.000", p);
       },
       "film.000"},
      {"the seal header's chunk size changed", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.000");
         p[644 + 12] ^= 8;
         WriteAll(d / "film.000", p);
       },
       "film.000"},
      {"the seal header's salt changed", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.000");
         p[644 + 16] ^= 1;
         WriteAll(d / "film.000", p);
       },
       nullptr},
      {"bytes after the final chunk", false,
       [](const ScratchFolder& d) {
         std::string p = ReadAll(d / "film.002");
         WriteAll(d / "film.002", p + std::string(1, '\0'));
       },
       "film.002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    // Compressed: one piece of three records (two of 400 KB, one shorter).
    const std::string data = c.compress ? Random(1000000) : Random(3000000);
    ASSERT_EQ(Split(dir, data, c.compress, false, c.compress ? "4000" : "1350"),
              SplitOutcome::kCompleted);
    c.tamper(dir);
    ScratchFolder out;
    Session join;
    const JoinEnd outcome = Join(dir / "film.000", out.str(), "pass word", &join);
    EXPECT_FALSE(std::filesystem::exists(out / "source.bin"));
    EXPECT_FALSE(std::filesystem::exists(out / "tource.bin"));
    const JoinEnd verified = Verify(dir / "film.000");
    if (c.piece == nullptr) {
      EXPECT_EQ(outcome, JoinEnd::kFailed);
      EXPECT_EQ(join.ui.Last(), texts::kBadPassword);
      EXPECT_EQ(verified, JoinEnd::kWrongPassword);
      continue;
    }
    EXPECT_EQ(outcome, JoinEnd::kChecksumFailed);
    EXPECT_EQ(join.ui.Messages(),
              std::vector<std::string>{WithPaths(texts::kSealedPieceDamaged, dir / c.piece)});
    EXPECT_TRUE(verified == JoinEnd::kSealBroken || verified == JoinEnd::kShortPiece)
        << static_cast<int>(verified);
  }
}

TEST_F(SealedSetTest, ASetOfANewerLayoutIsRefusedBeforeThePassword) {
  ScratchFolder dir;
  ASSERT_EQ(Split(dir, Random(5000), false, false), SplitOutcome::kCompleted);
  std::string p = ReadAll(dir / "film.000");
  p[644 + 1] = 2;  // one piece: the padding count byte, then the header
  WriteAll(dir / "film.000", p);
  ScratchFolder out;
  Session join;
  EXPECT_EQ(Join(dir / "film.000", out.str(), "pass word", &join), JoinEnd::kRefused);
  EXPECT_EQ(join.ui.password_asked, 0);
  EXPECT_EQ(join.ui.Last(), texts::kSealNewer);
  EXPECT_TRUE(std::filesystem::is_empty(out.str()));
}

}  // namespace
}  // namespace kelvaros
