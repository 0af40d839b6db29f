// Real runs from the pages: a file split on the Split page, the pieces
// checked on disk, then joined on the Join page into another folder and
// compared byte for byte, for each way of cutting and each transform.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace splitpage;

struct RoundTrip {
  const char* name;
  const char* file;  // the source's name
  size_t size;
  bool text;  // compressible data rather than noise
  void (*setup)(App&);
  const char* base;
  // The pieces expected, in order (a compressed set lists only its first),
  // and the name after the last, which must not exist.
  std::vector<std::string> pieces;
  const char* absent;
  std::string password;  // typed on the Split page and at the join's prompt
  bool checksum;         // the set records a checksum (Options 1015 clear)
  // The trailer's cipher field (byte 600 of the first piece): 0 Blowfish,
  // 1 the simple cipher (and every set without encryption, as always),
  // 2 sealed.
  int cipher_field = 1;
};

void PrintTo(const RoundTrip& value, std::ostream* os) { *os << value.name; }

void Size500K(App& a) {
  a.SetText(a.split(), kValue, "500");
  a.SetText(a.options(), optionspage::kBuffer, "400");
}
void Crypt(App& a, const std::string& password) {
  a.Tick(a.split(), kEncrypt, true);
  a.SetText(a.split(), kPassword, password);
}
// The simple cipher chosen on the Options page (sealed is the default).
void SimpleCrypt(App& a, const std::string& password) {
  a.Choose(a.options(), optionspage::kSimpleCipher);
  Crypt(a, password);
}

const std::string kPassword99 = AsciiPassword(99);

const RoundTrip kRuns[] = {
    {"small_pieces",
     "data.bin",
     3000013,
     false,
     Size500K,
     "S_data",
     {"S_data.000", "S_data.001", "S_data.002", "S_data.003", "S_data.004", "S_data.005"},
     "S_data.006",
     "",
     true},
    // Exactly two pieces' worth: no empty third piece.
    {"exactly_two_pieces",
     "data.bin",
     1024000,
     false,
     Size500K,
     "S_data",
     {"S_data.000", "S_data.001"},
     "S_data.002",
     "",
     true},
    {"one_piece",
     "data.bin",
     100000,
     false,
     [](App&) {},
     "S_data",
     {"S_data.000"},
     "S_data.001",
     "",
     true},
    {"keep_extension",
     "data.bin",
     3000000,
     false,
     [](App& a) { a.Tick(a.split(), kKeepExtension, true); },
     "S_data",
     {"S_data-000.bin", "S_data-001.bin", "S_data-002.bin"},
     "S_data-003.bin",
     "",
     true},
    {"by_count",
     "data.bin",
     3000000,
     false,
     [](App& a) {
       a.Choose(a.split(), kByCount);
       a.SetText(a.split(), kValue, "4");
     },
     "S_data",
     {"S_data.000", "S_data.001", "S_data.002", "S_data.003"},
     "S_data.004",
     "",
     true},
    {"compressed",
     "notes.txt",
     3000000,
     true,
     [](App& a) {
       Size500K(a);
       a.Tick(a.split(), kCompress, true);
     },
     "S_notes",
     {"S_notes.000"},
     nullptr,
     "",
     true},
    {"simple_cipher",
     "data.bin",
     3000000,
     false,
     [](App& a) { SimpleCrypt(a, "secret"); },
     "S_data",
     {"S_data.000", "S_data.001", "S_data.002"},
     "S_data.003",
     "secret",
     true},
    // Encryption with the Options page as it starts: sealed. The stream is
    // longer by the seal header and a tag per chunk, still three pieces.
    {"sealed_by_default",
     "data.bin",
     3000000,
     false,
     [](App& a) { Crypt(a, "secret"); },
     "S_data",
     {"S_data.000", "S_data.001", "S_data.002"},
     "S_data.003",
     "secret",
     true,
     2},
    {"compressed_sealed",
     "notes.txt",
     2000000,
     true,
     [](App& a) {
       Size500K(a);
       a.Tick(a.split(), kCompress, true);
       Crypt(a, "secret");
     },
     "S_notes",
     {"S_notes.000"},
     nullptr,
     "secret",
     true,
     2},
    // The sealed choice taken back after another one.
    {"sealed_chosen_again",
     "data.bin",
     500000,
     false,
     [](App& a) {
       a.Choose(a.options(), optionspage::kBlowfish);
       a.Choose(a.options(), optionspage::kSealed);
       Crypt(a, "密码 pass");
     },
     "S_data",
     {"S_data.000"},
     "S_data.001",
     "密码 pass",
     true,
     2},
    {"blowfish",
     "data.bin",
     3000005,
     false,
     [](App& a) {
       a.Choose(a.options(), optionspage::kBlowfish);
       Crypt(a, "秘密 pass");
     },
     "S_data",
     {"S_data.000", "S_data.001", "S_data.002"},
     "S_data.003",
     "秘密 pass",
     true,
     0},
    {"compressed_simple_cipher",
     "notes.txt",
     2000000,
     true,
     [](App& a) {
       Size500K(a);
       a.Tick(a.split(), kCompress, true);
       SimpleCrypt(a, "secret");
     },
     "S_notes",
     {"S_notes.000"},
     nullptr,
     "secret",
     true},
    {"password_99_bytes",
     "data.bin",
     500000,
     false,
     [](App& a) { SimpleCrypt(a, kPassword99); },
     "S_data",
     {"S_data.000"},
     "S_data.001",
     kPassword99,
     true},
    {"no_checksum",
     "data.bin",
     3000000,
     false,
     [](App& a) { a.Tick(a.options(), optionspage::kNoChecksum, true); },
     "S_data",
     {"S_data.000", "S_data.001", "S_data.002"},
     "S_data.003",
     "",
     false},
    // Names and passwords in Chinese go through code page 936.
    {"chinese_names",
     "数据.bin",
     2000000,
     false,
     [](App& a) { SimpleCrypt(a, "密码"); },
     "S_数据",
     {"S_数据.000", "S_数据.001"},
     "S_数据.002",
     "密码",
     true},
};

