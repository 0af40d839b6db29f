// Start-up: what every page shows on a fresh start, which page the command
// line brings to the front, and what the switches -s, /v and /j do with the
// file named after them.
#include <algorithm>
#include <regex>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

class Startup : public UiTest {};

TEST_F(Startup, MainWindowShowsReadyAndTheSplitPage) {
  app.Start();
  EXPECT_EQ(app.TextOf(app.main()), "Kelvaros");
  EXPECT_EQ(app.Status(), says::kReady);
  EXPECT_EQ(app.Text(app.main(), mainwin::kExit), "退出(&X)");
  EXPECT_EQ(app.Text(app.main(), mainwin::kAbout), "关于(&A)");
  EXPECT_EQ(app.Text(app.main(), mainwin::kHelp), "帮助(&H)");
  EXPECT_EQ(app.Progress(), 0);
  EXPECT_EQ(app.CurrentPage(), app.split());
  EXPECT_TRUE(IsWindowVisible(app.split()));
  EXPECT_FALSE(IsWindowVisible(app.join()));
  EXPECT_FALSE(IsWindowVisible(app.options()));
}

TEST_F(Startup, SplitPageDefaults) {
  app.Start();
  HWND page = app.split();
  using namespace splitpage;
  EXPECT_EQ(app.Text(page, kSplit), "分割(&S)");
  EXPECT_TRUE(app.Checked(page, kBySize));
  EXPECT_FALSE(app.Checked(page, kByCount));
  EXPECT_EQ(app.Text(page, kValueLabel), "文件大小:");
  EXPECT_EQ(app.Text(page, kValue), "1350");
  EXPECT_TRUE(app.Checked(page, kKB));
  EXPECT_FALSE(app.Checked(page, kMB));
  EXPECT_TRUE(app.Visible(page, kKB));
  EXPECT_TRUE(app.Visible(page, kMB));
  EXPECT_EQ(app.ListSelection(page, kPresets), 0);
  std::vector<std::string> presets = app.ListItems(page, kPresets);
  ASSERT_FALSE(presets.empty());
  EXPECT_EQ(presets[0], "1.44 MB 软盘");
  for (int box : {kEncrypt, kSelfJoining, kKeepExtension, kCompress}) {
    EXPECT_FALSE(app.Checked(page, box)) << "check box " << box;
    EXPECT_TRUE(app.Enabled(page, box)) << "check box " << box;
  }
  EXPECT_FALSE(app.Visible(page, kPassword));
  EXPECT_FALSE(app.Visible(page, kPasswordLabel));
  for (int field : {kSource, kFolder, kBase})
    EXPECT_EQ(app.Text(page, field), "") << "field " << field;
  // The note tells how much the joiner program adds to a self-joining piece.
  std::smatch note;
  std::string text = app.Text(page, kJoinerNote);
  ASSERT_TRUE(std::regex_match(text, note, std::regex("\\(文件大小将增加 ([0-9]+) KB\\)"))) << text;
  // The joiner program is built beside the window program when this build
  // carries one; without it the note says 0 KB.
  std::string joiner = ProgramPath("KELVAROS_JOINER", "kelvaros-joiner.exe");
  EXPECT_EQ(std::stoull(note[1]), SizeOf(joiner) / 1024) << joiner;
}

TEST_F(Startup, JoinPageDefaults) {
  app.Start();
  HWND page = app.join();
  EXPECT_EQ(app.Text(page, joinpage::kJoin), "合并(&J)");
  EXPECT_EQ(app.Text(page, joinpage::kShowInfo), "查看文件信息(&I)");
  EXPECT_EQ(app.Text(page, joinpage::kSource), "");
  EXPECT_EQ(app.Text(page, joinpage::kFolder), "");
  EXPECT_EQ(app.Text(page, joinpage::kInfoBox), "");
}

