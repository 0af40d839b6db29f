// Recovery files (PAR 2.0) in the window program: the Split page's box and
// percentage, joins that rebuild a lost or damaged piece and join again,
// what cannot be rebuilt, and the information view's line.
#include <algorithm>
#include <cstdlib>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

namespace said {
inline constexpr char kBadPercent[] = "对于“恢复文件”输入的百分比错误！请输入 1 到 100 之间的数值。";
inline constexpr char kRebuilt[] = "\n已使用恢复文件重建以下分割文件:";
}  // namespace said

// A Linux program as Wine runs it: "Z:\tmp\x" is "/tmp/x" to it.
std::string UnixPath(const std::string& path) {
  std::string unix = path.size() > 2 && path[1] == ':' ? path.substr(2) : path;
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return unix;
}

// Runs a shell command line on the Linux side and returns its exit status,
// -1 when it could not be run. Wine gives no handle to wait on for a Linux
// process, so the status comes back through a file.
int RunOnLinux(const App& app, const std::string& command, const std::string& status_file) {
  std::wstring line = Widen("/bin/sh -c \"" + command + "; echo $? > '" + UnixPath(status_file) +
                            "'\"");
  PROCESS_INFORMATION info = {};
  if (!CreateChildProcess(L"Z:\\bin\\sh", line, 0, nullptr, &info)) {
    return -1;
  }
  if (!app.WaitUntil([&] { return SizeOf(status_file) > 0; })) return -1;
  return std::atoi(ReadBytes(status_file).c_str());
}

// Six pieces of 500 KB (3,000,000 bytes) in "set" with recovery files of
// 40 % (3 blocks for 6), made by the command-line program, and an empty
// folder "out".
class Recovery : public DataSetTest {
 protected:
  void MakeSet() {
    MakeFolders();
    bytes_ = NoiseBytes(3000000, 77);
    CliSplit({Source("data.bin", bytes_), "-d", Path("set"), "-s", "500K", "--buffer", "400",
              "--recovery", "40"});
    for (int i = 0; i < 6; ++i) pieces_.push_back(ReadBytes(Piece(i)));
    files_ = FilesIn(Path("set"));
  }
  void ExpectPiecesAsMade() {
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ReadBytes(Piece(i)) == pieces_[i]) << "piece " << i;
  }

  std::vector<std::string> pieces_;
  std::vector<std::string> files_;
};

TEST_F(Recovery, SplitWritesRecoveryFilesThatPar2Accepts) {
  MakeFolder(Path("set"));
  const std::string bytes = NoiseBytes(3000000, 78);
  app.Start();
  FillSplit(Source("data.bin", bytes), Path("set"), "S_data");
  EXPECT_FALSE(app.Checked(app.split(), splitpage::kRecovery));
  EXPECT_EQ(app.Text(app.split(), splitpage::kRecoveryPercent), "10");
  EXPECT_FALSE(app.Enabled(app.split(), splitpage::kRecoveryPercent))
      << "the percentage waits for the box";
  app.Tick(app.split(), splitpage::kRecovery, true);
  EXPECT_TRUE(app.Enabled(app.split(), splitpage::kRecoveryPercent));
  app.SetText(app.split(), splitpage::kRecoveryPercent, "40");
  app.Press(app.split(), splitpage::kSplit);
  // 1350 KB pieces: three blocks, and 40 % of them is two recovery blocks.
  MessageBoxInfo box = ExpectBox(
      caption::kSuccess,
      std::string(says::kSplitDone) +
          "\n已创建恢复文件 S_data.par2 和 2 个卷文件（2 个恢复块，3 个数据块）。");
  EXPECT_FALSE(box.has_icon);
  EXPECT_EQ(FilesIn(Path("set")),
            (std::vector<std::string>{"S_data.000", "S_data.001", "S_data.002", "S_data.par2",
                                      "S_data.vol0+1.par2", "S_data.vol1+1.par2"}));
  EXPECT_EQ(app.Status(), says::kDone);
  // par2 on the Linux side of this Wine: /usr/bin/par2, or $KELVAROS_PAR2
  // (tests/ui/run.sh gives the sid chroot's Wine the host's par2 that way).
  std::string par2 = Env("KELVAROS_PAR2");
  if (par2.empty()) par2 = "/usr/bin/par2";
  if (!Exists(WindowsPath(par2))) GTEST_SKIP() << "par2 is not installed (no " << par2 << ")";
  EXPECT_EQ(
      RunOnLinux(app, "'" + par2 + "' verify -q -q '" + UnixPath(Path("set\\S_data.par2")) + "'",
                 Path("par2.status")),
      0)
      << "par2 verify refuses the recovery files";
}

// Compression saves a piece: the set has fewer pieces than its trailer
// counts (planned before compression), and the recovery files cover those
// written.
TEST_F(Recovery, CompressedSplitProtectsThePiecesItWrote) {
  MakeFolder(Path("set"));
  const std::string bytes = TextBytes(2000000) + NoiseBytes(2000000, 80);
  app.Start();
  FillSplit(Source("data.bin", bytes), Path("set"), "S_data");
  app.Tick(app.split(), splitpage::kCompress, true);
  app.Tick(app.split(), splitpage::kRecovery, true);
  app.SetText(app.split(), splitpage::kRecoveryPercent, "40");
  app.Press(app.split(), splitpage::kSplit);
  // Three pieces of 1350 KB planned; compressed, two.
  ExpectBox(caption::kSuccess,
            std::string(says::kSplitDone) +
                "\n已创建恢复文件 S_data.par2 和 1 个卷文件（1 个恢复块，2 个数据块）。");
  EXPECT_EQ(FilesIn(Path("set")), (std::vector<std::string>{"S_data.000", "S_data.001",
                                                            "S_data.par2", "S_data.vol0+1.par2"}));
}

