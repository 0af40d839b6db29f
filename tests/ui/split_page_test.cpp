// The Split page's own behaviour: media presets, by size and by count, the
// self-joining box locking "keep extension", the encrypt box showing the
// password field.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace splitpage;

// One row gives the list text of a media preset and the number and unit that choosing it must
// produce, with megabytes false meaning KB. The one table of rows serves both the check of the
// list's contents and the parameterised check of each choice.
struct Preset {
  const char* name;
  const char* text;
  const char* value;
  bool megabytes;
};

// GoogleTest finds this overload by the argument's type, so a failing case is reported by its name
// instead of a dump of the struct's bytes.
void PrintTo(const Preset& value, std::ostream* os) { *os << value.name; }

// Order matters here: the list test compares the whole sequence, and PresetChoice picks rows 0 and
// 3 by index as its KB and MB starting points. The names become test names, so they must be unique
// and hold only letters, digits and underscores.
const Preset kMedia[] = {
    {"floppy", "1.44 MB 软盘", "1350", false}, {"zip100", "100 MB ZIP", "95", true},
    {"zip250", "250 MB ZIP", "238", true},     {"dvd", "4.7 GB DVD", "4470", true},
    {"cd650", "650 MB CD-R", "648", true},     {"cd700", "700 MB CD-R", "699", true},
};

class SplitPage : public UiTest {};

TEST_F(SplitPage, PresetListHoldsTheSixMediaInOrder) {
  app.Start();
  std::vector<std::string> expected;
  for (const Preset& p : kMedia) expected.push_back(p.text);
  EXPECT_EQ(app.ListItems(app.split(), kPresets), expected);
}

TEST_F(SplitPage, TabKeyFollowsTheFieldsInOrder) {
  app.Start();
  std::vector<int> order = app.ChildOrder(app.split());
  const std::vector<int> expected = {
      kSource,          kBrowse,     kFolder,  kChoose,   kBase,     kKeepExtension,
      kBySize,          kByCount,    kValue,   kKB,       kMB,       kPresets,
      kSelfJoining,     kSfxOptions, kEncrypt, kPassword, kCompress, kRecovery,
      kRecoveryPercent, kSplit};
  // Whole vectors are compared, so a control added, removed or moved in what ChildOrder returns
  // needs the same change in the expected list.
  EXPECT_EQ(order, expected);
}

class PresetChoice : public UiTest, public ::testing::WithParamInterface<Preset> {};

TEST_P(PresetChoice, PutsValueAndUnitIntoTheSizeFields) {
  app.Start();
  HWND page = app.split();
  // Start from a different preset, so that every field has to change.
  const Preset& other = GetParam().megabytes ? kMedia[0] : kMedia[3];
  // For zip100 the page first goes to the floppy's 1350 KB and must then reach 95 MB. The floppy
  // row starts from the DVD's 4470 MB instead.
  app.ChooseListItem(page, kPresets, other.text);
  app.ChooseListItem(page, kPresets, GetParam().text);
  EXPECT_EQ(app.Text(page, kValue), GetParam().value);
  EXPECT_EQ(app.Checked(page, kMB), GetParam().megabytes);
  // Both unit buttons are read, so having neither or both ticked fails too.
  EXPECT_EQ(app.Checked(page, kKB), !GetParam().megabytes);
  EXPECT_TRUE(app.Checked(page, kBySize)) << "a preset does not change the mode";
}

INSTANTIATE_TEST_SUITE_P(Media, PresetChoice, ::testing::ValuesIn(kMedia),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitPage, ByCountEmptiesTheFieldAndHidesTheUnits) {
  app.Start();
  HWND page = app.split();
  // The DVD differs from the start-up preset in value and unit, so the return to by size below
  // can't pass by merely restoring 1350 KB.
  app.ChooseListItem(page, kPresets, "4.7 GB DVD");
  app.Choose(page, kByCount);
  EXPECT_TRUE(app.Checked(page, kByCount));
  EXPECT_FALSE(app.Checked(page, kBySize));
  EXPECT_EQ(app.Text(page, kValueLabel), "文件数量:");
  EXPECT_EQ(app.Text(page, kValue), "");
  EXPECT_FALSE(app.Visible(page, kKB));
  EXPECT_FALSE(app.Visible(page, kMB));

  // Back to by size: the selected preset's value and unit return.
  app.SetText(page, kValue, "7");
  // The 7 typed as a count must not survive as a size; 4470 comes from the preset still selected
  // in the list.
  app.Choose(page, kBySize);
  EXPECT_EQ(app.Text(page, kValueLabel), "文件大小:");
  EXPECT_EQ(app.Text(page, kValue), "4470");
  EXPECT_TRUE(app.Visible(page, kKB));
  EXPECT_TRUE(app.Visible(page, kMB));
  EXPECT_TRUE(app.Checked(page, kMB));
  EXPECT_FALSE(app.Checked(page, kKB));
}

TEST_F(SplitPage, BySizeAgainRestoresThePresetOverATypedSize) {
  app.Start();
  HWND page = app.split();
  app.SetText(page, kValue, "777");
  app.Choose(page, kMB);
  // By size is already the mode here, since the test never left it. Choosing it again must still
  // reload the preset, replacing both the typed 777 and the MB unit.
  app.Choose(page, kBySize);
  EXPECT_EQ(app.Text(page, kValue), "1350");
  EXPECT_TRUE(app.Checked(page, kKB));
  EXPECT_FALSE(app.Checked(page, kMB));
}

