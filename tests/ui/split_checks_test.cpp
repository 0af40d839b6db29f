// The checks a split press makes before anything is written: one message
// box per refused input, in a fixed order (the first failing check speaks),
// caption "错误", error icon, one OK button; and inputs that pass the checks
// and reach the engine (which then reports the missing source).
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace splitpage;

struct Inputs {
  std::string dir;      // scratch folder
  std::string missing;  // a source that does not exist
};

void Type(App& a, int id, const std::string& text) { a.SetText(a.split(), id, text); }
void Option(App& a, int id, const std::string& text) { a.SetText(a.options(), id, text); }
void Crypt(App& a, const std::string& password) {
  a.Tick(a.split(), kEncrypt, true);
  Type(a, kPassword, password);
}
void Count(App& a, const std::string& value) {
  a.Choose(a.split(), kByCount);
  Type(a, kValue, value);
}
void Megabytes(App& a, const std::string& value) {
  a.Choose(a.split(), kMB);
  Type(a, kValue, value);
}
void SelfJoining(App& a) { a.Tick(a.split(), kSelfJoining, true); }
void Dvd(App& a) { a.ChooseListItem(a.split(), kPresets, "4.7 GB DVD"); }
void Missing(App& a, const Inputs& in) { Type(a, kSource, in.missing); }

using Setup = void (*)(App&, const Inputs&);

struct Check {
  const char* name;
  Setup setup;
  const char* text;
};

void PrintTo(const Check& value, std::ostream* os) { *os << value.name; }

// Every case starts from a fresh program with the source (3,000,000 bytes),
// destination folder and base name filled in and the defaults elsewhere
// (by size, 1350 KB; buffer 500 KB, rate 25).
const Check kChecks[] = {
    // The size or count field.
    {"size_letters", [](App& a, const Inputs&) { Type(a, kValue, "abc"); }, says::kBadSize},
    {"size_empty", [](App& a, const Inputs&) { Type(a, kValue, ""); }, says::kBadSize},
    {"size_zero", [](App& a, const Inputs&) { Type(a, kValue, "0"); }, says::kBadSize},
    {"size_blanks_zero", [](App& a, const Inputs&) { Type(a, kValue, "  0"); }, says::kBadSize},
    {"count_letters", [](App& a, const Inputs&) { Count(a, "abc"); }, says::kBadCount},
    {"count_zero", [](App& a, const Inputs&) { Count(a, "0"); }, says::kBadCount},
    {"size_before_password",
     [](App& a, const Inputs&) {
       Type(a, kValue, "x");
       Crypt(a, "");
     },
     says::kBadSize},
    // The password, checked only when "加密？" is ticked.
    {"password_empty", [](App& a, const Inputs&) { Crypt(a, ""); }, says::kBadPassword},
    {"password_before_fields",
     [](App& a, const Inputs&) {
       Crypt(a, "");
       Type(a, kSource, "");
       Type(a, kFolder, "");
       Type(a, kBase, "");
     },
     says::kBadPassword},
    {"password_100_bytes", [](App& a, const Inputs&) { Crypt(a, AsciiPassword(100)); },
     says::kPasswordTooLong},
    // 50 Chinese characters are 100 bytes in code page 936.
    {"password_50_chinese", [](App& a, const Inputs&) { Crypt(a, CjkPassword(50)); },
     says::kPasswordTooLong},
    // The three path fields.
    {"source_empty", [](App& a, const Inputs&) { Type(a, kSource, ""); }, says::kFieldsMissing},
    {"folder_empty", [](App& a, const Inputs&) { Type(a, kFolder, ""); }, says::kFieldsMissing},
    {"base_empty", [](App& a, const Inputs&) { Type(a, kBase, ""); }, says::kFieldsMissing},
    {"fields_before_options",
     [](App& a, const Inputs&) {
       Type(a, kBase, "");
       Option(a, optionspage::kBuffer, "0");
     },
     says::kFieldsMissing},
    // Self-joining pieces are limited to 4,000 MB.
    {"self_joining_dvd",
     [](App& a, const Inputs&) {
       SelfJoining(a);
       Dvd(a);
     },
     says::kSfxTooLargeBySize},
    {"self_joining_4001_mb",
     [](App& a, const Inputs&) {
       SelfJoining(a);
       Megabytes(a, "4001");
     },
     says::kSfxTooLargeBySize},
    {"self_joining_one_piece_of_a_huge_file",
     [](App& a, const Inputs& in) {
       std::string huge = in.dir + "\\huge.bin";
       MakeSparseFile(huge, 4194304001ull);
       Type(a, kSource, huge);
       SelfJoining(a);
       Count(a, "1");
     },
     says::kSfxTooLargeByCount},
    {"self_joining_before_options",
     [](App& a, const Inputs&) {
       SelfJoining(a);
       Dvd(a);
       Option(a, optionspage::kBuffer, "0");
     },
     says::kSfxTooLargeBySize},
    // The Options page's buffer size and transfer rate.
    {"buffer_zero", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, "0"); },
     says::kBadBuffer},
    {"buffer_letters", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, "abc"); },
     says::kBadBuffer},
    {"buffer_empty", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, ""); },
     says::kBadBuffer},
    {"buffer_399", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, "399"); },
     says::kBufferTooSmall},
    {"buffer_negative", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, "-5"); },
     says::kBufferTooSmall},
    {"buffer_before_rate",
     [](App& a, const Inputs&) {
       Option(a, optionspage::kBuffer, "0");
       Option(a, optionspage::kRate, "1");
     },
     says::kBadBuffer},
    {"rate_1", [](App& a, const Inputs&) { Option(a, optionspage::kRate, "1"); }, says::kBadRate},
    {"rate_200", [](App& a, const Inputs&) { Option(a, optionspage::kRate, "200"); },
     says::kBadRate},
    {"rate_empty", [](App& a, const Inputs&) { Option(a, optionspage::kRate, ""); },
     says::kBadRate},
    {"rate_letters", [](App& a, const Inputs&) { Option(a, optionspage::kRate, "abc"); },
     says::kBadRate},
    // The buffer has to be smaller than a piece.
    {"buffer_equals_piece", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, "1350"); },
     says::kBufferNotBelowPiece},
    {"buffer_above_piece", [](App& a, const Inputs&) { Option(a, optionspage::kBuffer, "2000"); },
     says::kBufferNotBelowPiece},
    // By count a missing source has size 0, so every piece is 8 bytes.
    {"count_of_missing_source",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Count(a, "3");
     },
     says::kBufferNotBelowPiece},
    // 3,000,000 bytes in 8 pieces: 375,008 bytes each, below 500 KB.
    {"count_too_many", [](App& a, const Inputs&) { Count(a, "8"); }, says::kBufferNotBelowPiece},

    // Inputs that pass every check: the engine reports the missing source.
    {"accepted_missing_source", [](App& a, const Inputs& in) { Missing(a, in); },
     says::kSourceNotOpened},
    {"accepted_buffer_1349",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Option(a, optionspage::kBuffer, "1349");
     },
     says::kSourceNotOpened},
    {"accepted_buffer_400",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Option(a, optionspage::kBuffer, "400");
     },
     says::kSourceNotOpened},
    {"accepted_rate_2",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Option(a, optionspage::kRate, "2");
     },
     says::kSourceNotOpened},
    {"accepted_rate_199",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Option(a, optionspage::kRate, "199");
     },
     says::kSourceNotOpened},
    {"accepted_password_99_bytes",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Crypt(a, AsciiPassword(99));
     },
     says::kSourceNotOpened},
    {"accepted_password_99_bytes_chinese",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Crypt(a, CjkPassword(49) + "a");
     },
     says::kSourceNotOpened},
    // A long password in the hidden field is not looked at.
    {"accepted_password_when_not_encrypting",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       Crypt(a, AsciiPassword(200));
       a.Tick(a.split(), kEncrypt, false);
     },
     says::kSourceNotOpened},
    {"accepted_self_joining_4000_mb",
     [](App& a, const Inputs& in) {
       Missing(a, in);
       SelfJoining(a);
       Megabytes(a, "4000");
     },
     says::kSourceNotOpened},
};