TEST_F(Startup, OptionsPageDefaults) {
  app.Start();
  HWND page = app.options();
  using namespace optionspage;
  EXPECT_FALSE(app.Checked(page, kDeleteSource));
  EXPECT_FALSE(app.Checked(page, kDeletePieces));
  EXPECT_FALSE(app.Checked(page, kNoChecksum));
  EXPECT_EQ(app.Text(page, kBuffer), "500");
  EXPECT_EQ(app.Text(page, kRate), "25");
  // The sealed cipher; the two old ones for sets that older joiners open.
  EXPECT_TRUE(app.Checked(page, kSealed));
  EXPECT_FALSE(app.Checked(page, kSimpleCipher));
  EXPECT_FALSE(app.Checked(page, kBlowfish));
  HWND bar = app.Item(page, kPriority);
  EXPECT_EQ(app.Send(bar, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(app.Send(bar, TBM_GETRANGEMIN, 0, 0), -2);
  EXPECT_EQ(app.Send(bar, TBM_GETRANGEMAX, 0, 0), 2);
  EXPECT_EQ(app.Send(bar, TBM_GETLINESIZE, 0, 0), 5);
}

// The three ciphers: one group of radio buttons (the sealed one first, and
// the group's tab stop), each choice clearing the other two.
TEST_F(Startup, OptionsPageOffersThreeCiphersOneAtATime) {
  app.Start();
  HWND page = app.options();
  using namespace optionspage;
  const int kCiphers[] = {kSealed, kBlowfish, kSimpleCipher};
  EXPECT_EQ(app.Text(page, kSealed), "使用认证加密 (推荐 - 能发现错误的密码或被改动的文件)(&U)");
  EXPECT_EQ(app.Text(page, kBlowfish), "使用 Blowfish 加密 (旧版兼容 - 供旧版合并程序打开)(&B)");
  EXPECT_EQ(app.Text(page, kSimpleCipher), "使用一种简单的加密 (旧版兼容 - 供旧版合并程序打开)(&L)");
  for (int id : kCiphers) {
    LONG style = GetWindowLongW(app.Item(page, id), GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON) << id;
    EXPECT_EQ((style & WS_GROUP) != 0, id == kSealed) << id << ": where the group begins";
    EXPECT_EQ((style & WS_TABSTOP) != 0, id == kSealed) << id << ": the group's tab stop";
  }
  // In the tab order the three follow each other, the sealed one first.
  std::vector<int> order = app.ChildOrder(page);
  const size_t at = std::find(order.begin(), order.end(), kSealed) - order.begin();
  ASSERT_LE(at + 3, order.size());
  EXPECT_EQ(std::vector<int>(order.begin() + at, order.begin() + at + 3),
            std::vector<int>(std::begin(kCiphers), std::end(kCiphers)));
  for (int chosen : {kBlowfish, kSimpleCipher, kSealed, kSimpleCipher, kBlowfish, kSealed}) {
    app.Choose(page, chosen);
    for (int id : kCiphers) {
      EXPECT_EQ(app.Checked(page, id), id == chosen) << "button " << id << " after " << chosen;
    }
  }
}

// Which page the first argument brings to the front: its second character
// decides, the first is not looked at.
struct PageChoice {
  const char* name;
  std::vector<std::string> args;
  bool join;
};

void PrintTo(const PageChoice& value, std::ostream* os) { *os << value.name; }

class StartPage : public UiTest, public ::testing::WithParamInterface<PageChoice> {};

TEST_P(StartPage, SecondCharacterOfFirstArgumentChoosesThePage) {
  app.Start(GetParam().args, Dir());
  HWND expected = GetParam().join ? app.join() : app.split();
  EXPECT_EQ(app.CurrentPage(), expected);
  EXPECT_TRUE(IsWindowVisible(expected));
  // Without a second argument no page takes up a file.
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), "");
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), "");
  ExpectQuiet(500);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, StartPage,
    ::testing::Values(PageChoice{"none", {}, false}, PageChoice{"slash_s", {"/s"}, false},
                      PageChoice{"dash_S", {"-S"}, false}, PageChoice{"slash_j", {"/j"}, true},
                      PageChoice{"dash_J", {"-J"}, true}, PageChoice{"dash_V", {"-V"}, true},
                      PageChoice{"slash_v", {"/v"}, true}, PageChoice{"any_first_j", {"xj"}, true},
                      PageChoice{"slash_x", {"/x"}, false}, PageChoice{"one_char_j", {"j"}, false},
                      PageChoice{"one_char_v", {"v"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// -s PATH fills the Split page: the path, its folder and the default base
// name ("S_" and the file name up to its first dot).
struct SourceSwitch {
  const char* name;
  const char* file;
  const char* base;
};

void PrintTo(const SourceSwitch& value, std::ostream* os) { *os << value.name; }

class SplitSwitch : public UiTest, public ::testing::WithParamInterface<SourceSwitch> {};

TEST_P(SplitSwitch, FillsSourceFolderAndBaseName) {
  std::string path = Path(GetParam().file);
  app.Start({"-s", path});
  EXPECT_EQ(app.CurrentPage(), app.split());
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), path);
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), Dir());
  EXPECT_EQ(app.Text(app.split(), splitpage::kBase), GetParam().base);
  // The switch fills the page and nothing else: no split starts.
  EXPECT_EQ(app.Text(app.split(), splitpage::kSplit), "分割(&S)");
  ExpectQuiet(500);
  EXPECT_EQ(FilesIn(Dir()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, SplitSwitch,
                         ::testing::Values(SourceSwitch{"one_dot", "backup.tar", "S_backup"},
                                           SourceSwitch{"two_dots", "holiday.2004.avi",
                                                        "S_holiday"},
                                           SourceSwitch{"no_dot", "image", "S_image"},
                                           // Chinese names pass through code page 936 both ways.
                                           SourceSwitch{"chinese", "数据.备份.bin", "S_数据"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, UnknownSwitchLeavesBothPagesEmpty) {
  app.Start({"/x", Path("set.000")});
  EXPECT_EQ(app.CurrentPage(), app.split());
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), "");
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), "");
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), "");
  ExpectQuiet(500);
}

