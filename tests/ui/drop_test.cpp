// Files dropped on the main window (WM_DROPFILES with an HDROP, as the shell
// sends it) and a path named alone on the command line (a file dropped on
// the program's icon): a first piece or a self-joining executable, told by
// its trailer and not by its name, goes to the Join page; any other file to
// the Split page; a folder to the destination field of the page in front.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

class Drop : public UiTest {
 protected:
  void DropOn(const std::vector<std::string>& paths) {
    app.DropFiles(paths);
    app.Sync();
  }
  void ExpectOnSplitPage(const std::string& path, const std::string& base) {
    EXPECT_EQ(app.CurrentPage(), app.split());
    EXPECT_EQ(app.Text(app.split(), splitpage::kSource), path);
    EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), Dir());
    EXPECT_EQ(app.Text(app.split(), splitpage::kBase), base);
    EXPECT_EQ(app.Text(app.join(), joinpage::kSource), "");
  }
  void ExpectOnJoinPage(const std::string& path, const std::string& folder) {
    EXPECT_EQ(app.CurrentPage(), app.join());
    EXPECT_EQ(app.Text(app.join(), joinpage::kSource), path);
    EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), folder);
    EXPECT_EQ(app.Text(app.split(), splitpage::kSource), "");
  }
};

enum class Kind { kPlain, kNamedLikePiece, kFirstPiece, kRenamedFirstPiece, kSelfJoining };

struct Dropped {
  const char* name;
  Kind kind;
  bool join;  // goes to the Join page
};

void PrintTo(const Dropped& value, std::ostream* os) { *os << value.name; }

class DroppedFile : public Drop, public ::testing::WithParamInterface<Dropped> {
 protected:
  // The file of this kind; *folder: the folder it lies in.
  std::string Make(Kind kind, std::string* folder) {
    *folder = Dir();
    switch (kind) {
      case Kind::kPlain:
        return Source("notes.txt", TextBytes(5000));
      case Kind::kNamedLikePiece:
        return Source("fake.000", NoiseBytes(5000, 7));
      default:
        break;
    }
    MakeFolder(Path("set"));
    *folder = Path("set");
    std::string source = Source("data.bin", NoiseBytes(1200000, 8));
    if (kind == Kind::kSelfJoining) {
      CliSplit({source, "--sfx", "-d", Path("set"), "-n", "S_data", "-s", "500K", "--buffer", "400"});
      return Path("set\\S_data.exe");
    }
    CliSplit({source, "-d", Path("set"), "-s", "500K", "--buffer", "400"});
    if (kind == Kind::kFirstPiece) return Path("set\\S_data.000");
    MoveFile(Path("set\\S_data.000"), Path("set\\first.bin"));
    return Path("set\\first.bin");
  }
};

TEST_P(DroppedFile, GoesToThePageItBelongsToWhenDroppedOrNamedOnTheCommandLine) {
  const Dropped& dropped = GetParam();
  std::string folder;
  const std::string path = Make(dropped.kind, &folder);
  const std::string base = dropped.kind == Kind::kPlain ? "S_notes" : "S_fake";

  // Dropped on the window while the other page is in front: the page changes.
  app.Start();
  app.ShowPage(dropped.join ? 0 : 1);
  DropOn({path});
  if (dropped.join) {
    ExpectOnJoinPage(path, folder);
    // The set's information shows at once (a renamed first piece's box
    // stays as it was, as the information button leaves it).
    if (dropped.kind != Kind::kRenamedFirstPiece)
      EXPECT_NE(app.Text(app.join(), joinpage::kInfoBox).find("S_data"), std::string::npos)
          << app.Text(app.join(), joinpage::kInfoBox);
  } else {
    ExpectOnSplitPage(path, base);
  }
  ExpectQuiet(300);

  // Named alone on the command line.
  app.Start({path});
  if (dropped.join) {
    ExpectOnJoinPage(path, folder);
  } else {
    ExpectOnSplitPage(path, base);
  }
  ExpectQuiet(300);
  // Nothing was split or joined.
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DroppedFile,
    ::testing::Values(Dropped{"plain_file", Kind::kPlain, false},
                      Dropped{"named_like_a_piece", Kind::kNamedLikePiece, false},
                      Dropped{"first_piece", Kind::kFirstPiece, true},
                      Dropped{"renamed_first_piece", Kind::kRenamedFirstPiece, true},
                      Dropped{"self_joining", Kind::kSelfJoining, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drop, FolderFillsTheDestinationOfThePageInFront) {
  MakeFolder(Path("target"));
  const std::string target = Path("target");
  app.Start();
  DropOn({target});
  EXPECT_EQ(app.CurrentPage(), app.split());
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), target);
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), "");

  app.ShowPage(1);
  DropOn({Dir()});
  EXPECT_EQ(app.CurrentPage(), app.join());
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), Dir());
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), "");
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), target);

  // The Options page has no destination: nothing changes.
  app.ShowPage(2);
  DropOn({target});
  EXPECT_EQ(app.CurrentPage(), app.options());
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), Dir());
  ExpectQuiet(300);

  // A folder named alone on the command line fills the Split page's.
  app.Start({target});
  EXPECT_EQ(app.CurrentPage(), app.split());
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), target);
}

TEST_F(Drop, SeveralFilesAtOnceTakeTheFirstAndTellTheUser) {
  const std::string first = Source("first.txt", TextBytes(1000));
  const std::string second = Source("second.txt", TextBytes(2000));
  app.Start();
  app.ShowPage(1);
  app.DropFiles({first, second});
  MessageBoxInfo box =
      ExpectBox(caption::kWarning, "一次只能拖放一个文件！只使用第一个文件: " + first);
  EXPECT_EQ(box.owner, app.main());
  ExpectOnSplitPage(first, "S_first");
  ExpectQuiet(300);
}

}  // namespace
}  // namespace kelvaros::ui