TEST_F(SplitPage, PresetInCountModeFillsTheCountField) {
  app.Start();
  HWND page = app.split();
  app.Choose(page, kByCount);
  app.ChooseListItem(page, kPresets, "100 MB ZIP");
  // The preset's number goes in unconverted: the 95 that means megabytes by size stands here as a
  // count.
  EXPECT_EQ(app.Text(page, kValue), "95");
  EXPECT_TRUE(app.Checked(page, kByCount)) << "a preset does not change the mode";
  EXPECT_EQ(app.Text(page, kValueLabel), "文件数量:");
  EXPECT_FALSE(app.Visible(page, kKB));
  EXPECT_FALSE(app.Visible(page, kMB));
  // The unit is set all the same, ready for by size.
  EXPECT_TRUE(app.Checked(page, kMB));
  EXPECT_FALSE(app.Checked(page, kKB));
}

// The base name follows the source field while the user has not typed one.
// Each row: a base name typed first (or nothing), the source texts typed one
// after another, the base name then.
struct Following {
  const char* name;
  // nullptr means the base field is never touched, leaving it to follow the source.
  const char* typed_base;
  std::vector<std::string> sources;
  const char* base;
};

void PrintTo(const Following& value, std::ostream* os) { *os << value.name; }

class BaseNameFollowing : public UiTest, public ::testing::WithParamInterface<Following> {};

TEST_P(BaseNameFollowing, TheSourceField) {
  app.Start();
  HWND page = app.split();
  if (GetParam().typed_base != nullptr) app.SetText(page, kBase, GetParam().typed_base);
  // Only the final base name is checked. In the "typed" row, a name derived from the first text
  // must not count as the user's own, or the second text could not replace it with S_docs.
  for (const std::string& source : GetParam().sources) app.SetText(page, kSource, source);
  EXPECT_EQ(app.Text(page, kBase), GetParam().base);
}

// The expected names drop folder and extension and put "S_" in front. An empty source gives an
// empty base, not a bare "S_".
INSTANTIATE_TEST_SUITE_P(
    Sources, BaseNameFollowing,
    ::testing::Values(
        Following{"typed", nullptr, {"D:\\d", "D:\\docs.tar"}, "S_docs"},
        Following{"replaced", nullptr, {"D:\\holiday video 2026.avi", "D:\\docs.tar"}, "S_docs"},
        Following{"emptied", nullptr, {"D:\\docs.tar", ""}, ""},
        Following{"own_base_kept", "mine", {"D:\\docs.tar"}, "mine"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitPage, ABaseNameTypedAfterTheSourceStaysWhenTheSourceChanges) {
  app.Start();
  HWND page = app.split();
  app.SetText(page, kSource, "D:\\docs.tar");
  app.SetText(page, kBase, "mine");
  app.SetText(page, kSource, "D:\\other.tar");
  EXPECT_EQ(app.Text(page, kBase), "mine");
  // Emptied by the user: it follows the source again.
  app.SetText(page, kBase, "");
  // The base is checked only after this new source arrives, so the test doesn't settle what the
  // field shows right after being emptied.
  app.SetText(page, kSource, "D:\\third.tar");
  EXPECT_EQ(app.Text(page, kBase), "S_third");
}

struct KeepState {
  const char* name;
  bool keep;
};

void PrintTo(const KeepState& value, std::ostream* os) { *os << value.name; }

class SelfJoiningBox : public UiTest, public ::testing::WithParamInterface<KeepState> {};

// Both starting states are run because a page that forced the box to one fixed state would still
// pass with the other left out.
TEST_P(SelfJoiningBox, LocksKeepExtensionAndKeepsItsState) {
  app.Start();
  HWND page = app.split();
  app.Tick(page, kKeepExtension, GetParam().keep);
  app.Tick(page, kSelfJoining, true);
  EXPECT_FALSE(app.Enabled(page, kKeepExtension));
  EXPECT_EQ(app.Checked(page, kKeepExtension), GetParam().keep);
  // Unlocking is checked separately from locking, as the earlier tick could also be lost at this
  // step.
  app.Tick(page, kSelfJoining, false);
  EXPECT_TRUE(app.Enabled(page, kKeepExtension));
  EXPECT_EQ(app.Checked(page, kKeepExtension), GetParam().keep);
}

INSTANTIATE_TEST_SUITE_P(States, SelfJoiningBox,
                         ::testing::Values(KeepState{"ticked", true}, KeepState{"clear", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitPage, EncryptBoxShowsThePasswordFieldAndKeepsItsText) {
  app.Start();
  HWND page = app.split();
  app.Tick(page, kEncrypt, true);
  EXPECT_TRUE(app.Visible(page, kPassword));
  EXPECT_TRUE(app.Visible(page, kPasswordLabel));
  app.SetText(page, kPassword, "秘密 secret");
  // The field masks what is typed.
  EXPECT_NE(GetWindowLongW(app.Item(page, kPassword), GWL_STYLE) & ES_PASSWORD, 0);
  app.Tick(page, kEncrypt, false);
  EXPECT_FALSE(app.Visible(page, kPassword));
  EXPECT_FALSE(app.Visible(page, kPasswordLabel));
  // The text is read while the field is hidden, which shows that hiding alone doesn't clear it,
  // before the box is ticked again.
  EXPECT_EQ(app.Text(page, kPassword), "秘密 secret");
  app.Tick(page, kEncrypt, true);
  EXPECT_TRUE(app.Visible(page, kPassword));
  EXPECT_EQ(app.Text(page, kPassword), "秘密 secret");
}

}  // namespace
}  // namespace kelvaros::ui