TEST_F(Startup, ViewSwitchShowsTheSummaryOfARealSet) {
  MakeFolder(Path("set"));
  std::string source = Source("data.bin", NoiseBytes(1572864, 1));
  CliSplit({source, "-d", Path("set"), "-s", "500K", "--buffer", "400"});
  std::string first = Path("set\\S_data.000");
  app.Start({"/v", first});
  EXPECT_EQ(app.CurrentPage(), app.join());
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), first);
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), Path("set"));
  EXPECT_EQ(app.Text(app.join(), joinpage::kInfoBox),
            says::Summary("S_data", "data.bin", 1, false, false));
  // Viewing starts no join.
  EXPECT_EQ(app.Text(app.join(), joinpage::kJoin), "合并(&J)");
  ExpectQuiet(500);
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
}

TEST_F(Startup, ViewSwitchOnAMissingFileSaysSoAndFillsTheFields) {
  // A piece at the root of a drive: its folder is the root itself.
  app.Start({"-V", "Z:\\kelvaros-no-such-set.000"});
  ExpectBox(caption::kError, says::kSourceNotFound);
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), "Z:\\kelvaros-no-such-set.000");
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), "Z:\\");
  EXPECT_EQ(app.Text(app.join(), joinpage::kInfoBox), "");
}

TEST_F(Startup, JoinSwitchJoinsARealSetAtOnce) {
  MakeFolder(Path("set"));
  std::string bytes = NoiseBytes(3000000, 2);
  std::string source = Source("data.bin", bytes);
  CliSplit({source, "-d", Path("set")});
  ASSERT_TRUE(Exists(Path("set\\S_data.002")));
  app.Start({"/j", Path("set\\S_data.000")});
  EXPECT_EQ(app.CurrentPage(), app.join());
  ExpectBox(caption::kSuccess, says::kJoined);
  // The rebuilt file lands in the piece's folder under its recorded name.
  ASSERT_TRUE(Exists(Path("set\\data.bin")));
  EXPECT_TRUE(ReadBytes(Path("set\\data.bin")) == bytes)
      << "the joined file differs from the source";
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), Path("set\\S_data.000"));
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), Path("set"));
  EXPECT_TRUE(app.WaitForText(app.join(), joinpage::kJoin, says::kJoinButton));
}

TEST_F(Startup, JoinSwitchWithoutFolderPartReportsMissingFields) {
  MakeFolder(Path("set"));
  CliSplit({Source("data.bin", NoiseBytes(100000, 3)), "-d", Path("set")});
  app.Start({"-j", "S_data.000"}, Path("set"));
  ExpectBox(caption::kError, says::kFieldsMissing);
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), "S_data.000");
  EXPECT_EQ(app.Text(app.join(), joinpage::kFolder), "");
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
}

}  // namespace
}  // namespace kelvaros::ui