class SplitThenJoin : public UiTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SplitThenJoin, RebuildsTheSourceByteForByte) {
  const RoundTrip& run = GetParam();
  MakeFolder(Path("pieces"));
  MakeFolder(Path("joined"));
  std::string bytes = run.text ? TextBytes(run.size) : NoiseBytes(run.size, 21);
  std::string source = Source(run.file, bytes);
  app.Start();
  FillSplit(source, Path("pieces"), run.base);
  run.setup(app);

  SplitAndConfirm();
  EXPECT_EQ(app.Status(), says::kDone);
  EXPECT_TRUE(app.WaitForText(app.split(), kSplit, says::kSplitButton))
      << "the button returns when the run ends";
  EXPECT_GT(app.ProgressMax(), 0);
  EXPECT_EQ(app.Progress(), app.ProgressMax()) << "a finished split fills the bar";
  EXPECT_TRUE(Exists(source)) << "the source stays without the delete option";
  for (const std::string& piece : run.pieces) {
    EXPECT_TRUE(Exists(Path("pieces\\" + piece))) << piece;
  }
  if (run.absent) {
    EXPECT_FALSE(Exists(Path("pieces\\" + std::string(run.absent)))) << run.absent;
    EXPECT_EQ(FilesIn(Path("pieces")), run.pieces);
  }
  const std::string first = ReadBytes(Path("pieces\\" + run.pieces.front()));
  ASSERT_GT(first.size(), 600u);
  EXPECT_EQ(first[283], run.password.empty() ? 0 : 1) << "the encrypted flag";
  EXPECT_EQ(first[600], run.cipher_field) << "the cipher field";

  app.ShowPage(1);
  FillJoin(Path("pieces\\" + run.pieces.front()), Path("joined"));
  JoinAndConfirm(run.password);
  std::string output = Path("joined\\" + std::string(run.file));
  ASSERT_TRUE(Exists(output));
  EXPECT_EQ(SizeOf(output), run.size);
  EXPECT_TRUE(ReadBytes(output) == bytes) << "the joined file differs from the source";
  EXPECT_TRUE(app.WaitForText(app.join(), joinpage::kJoin, says::kJoinButton))
      << "after a run the button reads 合并, without (&J)";
  // A set with a checksum leaves the verification's text in the status line.
  EXPECT_EQ(app.Status(), run.checksum ? says::kVerifying : says::kDone);
  EXPECT_EQ(app.Progress(), app.ProgressMax());
  EXPECT_EQ(FilesIn(Path("joined")), std::vector<std::string>{run.file});
}