class SplitCheck : public UiTest, public ::testing::WithParamInterface<Check> {};

TEST_P(SplitCheck, ShowsItsMessageAndWritesNothing) {
  MakeFolder(Path("out"));
  std::string source = Source("data.bin", NoiseBytes(3000000, 11));
  app.Start();
  FillSplit(source, Path("out"), "S_data");
  GetParam().setup(app, Inputs{Dir(), Path("missing.bin")});
  app.Press(app.split(), kSplit);
  MessageBoxInfo box = ExpectBox(caption::kError, GetParam().text);
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  EXPECT_TRUE(app.WaitForText(app.split(), kSplit, says::kSplitButton)) << "the button returns to 分割";
  ExpectQuiet(300);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{}) << "nothing is written";
  EXPECT_TRUE(Exists(source));
}

INSTANTIATE_TEST_SUITE_P(Inputs, SplitCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// A size or count that reads as 0 is emptied and gets the keyboard focus.
struct BadValue {
  const char* name;
  bool by_count;
  const char* value;
  const char* text;
};

void PrintTo(const BadValue& value, std::ostream* os) { *os << value.name; }

class SplitBadValue : public UiTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(SplitBadValue, EmptiesAndFocusesTheField) {
  app.Start();
  FillSplit(Source("data.bin", "x"), Dir(), "S_data");
  if (GetParam().by_count) app.Choose(app.split(), kByCount);
  app.SetText(app.split(), kValue, GetParam().value);
  // The focus starts elsewhere.
  app.Choose(app.split(), kEncrypt);
  app.Press(app.split(), kSplit);
  ExpectBox(caption::kError, GetParam().text);
  EXPECT_EQ(app.Text(app.split(), kValue), "");
  HWND field = app.Item(app.split(), kValue);
  EXPECT_TRUE(app.WaitUntil([&] { return app.Focus() == field; }, 5000))
      << "the focus is on control " << GetDlgCtrlID(app.Focus());
  // The other fields keep what was typed.
  EXPECT_EQ(app.Text(app.split(), kBase), "S_data");
}

INSTANTIATE_TEST_SUITE_P(Values, SplitBadValue,
                         ::testing::Values(BadValue{"size_letters", false, "abc", says::kBadSize},
                                           BadValue{"size_zero", false, "0", says::kBadSize},
                                           BadValue{"count_letters", true, "xyz", says::kBadCount}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaros::ui