TEST_F(Recovery, PercentageOutsideOneToHundredIsRefusedBeforeTheSplit) {
  MakeFolder(Path("set"));
  app.Start();
  FillSplit(Source("data.bin", NoiseBytes(100000, 79)), Path("set"), "S_data");
  app.Tick(app.split(), splitpage::kRecovery, true);
  for (const char* percent : {"0", "101", ""}) {
    SCOPED_TRACE(percent);
    app.SetText(app.split(), splitpage::kRecoveryPercent, percent);
    app.Press(app.split(), splitpage::kSplit);
    MessageBoxInfo box = ExpectBox(caption::kError, said::kBadPercent);
    EXPECT_TRUE(box.has_icon);
    EXPECT_TRUE(app.WaitUntil([&] {
      return app.Focus() == app.Item(app.split(), splitpage::kRecoveryPercent);
    })) << "the percentage has the focus";
    EXPECT_EQ(FilesIn(Path("set")), std::vector<std::string>{});
  }
}

struct Loss {
  const char* name;
  void (*apply)(const std::vector<std::string>& pieces);  // the pieces' paths
  // Only damage in place, which the join's checksum finds: the failure box
  // first. A piece missing is rebuilt before the join, with no box before
  // the join's own.
  bool checksum_fails;
  const char* rebuilt;
};

void PrintTo(const Loss& value, std::ostream* os) { *os << value.name; }

class RecoveryJoin : public Recovery, public ::testing::WithParamInterface<Loss> {};

TEST_P(RecoveryJoin, RebuildsThePiecesJoinsAndNamesThem) {
  const Loss& loss = GetParam();
  MakeSet();
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) paths.push_back(Piece(i));
  loss.apply(paths);
  StartOnJoinPage();
  app.Press(app.join(), joinpage::kJoin);
  // The first join kept what failed its checksum: the second one's success
  // removes it and says so.
  std::string removed;
  if (loss.checksum_fails) {
    ExpectBox(caption::kFailed, says::kJoinFailed);
    removed = "\n已删除之前合并失败留下的文件: " + Output() + ".incomplete";
  }
  MessageBoxInfo box = ExpectBox(caption::kSuccess, std::string(says::kJoined) + removed +
                                                        said::kRebuilt + loss.rebuilt);
  EXPECT_TRUE(box.has_icon);
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
  EXPECT_FALSE(Exists(Output() + ".incomplete")) << "the first join's partial output stays";
  ExpectPiecesAsMade();
}

void Remove(const std::string& path) { RemoveFile(path); }
void Flip(const std::string& path, size_t at) {
  std::string bytes = ReadBytes(path);
  bytes[at] ^= 0x20;
  WriteBytes(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, RecoveryJoin,
    ::testing::Values(
        Loss{"deleted_piece", [](const std::vector<std::string>& p) { Remove(p[2]); }, false,
             "\nS_data.002"},
        Loss{"damaged_piece", [](const std::vector<std::string>& p) { Flip(p[3], 100000); },
             true, "\nS_data.003"},
        // Up to the redundancy: one deleted, two damaged (the first piece
        // among them); the deleted one has the set repaired before the
        // join, which finds the damaged ones too.
        Loss{"three_pieces",
             [](const std::vector<std::string>& p) {
               Remove(p[5]);
               Flip(p[0], 200000);
               Flip(p[1], 511999);
             },
             false, "\nS_data.000\nS_data.001\nS_data.005"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, OneBlockBeyondTheRedundancyIsReportedAndNothingChanges) {
  MakeSet();
  for (int i : {1, 2, 3, 4}) RemoveFile(Piece(i));
  StartOnJoinPage();
  app.Press(app.join(), joinpage::kJoin);
  ExpectBox(caption::kError, says::MissingPiece(Piece(1)), IDNO);
  ExpectBox(caption::kWarning, says::kAbandoned);
  MessageBoxInfo box = ExpectBox(
      caption::kError,
      "恢复文件不足，无法重建丢失或损坏的分割文件: 还需要 1 个恢复块。没有更改任何文件。");
  EXPECT_TRUE(box.has_icon);
  ExpectQuiet(500);
  std::vector<std::string> left = files_;
  left.erase(std::remove_if(left.begin(), left.end(),
                            [](const std::string& n) {
                              return n == "S_data.001" || n == "S_data.002" ||
                                     n == "S_data.003" || n == "S_data.004";
                            }),
             left.end());
  EXPECT_EQ(FilesIn(Path("set")), left);
  EXPECT_TRUE(ReadBytes(Piece(0)) == pieces_[0]);
  EXPECT_TRUE(ReadBytes(Piece(5)) == pieces_[5]);
  EXPECT_FALSE(Exists(Output()));
}

TEST_F(Recovery, InformationBoxCountsTheRecoveryBlocks) {
  MakeSet();
  app.Start();
  app.ShowPage(1);
  app.SetText(app.join(), joinpage::kSource, Piece(0));
  app.Press(app.join(), joinpage::kShowInfo);
  EXPECT_EQ(app.Text(app.join(), joinpage::kInfoBox),
            says::Summary("S_data", "data.bin", 2, false, false) +
                "恢复文件:\t\t3 个恢复块，6 个数据块\n");
}

}  // namespace
}  // namespace kelvaros::ui