INSTANTIATE_TEST_SUITE_P(Runs, SplitThenJoin, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A piece that cannot be created (a folder of that name stands in the way)
// ends the split with a message; the pieces closed so far stay, and the
// source stays even with "在分割完成后删除原文件" ticked.
struct Blocked {
  const char* name;
  const char* piece;
  std::vector<std::string> left;  // files in the folder afterwards
};

void PrintTo(const Blocked& value, std::ostream* os) { *os << value.name; }

class BlockedPiece : public UiTest, public ::testing::WithParamInterface<Blocked> {};

TEST_P(BlockedPiece, EndsTheSplitWithAMessage) {
  MakeFolder(Path("pieces"));
  MakeFolder(Path("pieces\\" + std::string(GetParam().piece)));
  std::string source = Source("data.bin", NoiseBytes(3000000, 22));
  app.Start();
  FillSplit(source, Path("pieces"), "S_data");
  app.Tick(app.options(), optionspage::kDeleteSource, true);
  app.Press(app.split(), kSplit);
  MessageBoxInfo box = ExpectBox(caption::kError, "无法创建目标文件！放弃：（");
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_TRUE(app.WaitForText(app.split(), kSplit, says::kSplitButton));
  ExpectQuiet(500);
  EXPECT_TRUE(Exists(source));
  EXPECT_EQ(FilesIn(Path("pieces")), GetParam().left);
  for (const std::string& piece : GetParam().left) {
    EXPECT_EQ(SizeOf(Path("pieces\\" + piece)), 644u + 1382400u) << piece << " is complete";
  }
}

INSTANTIATE_TEST_SUITE_P(Pieces, BlockedPiece,
                         ::testing::Values(Blocked{"first", "S_data.000", {}},
                                           Blocked{"second", "S_data.001", {"S_data.000"}}),
                         [](const auto& info) { return std::string(info.param.name); });

class EmptySourceRun : public UiTest {};

// An empty file has nothing to cut: refused with a box before anything is
// written, the source kept even with "delete the source" on.
TEST_F(EmptySourceRun, IsRefusedBeforeAnythingIsWritten) {
  MakeFolder(Path("pieces"));
  std::string source = Source("empty.bin", "");
  app.Start();
  FillSplit(source, Path("pieces"), "S_empty");
  app.Press(app.split(), splitpage::kSplit);
  ExpectBox(caption::kError, says::kEmptySource);
  EXPECT_EQ(FilesIn(Path("pieces")), std::vector<std::string>{});
  EXPECT_EQ(SizeOf(source), 0u);
  EXPECT_NE(GetFileAttributesW(Widen(source).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kelvaros::ui

namespace kelvaros::ui {
namespace {

// A file of several GiB split on the Split page (CD-R preset, compressed,
// Blowfish) and joined on the Join page. Too slow for every run: started by
// hand with --gtest_also_run_disabled_tests --gtest_filter=*LargeFile*;
// KELVAROS_UI_LARGE_MB sets the size (default 3072). The join's own
// checksum proves the copy; sizes are compared here, bytes by cmp outside.
TEST_F(UiTest, DISABLED_LargeFileThroughBothPages) {
  std::string mb = Env("KELVAROS_UI_LARGE_MB");
  uint64_t size = (mb.empty() ? 3072 : std::stoull(mb)) * 1048576 + 12345;
  MakeFolder(Path("pieces"));
  MakeFolder(Path("joined"));
  std::string source = Path("large.bin");
  {
    // Mixed data: some compresses, some does not.
    HANDLE file = CreateFileW(Widen(source).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string noise = NoiseBytes(1 << 20, 5);
    std::string text = TextBytes(1 << 20);
    for (uint64_t done = 0; done < size;) {
      const std::string& block = (done >> 20) % 3 == 0 ? text : noise;
      DWORD part = static_cast<DWORD>(std::min<uint64_t>(block.size(), size - done));
      DWORD wrote = 0;
      ASSERT_TRUE(WriteFile(file, block.data(), part, &wrote, nullptr) && wrote == part);
      done += part;
    }
    CloseHandle(file);
  }
  const DWORD kHour = 3600 * 1000;
  app.Start();
  FillSplit(source, Path("pieces"), "S_large");
  app.ChooseListItem(app.split(), splitpage::kPresets, "700 MB CD-R");
  app.Tick(app.split(), splitpage::kCompress, true);
  app.Choose(app.options(), optionspage::kBlowfish);
  Encrypt("large file");
  app.Press(app.split(), splitpage::kSplit);
  MessageBoxInfo split = app.WaitForMessageBox({}, kHour);
  EXPECT_EQ(split.text, says::kSplitDone);
  app.Answer(split.window, IDOK);
  EXPECT_TRUE(app.WaitForText(app.split(), splitpage::kSplit, says::kSplitButton));

  app.ShowPage(1);
  FillJoin(Path("pieces\\S_large.000"), Path("joined"));
  app.Press(app.join(), joinpage::kJoin);
  AnswerPrompt("large file");
  MessageBoxInfo joined = app.WaitForMessageBox({}, kHour);
  EXPECT_EQ(joined.text, says::kJoined);
  app.Answer(joined.window, IDOK);
  EXPECT_EQ(SizeOf(Path("joined\\large.bin")), size);
}

}  // namespace
}  // namespace kelvaros::ui
