// The set information view ("查看文件信息"): the summary of a first piece,
// the text for a file without a set record, a renamed first piece, and a
// missing file.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace joinpage;

// The tests make their files first, then start the program on the Join page and look at the
// information box.
class InfoView : public UiTest {
 protected:
  void StartOnJoinPage() {
    app.Start();
    app.ShowPage(1);
  }
  // The box is not cleared before the button is pressed, so text left from an earlier call comes
  // back as the result. The test of the renamed piece relies on this.
  std::string Show(const std::string& path) {
    app.SetText(app.join(), kSource, path);
    app.Press(app.join(), kShowInfo);
    return app.Text(app.join(), kInfoBox);
  }
};

// One command-line split and the summary it must give. encrypted and compressed must agree with -e
// and -z in options: the flags go to the expected text, the options to the split.
struct SetKind {
  const char* name;
  const char* file;
  size_t size;
  std::vector<std::string> options;  // for the command-line split
  const char* first;                 // the first piece's name
  const char* base;
  // The source size in units of 1,048,576 bytes, rounded down: 1,572,864 bytes is 1.5 units and
  // shows as 1.
  int megabytes;
  bool encrypted;
  bool compressed;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of the struct's raw bytes.
void PrintTo(const SetKind& value, std::ostream* os) { *os << value.name; }

class FirstPiece : public InfoView, public ::testing::WithParamInterface<SetKind> {};

TEST_P(FirstPiece, ShowsTheSummary) {
  const SetKind& set = GetParam();
  MakeFolder(Path("set"));
  std::string source = Source(set.file, NoiseBytes(set.size, 41));
  std::vector<std::string> args = {source, "-d", Path("set")};
  args.insert(args.end(), set.options.begin(), set.options.end());
  // The encrypted set's summary must appear although nothing here answers a password prompt.
  CliSplit(args, set.encrypted ? "pw" : "");
  StartOnJoinPage();
  EXPECT_EQ(Show(Path("set\\" + std::string(set.first))),
            says::Summary(set.base, set.file, set.megabytes, set.encrypted, set.compressed));
  ExpectQuiet(300);
  // Looking writes nothing.
  EXPECT_FALSE(Exists(Path("set\\" + std::string(set.file))));
}

// The sizes lie on both sides of the rounding: 1,048,576 bytes gives 1, one byte less gives 0.
// kept_extension covers the other naming pattern, with the piece number before the extension
// (film-000.mp4). The case names become test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sets, FirstPiece,
                         ::testing::Values(SetKind{"plain_1_5_mb",
                                                   "data.bin",
                                                   1572864,
                                                   {"-s", "500K", "--buffer", "400"},
                                                   "S_data.000",
                                                   "S_data",
                                                   1,
                                                   false,
                                                   false},
                                           SetKind{"exactly_1_mb",
                                                   "data.bin",
                                                   1048576,
                                                   {"-s", "500K", "--buffer", "400"},
                                                   "S_data.000",
                                                   "S_data",
                                                   1,
                                                   false,
                                                   false},
                                           SetKind{"just_below_1_mb_encrypted_compressed",
                                                   "data.bin",
                                                   1048575,
                                                   {"-s", "500K", "--buffer", "400", "-e", "-z"},
                                                   "S_data.000",
                                                   "S_data",
                                                   0,
                                                   true,
                                                   true},
                                           SetKind{"kept_extension",
                                                   "clip.mp4",
                                                   600000,
                                                   {"-k", "-n", "film"},
                                                   "film-000.mp4",
                                                   "film",
                                                   0,
                                                   false,
                                                   false},
                                           SetKind{"chinese_names",
                                                   "数据.bin",
                                                   2097152,
                                                   {"-n", "备份"},
                                                   "备份.000",
                                                   "备份",
                                                   2,
                                                   false,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

// 3,000,000 bytes need more than one piece, so S_data.001 exists. The answer is a text in the box,
// not a message box.
TEST_F(InfoView, SecondPieceHasNoSetRecord) {
  MakeFolder(Path("set"));
  CliSplit({Source("data.bin", NoiseBytes(3000000, 42)), "-d", Path("set")});
  StartOnJoinPage();
  EXPECT_EQ(Show(Path("set\\S_data.001")), says::kNoSetInformation);
}

TEST_F(InfoView, RenamedFirstPieceLeavesTheBoxAsItWas) {
  MakeFolder(Path("a"));
  MakeFolder(Path("b"));
  // The two sets differ in name and size, so the summary of one cannot pass for that of the other.
  CliSplit({Source("one.bin", NoiseBytes(1200000, 43)), "-d", Path("a")});
  CliSplit({Source("two.bin", NoiseBytes(2200000, 44)), "-d", Path("b")});
  MoveFile(Path("b\\S_two.000"), Path("b\\S_two.first"));
  StartOnJoinPage();
  // From an empty box, and from another set's summary.
  EXPECT_EQ(Show(Path("b\\S_two.first")), "");
  std::string one = says::Summary("S_one", "one.bin", 1, false, false);
  // Puts a known summary in the box, so the next look can tell a box left alone from one that was
  // cleared or filled from the second set.
  EXPECT_EQ(Show(Path("a\\S_one.000")), one);
  EXPECT_EQ(Show(Path("b\\S_two.first")), one);
  ExpectQuiet(300);
}

// The piece itself is called "first"; the .000 stands in its folder's name, and that is enough for
// the summary to show. The names in the summary are those given at the split, not the file's
// present one.
TEST_F(InfoView, FolderNamedLikeAPieceSatisfiesTheNameTest) {
  MakeFolder(Path("disk.000"));
  CliSplit({Source("data.bin", NoiseBytes(1200000, 45)), "-d", Path("disk.000")});
  MoveFile(Path("disk.000\\S_data.000"), Path("disk.000\\first"));
  StartOnJoinPage();
  EXPECT_EQ(Show(Path("disk.000\\first")), says::Summary("S_data", "data.bin", 1, false, false));
}

// Ways in which the source field leads to no usable file. With field_empty set the path is not
// typed at all.
struct NoFile {
  const char* name;
  bool make_empty_file;
  bool field_empty;
};

void PrintTo(const NoFile& value, std::ostream* os) { *os << value.name; }

class InfoViewNoFile : public InfoView, public ::testing::WithParamInterface<NoFile> {};

// A file of length 0 is treated like a missing one. Show is not used here, because an error box
// has to be answered before the information box is read.
TEST_P(InfoViewNoFile, SaysTheSourceWasNotFound) {
  std::string path = Path("S_data.000");
  if (GetParam().make_empty_file) WriteBytes(path, "");
  StartOnJoinPage();
  app.SetText(app.join(), kSource, GetParam().field_empty ? "" : path);
  app.Press(app.join(), kShowInfo);
  MessageBoxInfo box = ExpectBox(caption::kError, says::kSourceNotFound);
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_EQ(app.Text(app.join(), kInfoBox), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoViewNoFile,
                         ::testing::Values(NoFile{"missing", false, false},
                                           NoFile{"empty_file", true, false},
                                           NoFile{"empty_field", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaros::ui
