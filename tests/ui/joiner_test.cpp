// Self-joining executables run as their end user runs them: the joiner
// program at their front reads the trailer, shows the comment, the agreement
// and the password prompt, joins the pieces from the current folder behind
// its small progress window, asks for missing pieces and tells the result.
// The sets are made by the command-line program (and one on the window
// program's Split page); every rebuilt file is compared byte for byte.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/ui/joiner_driver.h"
#include "tests/ui/layout.h"
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace joinerwin;

// The joiner program's texts as its user reads them.
namespace js {
// The texts are compared for equality, line breaks included, so a changed letter in the joiner
// program must be changed here too. kJoinFailed and kJoinFailedEncrypted differ in that the latter
// also names a wrong password as a possible cause.
constexpr char kError[] = "Error";
constexpr char kWarning[] = "Warning";
constexpr char kSuccess[] = "Success";
constexpr char kFailure[] = "Failure";
constexpr char kAborting[] = "Aborting";
constexpr char kBadExecutable[] = "Incorrect self extracting file found! Aborting";
constexpr char kNotAgreed[] = "You didn't agree with the License Agreement, Aborting";
constexpr char kIncorrectPassword[] = "Incorrect Password!";
constexpr char kPasswordTooLong[] = "Password too long!";
constexpr char kAborted[] = "Aborted";
constexpr char kVerifying[] = "Merging complete... Verifying";
constexpr char kJoined[] = "Files joined";
constexpr char kJoinFailed[] =
    "Failure joining files, one or more split files is corrupt\n"
    "Joined file is not identical to original file!";
constexpr char kJoinFailedEncrypted[] =
    "Failure joining files, either one or more split files is corrupt, or you entered an "
    "incorrect password\nJoined file is not identical to original file!";
std::string AlreadyFound(const std::string& name) {
  return "File: " + name + " already found, can not overwrite";
}
std::string NotFound(const std::string& name) {
  return "File: " + name + " not found, please enter disk having this file";
}
std::string Percent(uint64_t value) { return std::to_string(value) + "% Complete"; }
}  // namespace js

// Pieces of 408 KB (a buffer of 400 KB stays below them).
const std::vector<std::string> kSmallPieces = {"-s", "408K", "--buffer", "400"};
// The same 408 KB as in kSmallPieces, in bytes: 417,792. The two must change together. A source of
// 1,000,003 bytes then makes pieces of 417,792, 417,792 and 164,419 bytes, the first of them in
// the executable.
constexpr uint64_t kPieceSize = 408 * 1024;

// Joins option lists. A braced list cannot be an operand of +, which is why single options are
// written out as a full std::vector of strings. The left list is taken by value, so the shared
// constants stay unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Equal bytes, or where they part.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // When one string is the beginning of the other, the loop stops at the shorter one's end, and
  // that length is the byte reported. Sizes and position are printed instead of the contents,
  // which can run to megabytes.
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; the first difference at byte " << at;
}

std::string JoinerProgram() { return ProgramPath("KELVAROS_JOINER_EXE", "kelvaros-joiner.exe"); }

void CopyTo(const std::string& from, const std::string& to) {
  if (!CopyFileW(Widen(from).c_str(), Widen(to).c_str(), FALSE)) {
    throw std::runtime_error("cannot copy " + from + " to " + to);
  }
}

// Fixture for the joiner tests: MakeSet makes a set, `run` starts its executable, and the helpers
// wait for a box or prompt, check it and answer it. The program stops at its dialogs, so a test
// must deal with them in the order in which they appear; one left open keeps the program from
// ending.
class Joiner : public UiTest {
 protected:
  // The description has to come before Kill, since a stopped process has no windows to list. Kill
  // also covers tests that a failed ASSERT left early, with the program still waiting at a dialog.
  void TearDown() override {
    if (HasFailure() && run.Running()) {
      std::printf("The joiner program at the end of the test:\n%s\n", run.Describe().c_str());
    }
    run.Kill();
    UiTest::TearDown();
  }

  // A self-joining set of `source` made by the command-line program in the
  // folder `folder` with base name `base`; returns the executable's path.
  std::string MakeSet(const std::string& source, const std::vector<std::string>& options,
                      const std::string& password = "", const std::string& folder = "set",
                      const std::string& base = "set") {
    MakeFolder(Path(folder));
    // The extra options follow the fixed ones. The path returned is put together from folder and
    // base name, not read from the program, so a split that made no executable shows up at the
    // latest when the caller reads or starts it.
    CliSplit(std::vector<std::string>{source, "--sfx", "-d", Path(folder), "-n", base} + options,
             password);
    return Path(folder + "\\" + base + ".exe");
  }

  // Waits for the next message box of the joiner program, checks it and
  // presses `answer`.
  MessageBoxInfo Expect(const std::string& caption, const std::string& text, int answer = IDOK,
                        const std::vector<HWND>& except = {}) {
    MessageBoxInfo box = run.WaitForMessageBox(except);
    // EXPECT, not ASSERT: a wrong caption or text is noted and the box is still answered, so the
    // program can go on.
    EXPECT_EQ(box.caption, caption) << "box text: " << box.text;
    EXPECT_EQ(box.text, text) << "box caption: " << box.caption;
    bool has_answer =
        std::find(box.buttons.begin(), box.buttons.end(), answer) != box.buttons.end();
    EXPECT_TRUE(has_answer) << "the box \"" << box.text << "\" has no button " << answer;
    // Reads as (has_answer || empty) ? answer : front. A box without the expected button is closed
    // by its first one instead, since pressing a button that is not there could leave the program
    // waiting.
    run.Answer(box.window, has_answer || box.buttons.empty() ? answer : box.buttons.front());
    // The returned record outlives the window: the icon, owner and buttons noted while it was open
    // can still be checked, but its window handle is no longer usable.
    return box;
  }

  // The program ends without showing a message box.
  void ExpectEndWithoutBox() {
    // The wait ends early when the program exits, so the full time passes only if it hangs without
    // a box.
    std::optional<MessageBoxInfo> box = run.MessageBoxWithin(kPatienceMs);
    // A dialog of the program caught while it is made or goes (no caption,
    // no text yet) is no message box: look again.
    if (box && box->caption.empty() && box->text.empty()) box = run.MessageBoxWithin(kPatienceMs);
    if (box) {
      ADD_FAILURE() << "unexpected box \"" << box->caption << "\": " << box->text;
      // Answering the unexpected box lets the program end, so the failure noted is the box and not
      // also a hang.
      run.Answer(box->window, box->buttons.empty() ? IDOK : box->buttons.front());
    }
    EXPECT_TRUE(run.WaitForExit()) << "the program did not end";
  }

  // The program ends after its last box.
  void ExpectEnd() {
    EXPECT_TRUE(run.WaitForExit()) << "the program did not end\n" << run.Describe();
    // Exit codes from 0xC0000000 up are Windows error statuses, such as 0xC0000005 for an access
    // violation, left by a process that died of an exception.
    EXPECT_LT(run.ExitCode(), 0xC0000000u) << "the program crashed";
  }

  // For passwords the prompt accepts, right or wrong: Answer waits until the prompt closes. After
  // an empty or too long password the prompt stays open, so tests of those use SetText and Press
  // instead.
  void TypePassword(const std::string& password) {
    HWND prompt = run.WaitForDialog(kPasswordTitle);
    run.SetText(prompt, kPassword, password);
    run.Answer(prompt, IDOK);
  }

  // "Files joined" over the progress window, which has reached the
  // verification; OK ends the program.
  void ExpectJoined() {
    MessageBoxInfo box = Expect(js::kSuccess, js::kJoined, IDOK);
    EXPECT_TRUE(box.has_icon) << "\"Files joined\" shows the information icon";
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    ExpectEnd();
  }

  // Like ExpectJoined, also checking the progress window behind the box.
  void ExpectJoinedOverTheProgressWindow() {
    // Expect cannot be used, as it closes the box, and the progress window has to be read while
    // the box is still open.
    MessageBoxInfo box = run.WaitForMessageBox();
    HWND progress = run.ProgressWindow();
    // A failed ASSERT returns from this helper alone, with the box still open; the calling test
    // goes on and TearDown ends the program.
    ASSERT_NE(progress, nullptr) << "no progress window";
    EXPECT_TRUE(JoinerRun::InSight(progress)) << "the progress window is not in sight";
    EXPECT_EQ(box.owner, progress) << "the progress window owns the box";
    EXPECT_EQ(run.Text(progress, kPercent), js::kVerifying);
    EXPECT_EQ(box.caption, js::kSuccess) << box.text;
    EXPECT_EQ(box.text, js::kJoined);
    EXPECT_TRUE(box.has_icon);
    run.Answer(box.window, IDOK);
    ExpectEnd();
  }

  // A screenshot, and for the joiner's own dialogs (not message boxes) the
  // layout checked at this DPI.
  void Shoot(HWND window, const std::string& name, bool own_dialog = true) {
    if (own_dialog) ExpectLayoutHolds(run, window, kJoinerFont, name);
    Image image = Capture(window);
    // A window that was not painted gives few colours, so more than three is taken as the sign of
    // a real picture.
    EXPECT_GT(image.Colours(), 3u) << name << ": the captured image looks blank";
    SaveShot(image, name);
  }

  JoinerRun run;
};

// ---------------------------------------------------------------- joins

enum class Data { kNoise, kText, kHalfText };

// One set to split and join. An empty password means that no prompt is expected; the options must
// then hold no -e, or the test would wait for the result behind an unanswered prompt.
struct JoinCase {
  const char* name;
  size_t size;
  Data data;
  std::vector<std::string> options;  // after the source, --sfx, -d and -n
  std::string password;
  // The files the split leaves in the set's folder (empty: not checked).
  std::vector<std::string> files;
  int piece_count = 0;  // recorded in the trailer (0: not checked)
};

void PrintTo(const JoinCase& value, std::ostream* os) { *os << value.name; }

std::string Bytes(const JoinCase& c) {
  switch (c.data) {
    case Data::kText:
      return TextBytes(c.size);
    case Data::kHalfText:
      // The first half packs well and the second hardly, so records of very different sizes occur
      // in one set. Subtracting gives the odd byte to the noise: 3,000,005 becomes 1,500,002 and
      // 1,500,003.
      return TextBytes(c.size / 2) + NoiseBytes(c.size - c.size / 2, 5);
    default:
      return NoiseBytes(c.size, static_cast<uint32_t>(c.size));
  }
}

const std::vector<std::string> kSimple = {"-e", "--cipher", "simple"};
const std::vector<std::string> kBlowfish = {"-e", "--cipher", "blowfish"};
const std::vector<std::string> kSealed = {"-e", "--cipher", "sealed"};
const std::vector<std::string> kZip = {"-z"};
// The first piece lies in the executable, so a set of n pieces leaves n - 1 numbered files. Names
// are in the order FilesIn returns them, digits before letters.
const std::vector<std::string> kOne = {"set.exe"};
const std::vector<std::string> kTwo = {"set.001", "set.exe"};
const std::vector<std::string> kThree = {"set.001", "set.002", "set.exe"};

// Sizes come on and off multiples of 8, because one-piece data are padded to a multiple of 8
// behind a count byte: 1001 bytes need 7 more, 1000 need none. The ciphers and compression are
// tried with one piece and with several, so that data running over a piece border are covered.
const JoinCase kJoins[] = {
    {"one_piece_size_multiple_of_8", 1000, Data::kNoise, {}, "", kOne},
    {"one_piece_size_not_multiple_of_8", 1001, Data::kNoise, {}, "", kOne},
    {"one_piece_one_byte", 1, Data::kNoise, {}, "", kOne},
    {"one_piece_simple_cipher", 1001, Data::kNoise, kSimple, "key", kOne},
    {"one_piece_blowfish_multiple_of_8", 4096, Data::kNoise, kBlowfish, "key", kOne},
    {"one_piece_blowfish", 1003, Data::kNoise, kBlowfish, "密码", kOne},
    {"one_piece_compressed", 100003, Data::kText, kZip, "", kOne},
    {"one_piece_compressed_multiple_of_8", 100000, Data::kText, kZip, "", kOne},
    {"one_piece_compressed_blowfish", 100003, Data::kText, kZip + kBlowfish, "key", kOne},
    {"one_piece_compressed_blowfish_multiple_of_8", 100000, Data::kText, kZip + kBlowfish, "key",
     kOne},
    {"one_piece_compressed_simple", 100005, Data::kText, kZip + kSimple, "key", kOne},
    {"three_pieces", 1000003, Data::kNoise, kSmallPieces, "", kThree},
    {"two_whole_pieces", 2 * kPieceSize, Data::kNoise, kSmallPieces, "", kTwo},
    // Keeping the extension changes no name of a self-joining set.
    {"three_pieces_keep_extension", 1000003, Data::kNoise,
     kSmallPieces + std::vector<std::string>{"-k"}, "", kThree},
    {"three_pieces_simple_cipher", 1000003, Data::kNoise, kSmallPieces + kSimple, "1234567",
     kThree},
    {"three_pieces_blowfish", 1000005, Data::kNoise, kSmallPieces + kBlowfish, "key", kThree},
    {"three_pieces_blowfish_multiple_of_8", 1000000, Data::kNoise, kSmallPieces + kBlowfish, "key",
     kThree},
    {"three_pieces_compressed", 1000003, Data::kNoise, kSmallPieces + kZip, "", {}},
    {"three_pieces_compressed_multiple_of_8",
     1000000,
     Data::kHalfText,
     kSmallPieces + kZip,
     "",
     {}},
    {"three_pieces_compressed_blowfish",
     1000003,
     Data::kNoise,
     kSmallPieces + kZip + kBlowfish,
     "key",
     {}},
    {"three_pieces_compressed_blowfish_multiple_of_8",
     1000000,
     Data::kNoise,
     kSmallPieces + kZip + kBlowfish,
     "key",
     {}},
    {"three_pieces_compressed_simple",
     1000003,
     Data::kHalfText,
     kSmallPieces + kZip + kSimple,
     "1234567",
     {}},
    // Three pieces by the uncompressed size, all records in the executable:
    // no further piece is asked for.
    {"compressed_all_in_the_executable", 1000003, Data::kText, kSmallPieces + kZip, "", kOne, 3},
    // Pieces and blocks of the joiner's buffer (1 MiB) that are no multiple
    // of the simple cipher's password length: its key position goes on
    // across blocks and pieces.
    {"large_pieces_simple_cipher", 3000001, Data::kNoise, kSimple, "1234567", {}, 3},
    {"large_one_piece", 3000001, Data::kNoise, {"-s", "4000K"}, "", kOne, 1},
    {"large_one_piece_blowfish", 3000003, Data::kNoise,
     std::vector<std::string>{"-s", "4000K"} + kBlowfish, "key", kOne, 1},
    {"large_one_piece_simple_cipher", 3000003, Data::kNoise,
     std::vector<std::string>{"-s", "4000K"} + kSimple, "1234567", kOne, 1},
    {"large_pieces_compressed_blowfish", 3000005, Data::kHalfText, kZip + kBlowfish, "key", {}},
    // Sealed: the seal header and a tag per chunk lengthen the stream; a
    // chunk may span the executable and the next piece.
    {"one_piece_sealed", 1001, Data::kNoise, kSealed, "key", kOne},
    {"one_piece_sealed_one_byte", 1, Data::kNoise, kSealed, "密码", kOne},
    {"one_piece_compressed_sealed", 100003, Data::kText, kZip + kSealed, "key", kOne},
    {"three_pieces_sealed", 1000003, Data::kNoise, kSmallPieces + kSealed, "1234567", kThree},
    {"three_pieces_compressed_sealed",
     1000003,
     Data::kHalfText,
     kSmallPieces + kZip + kSealed,
     "key",
     {}},
    {"large_pieces_sealed", 3000001, Data::kNoise, kSealed, "密码 pw", {}, 3},
};

class JoinerJoins : public Joiner, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinerJoins, RebuildsTheFileInTheCurrentFolder) {
  const JoinCase& c = GetParam();
  const std::string bytes = Bytes(c);
  std::string exe = MakeSet(Source("data.bin", bytes), c.options, c.password);
  std::vector<std::string> pieces = FilesIn(Path("set"));
  if (!c.files.empty()) {
    EXPECT_EQ(pieces, c.files);
  }
  ExeTrailer t = ReadExeTrailer(ReadBytes(exe));
  // The trailer's total size is that of the source, even when the stored data are compressed,
  // sealed or padded.
  EXPECT_EQ(t.total_size, c.size);
  EXPECT_EQ(t.output_name, "data.bin");
  EXPECT_EQ(t.base_name, "set");
  if (c.piece_count) {
    EXPECT_EQ(t.piece_count, c.piece_count);
  }

  run.Start(exe, Path("set"));
  if (!c.password.empty()) TypePassword(c.password);
  ExpectJoinedOverTheProgressWindow();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
  // The pieces stay as they were.
  pieces.push_back("data.bin");
  // data.bin was appended at the end but sorts before set.001, and FilesIn's list is compared in
  // sorted order.
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(FilesIn(Path("set")), pieces);
}

// The case names become parts of test names, so googletest wants them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sets, JoinerJoins, ::testing::ValuesIn(kJoins),
                         [](const auto& info) { return std::string(info.param.name); });

// The progress window is shown before the join starts, not left to the
// dialog manager, which shows a modal window once its message queue first
// runs empty: with that queue kept busy from here (a stream of WM_NULL,
// begun while the password prompt waits), the result of a tiny set still
// comes over a progress window in sight.
TEST_F(Joiner, ShowsTheProgressWindowBeforeTheJoinWhateverItsMessageQueue) {
  // One byte makes the join about as short as it can be, leaving the window the least time to
  // appear.
  const std::string bytes = NoiseBytes(1, 1);
  std::string exe = MakeSet(Source("data.bin", bytes), kSimple, "key");
  run.Start(exe, Path("set"));
  HWND prompt = run.WaitForDialog(kPasswordTitle);
  HWND progress = run.ProgressWindow();
  // The window already exists behind the prompt but is hidden; its handle is taken now so that the
  // flood can be aimed at it.
  ASSERT_NE(progress, nullptr) << "no progress window behind the password prompt";
  EXPECT_FALSE(IsWindowVisible(progress)) << "the progress window shows before the password";
  std::atomic<bool> stop{false};
  // Posts 64 messages, gives up its time slice and starts again until `stop` is set, so the queue
  // hardly runs empty. The box is asserted only after the join: a return from that ASSERT with the
  // thread still joinable would end the whole test program.
  std::thread flood([&] {
    while (!stop) {
      for (int i = 0; i < 64; ++i) PostMessageW(progress, WM_NULL, 0, 0);
      Sleep(0);
    }
  });
  run.SetText(prompt, kPassword, "key");
  run.Answer(prompt, IDOK);
  std::optional<MessageBoxInfo> box = run.MessageBoxWithin(kPatienceMs);
  // Taken while the box is still open and the flood is still running; afterwards the dialog
  // manager could have shown the window itself and hidden the difference.
  bool in_sight = JoinerRun::InSight(progress);
  stop = true;
  flood.join();
  ASSERT_TRUE(box) << "no result\n" << run.Describe();
  EXPECT_TRUE(in_sight) << "the result came before the progress window was in sight";
  EXPECT_EQ(box->text, js::kJoined);
  run.Answer(box->window, IDOK);
  ExpectEnd();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

// One set joined with the password "wrong". Three outcomes are told apart: an early refusal
// (told_before_writing), a failed checksum at the end (text set), and no notice (text null).
struct BadJoin {
  const char* name;
  std::vector<std::string> options;
  std::string password;  // of the split; the joiner is given another
  const char* text;      // nullptr: no message at all
  // A sealed set: the password is checked before the join, told in an
  // error box, and nothing is written.
  bool told_before_writing = false;
};

void PrintTo(const BadJoin& value, std::ostream* os) { *os << value.name; }

const BadJoin kBadJoins[] = {
    {"simple_cipher", kSimple, "right", js::kJoinFailedEncrypted},
    {"blowfish", kBlowfish, "right", js::kJoinFailedEncrypted},
    {"compressed_blowfish_pieces", kSmallPieces + kZip + kBlowfish, "right",
     js::kJoinFailedEncrypted},
    {"simple_cipher_pieces", kSmallPieces + kSimple, "right", js::kJoinFailedEncrypted},
    // Without a checksum a wrong password goes unnoticed.
    {"blowfish_without_checksum", kBlowfish + std::vector<std::string>{"--no-crc"}, "right",
     nullptr},
    {"sealed", kSealed, "right", js::kIncorrectPassword, true},
    {"sealed_compressed_pieces", kSmallPieces + kZip + kSealed, "right", js::kIncorrectPassword,
     true},
    // Told even without a checksum.
    {"sealed_without_checksum", kSealed + std::vector<std::string>{"--no-crc"}, "right",
     js::kIncorrectPassword, true},
};

class JoinerWrongPassword : public Joiner, public ::testing::WithParamInterface<BadJoin> {};

TEST_P(JoinerWrongPassword, TellsTheJoinFailed) {
  const BadJoin& c = GetParam();
  const std::string bytes = NoiseBytes(1000003, 9);
  std::string exe = MakeSet(Source("data.bin", bytes), c.options, c.password);
  const std::vector<std::string> files = FilesIn(Path("set"));
  run.Start(exe, Path("set"));
  TypePassword("wrong");
  if (c.told_before_writing) {
    // The sealed kind is refused under the caption Error, before the join; the others that are
    // noticed end with the caption Failure after it.
    MessageBoxInfo box = Expect(js::kError, c.text);
    EXPECT_TRUE(box.has_icon) << "the refusal shows the error icon";
    ExpectEnd();
    EXPECT_EQ(FilesIn(Path("set")), files) << "a wrong password wrote a file";
    // The right password then joins, with no earlier file to remove (and,
    // without a checksum, without a message).
    run.Start(exe, Path("set"));
    TypePassword(c.password);
    // The sealed set without a checksum joins without a message, so its second run ends without a
    // box; the other sealed sets show the usual one.
    if (std::find(c.options.begin(), c.options.end(), "--no-crc") == c.options.end()) {
      ExpectJoinedOverTheProgressWindow();
    } else {
      ExpectEndWithoutBox();
    }
    EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
    return;
  }
  if (c.text) {
    MessageBoxInfo box = Expect(js::kFailure, c.text);
    EXPECT_TRUE(box.has_icon) << "the failure shows the error icon";
    ExpectEnd();
  } else {
    ExpectEndWithoutBox();
  }
  // A failed checksum keeps the file under its incomplete name; without a
  // checksum nothing can tell, and the file takes its name.
  std::string joined =
      ReadBytes(Path(c.text ? "set\\data.bin.incomplete" : "set\\data.bin"));
  // The two names exclude each other: with a message the plain name must be absent, without one it
  // must be there.
  EXPECT_EQ(Exists(Path("set\\data.bin")), c.text == nullptr);
  // A wrong key changes the content, but the file still has the full 1,000,003 bytes, for the
  // compressed set too.
  EXPECT_EQ(joined.size(), bytes.size());
  EXPECT_NE(joined, bytes);
  if (!c.text) return;
  // The right password then: the failed join's file is removed, and said,
  // before the joined file's own message.
  run.Start(exe, Path("set"));
  TypePassword(c.password);
  // The second run shows two boxes with the caption Success: the removal first, then the result.
  // Answering the first is what lets the result come.
  Expect(js::kSuccess, "File: data.bin.incomplete left by an earlier failed join was removed");
  ExpectJoinedOverTheProgressWindow();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
  EXPECT_FALSE(Exists(Path("set\\data.bin.incomplete")));
}

INSTANTIATE_TEST_SUITE_P(Sets, JoinerWrongPassword, ::testing::ValuesIn(kBadJoins),
                         [](const auto& info) { return std::string(info.param.name); });

// Changing the cipher byte leaves the encrypted flag at 1, so the prompt still appears, but no
// cipher is applied: the stored bytes come out as they are and fail the checksum.
TEST_F(Joiner, UnknownCipherKindJoinsWithoutDeciphering) {
  const std::string bytes = NoiseBytes(1003, 40);
  std::string exe = MakeSet(Source("data.bin", bytes), kSimple, "pw");
  std::string exe_bytes = ReadBytes(exe);
  ExeTrailer t = ReadExeTrailer(exe_bytes);
  ASSERT_EQ(t.encrypted, 1);
  // In this one-piece set the data start one byte after data_offset, behind the padding count;
  // cutting at bytes.size() = 1003 leaves out the padding, 5 bytes up to 1008.
  const std::string stored = exe_bytes.substr(t.data_offset + 1, bytes.size());
  // If stored and source bytes were equal, the comparison at the end would prove nothing.
  ASSERT_NE(stored, bytes);
  exe_bytes[t.at + 600] = 5;
  WriteBytes(exe, exe_bytes);
  run.Start(exe, Path("set"));
  TypePassword("pw");
  Expect(js::kFailure, js::kJoinFailedEncrypted);
  ExpectEnd();
  // What failed its checksum stays under a name that says so.
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin.incomplete")), stored));
}

// A damaged compressed record in a one-piece set: noticed by the checksum
// (or, when the data run short, by asking for a piece that is not part of
// the set), never a crash.
struct RecordDamage {
  const char* name;
  // `record` is the offset of a record: its stored length, its expanded length at 4 and its data
  // from 8 on, the numbers little-endian. Lambdas without captures turn into this plain function
  // pointer.
  void (*apply)(std::string& exe, size_t record);
};

void PrintTo(const RecordDamage& value, std::ostream* os) { *os << value.name; }

class JoinerDamagedRecord : public Joiner, public ::testing::WithParamInterface<RecordDamage> {};

TEST_P(JoinerDamagedRecord, IsNoticed) {
  std::string exe = MakeSet(Source("data.bin", TextBytes(300003)), kZip);
  std::string exe_bytes = ReadBytes(exe);
  ExeTrailer t = ReadExeTrailer(exe_bytes);
  ASSERT_EQ(t.compressed, 1);
  GetParam().apply(exe_bytes, t.data_offset + 1);  // after the padding count byte
  WriteBytes(exe, exe_bytes);
  run.Start(exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  // A stored length that is too large can make the data run short, and the program then looks for
  // a second piece though the set has one. Refusing it must lead to the Aborted warning; otherwise
  // the checksum text is due.
  if (box.text == js::NotFound("set.001")) {
    run.Answer(box.window, IDNO);
    Expect(js::kWarning, js::kAborted);
  } else {
    EXPECT_EQ(box.caption, js::kFailure) << box.text;
    EXPECT_EQ(box.text, js::kJoinFailed);
    run.Answer(box.window, IDOK);
  }
  ExpectEnd();
}

// 0x01000000 claims 16 MiB of data, and 0xFFFFFFFF is the largest value, which would wrap if 8
// were added to it in 32 bits. One less cuts the last byte off the record's data and moves the
// start of what follows.
const RecordDamage kRecordDamages[] = {
    {"stored_length_beyond_the_buffer",
     [](std::string& e, size_t r) { PutU32(e, r, 0x01000000u); }},
    {"stored_length_largest", [](std::string& e, size_t r) { PutU32(e, r, 0xFFFFFFFFu); }},
    {"stored_length_one_less", [](std::string& e, size_t r) { PutU32(e, r, GetU32(e, r) - 1); }},
    {"expanded_length_zero", [](std::string& e, size_t r) { PutU32(e, r + 4, 0); }},
    {"data_scrambled",
     [](std::string& e, size_t r) {
       // Starts at 16, so the two lengths in bytes 0 to 7 and the first 8 data bytes stay as they
       // were and the damage is met while unpacking.
       for (size_t i = 16; i < 400; ++i) e[r + i] = static_cast<char>(e[r + i] ^ 0x5A);
     }},
};

INSTANTIATE_TEST_SUITE_P(Records, JoinerDamagedRecord, ::testing::ValuesIn(kRecordDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// One byte of a three-piece set changed: a plain set's join fails its
// checksum at the end; a sealed set's stops at the chunk that holds the
// byte, with only the chunks before it written. Neither puts anything
// under the file's name.
struct PieceDamage {
  const char* name;
  std::vector<std::string> options;
  std::string password;
  const char* file;  // in the set's folder
  // The byte changed: its offset in the file, from the executable's data
  // offset for the executable.
  size_t at;
  // The bytes kept under the incomplete name: the whole (wrong) file, or
  // the source's first bytes up to the damaged chunk.
  size_t kept;
};

void PrintTo(const PieceDamage& value, std::ostream* os) { *os << value.name; }

class JoinerDamagedPiece : public Joiner, public ::testing::WithParamInterface<PieceDamage> {};

// The plain set keeps the whole wrong file, so this size also serves as its `kept` value.
constexpr size_t kDamagedSize = 1000003;
// Chunks of the 400 KB buffer, after the seal header's 80 bytes; pieces of
// 408 KB: the executable holds chunk 0 and the start of chunk 1, set.001
// the rest of chunk 1 (to its byte 401,520) and the start of chunk 2.
constexpr size_t kChunk = 400 * 1024;

// In the sealed stream chunk 1 ends at 417,792 + 401,520 = 819,312, which is 80 + 2 * (409,600 +
// 16), so a tag has 16 bytes. Byte 401,519 of set.001 is thus the last of chunk 1's tag and keeps
// chunk 0, while set.002 starts at 835,584, in chunk 2, and keeps two chunks, 819,200 bytes.
const PieceDamage kPieceDamages[] = {
    {"plain_further_piece", kSmallPieces, "", "set.001", 1000, kDamagedSize},
    {"sealed_in_the_executable", kSmallPieces + kSealed, "pw", "set.exe", 80 + 1000, 0},
    {"sealed_further_piece", kSmallPieces + kSealed, "pw", "set.001", 1000, kChunk},
    {"sealed_further_piece_tag", kSmallPieces + kSealed, "pw", "set.001", 401519, kChunk},
    {"sealed_last_piece", kSmallPieces + kSealed, "pw", "set.002", 10, 2 * kChunk},
};

TEST_P(JoinerDamagedPiece, PutsNothingUnderTheFilesName) {
  const PieceDamage& c = GetParam();
  const std::string bytes = NoiseBytes(kDamagedSize, 10);
  std::string exe = MakeSet(Source("data.bin", bytes), c.options, c.password);
  const std::string path = Path("set\\" + std::string(c.file));
  std::string damaged = ReadBytes(path);
  size_t at = c.at;
  // `at` counts from the start of the data, and in the executable the joiner program comes first.
  // The string comparison works because MakeSet builds its path the same way.
  if (path == exe) at += ReadExeTrailer(damaged).data_offset;
  ASSERT_LT(at, damaged.size());
  // XOR with a nonzero value is sure to change the byte, whatever it was.
  damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
  WriteBytes(path, damaged);
  run.Start(exe, Path("set"));
  if (!c.password.empty()) TypePassword(c.password);
  // kJoinFailed also for the sealed sets: the password has been accepted by then, so the text does
  // not name it as a cause.
  MessageBoxInfo box = Expect(js::kFailure, js::kJoinFailed);
  EXPECT_TRUE(box.has_icon);
  ExpectEnd();
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
  const std::string incomplete = Path("set\\data.bin.incomplete");
  // Damage in chunk 0 leaves nothing written, and then no incomplete file may remain.
  if (c.kept == 0) {
    EXPECT_FALSE(Exists(incomplete)) << "an empty file kept";
    return;
  }
  std::string kept = ReadBytes(incomplete);
  EXPECT_EQ(kept.size(), c.kept);
  // The plain set's file is whole but has a wrong byte, so for it only the size is compared.
  if (c.kept < bytes.size()) {
    EXPECT_TRUE(SameBytes(kept, bytes.substr(0, c.kept))) << "bytes of the damaged chunk written";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, JoinerDamagedPiece, ::testing::ValuesIn(kPieceDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Joiner, WithoutChecksumEndsWithoutMessage) {
  const std::string bytes = NoiseBytes(1000003, 11);
  std::string exe =
      MakeSet(Source("data.bin", bytes), kSmallPieces + std::vector<std::string>{"--no-crc"});
  // The byte at 599 is 0 when the set has no checksum; the join then has nothing to compare and no
  // result to tell.
  EXPECT_EQ(ReadExeTrailer(ReadBytes(exe)).checksum, 0);
  run.Start(exe, Path("set"));
  ExpectEndWithoutBox();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

// ---------------------------------------------------------------- pieces

// A three-piece set with one of its further pieces put aside.
class JoinerMissingPiece : public Joiner {
 protected:
  struct Set {
    std::string exe;
    std::string bytes;
    uint64_t data_in_exe = 0;  // data bytes in the executable
  };
  // Makes the usual 1,000,003-byte set: set.exe, set.001 and set.002. Options are added after
  // kSmallPieces; with -z the sizes depend on the data.
  Set MakeThreePieces(const std::vector<std::string>& options = {}) {
    Set s;
    s.bytes = NoiseBytes(1000003, 12);
    s.exe = MakeSet(Source("data.bin", s.bytes), kSmallPieces + options);
    std::string exe_bytes = ReadBytes(s.exe);
    ExeTrailer t = ReadExeTrailer(exe_bytes);
    s.data_in_exe = exe_bytes.size() - t.data_offset - t.length;
    // Without compression the executable holds exactly one piece of 417,792 bytes, with no padding
    // count. Compressed records need not fill a piece, so the check is left out for -z.
    if (std::find(options.begin(), options.end(), "-z") == options.end()) {
      EXPECT_EQ(s.data_in_exe, kPieceSize);
    }
    return s;
  }
};

TEST_F(JoinerMissingPiece, AskedForUntilItIsBack) {
  Set s = MakeThreePieces();
  // Moved out of the set's folder, not removed, so that it can be put back while the program
  // waits.
  MoveFile(Path("set\\set.002"), Path("set.002.aside"));
  run.Start(s.exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  EXPECT_EQ(box.caption, js::kError);
  EXPECT_EQ(box.text, js::NotFound("set.002"));
  EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_FALSE(box.has_icon) << "the prompt for a piece shows no icon";
  EXPECT_EQ(box.owner, nullptr) << "the prompt has no owner window";

  // Meanwhile the progress window shows what is done: the data of the
  // executable and of set.001 out of the executable's data part and
  // set.001 (the missing piece counts 0).
  HWND progress = run.WaitForProgressWindow();
  EXPECT_TRUE(JoinerRun::InSight(progress));
  // The executable counts from its data offset on, so its trailer is in the total: 417,792 + 644 +
  // 417,792 = 836,228 bytes.
  uint64_t input_total =
      SizeOf(s.exe) - ReadExeTrailer(ReadBytes(s.exe)).data_offset + SizeOf(Path("set\\set.001"));
  uint64_t written = s.data_in_exe + kPieceSize;
  // The division drops the fraction: 100 * 835,584 / 836,228 is 99.92, shown as 99%.
  EXPECT_EQ(run.Text(progress, kPercent), js::Percent(100 * written / input_total));
  // The prompt comes over the progress window; the screenshot shows the
  // window with the prompt moved below it.
  RECT under = {};
  GetWindowRect(progress, &under);
  SetWindowPos(box.window, nullptr, under.left, under.bottom + 20, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // RDW_UPDATENOW paints before the call returns, so the part that the prompt covered is drawn
  // when the picture is taken.
  RedrawWindow(progress, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Shoot(progress, "joiner-progress");

  // Yes without the piece: asked again.
  run.Answer(box.window, IDYES);
  // This answers the second prompt, again without the piece, so a third one follows; the piece is
  // put back while that one is open, before Yes is pressed.
  Expect(js::kError, js::NotFound("set.002"), IDYES);
  // Back in its place, Yes goes on.
  box = run.WaitForMessageBox();
  EXPECT_EQ(box.text, js::NotFound("set.002"));
  MoveFile(Path("set.002.aside"), Path("set\\set.002"));
  run.Answer(box.window, IDYES);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), s.bytes));
}

struct GiveUp {
  const char* name;
  const char* missing;
  bool silent;
  uint64_t pieces_before;  // whole pieces joined before the missing one
  bool emptied = false;    // the piece is there with 0 bytes
};

void PrintTo(const GiveUp& value, std::ostream* os) { *os << value.name; }

class JoinerGiveUp : public JoinerMissingPiece, public ::testing::WithParamInterface<GiveUp> {};

TEST_P(JoinerGiveUp, NoGivesAbortedAndKeepsThePartialFile) {
  const GiveUp& c = GetParam();
  // With --sfx-silent the prompt and the Aborted box are still expected: silence covers the
  // progress window and the result, not a join that cannot go on.
  Set s = MakeThreePieces(c.silent ? std::vector<std::string>{"--sfx-silent"}
                                   : std::vector<std::string>{});
  if (c.emptied) {
    // A piece of 0 bytes is treated like one that is not there: the same prompt names it.
    WriteBytes(Path(std::string("set\\") + c.missing), "");
  } else {
    RemoveFile(Path(std::string("set\\") + c.missing));
  }
  run.Start(s.exe, Path("set"));
  Expect(js::kError, js::NotFound(c.missing), IDNO);
  MessageBoxInfo box = Expect(js::kWarning, js::kAborted);
  EXPECT_TRUE(box.has_icon) << "\"Aborted\" shows the warning icon";
  EXPECT_EQ(box.owner, nullptr) << "\"Aborted\" has no owner window";
  ExpectEnd();
  // The piece in the executable counts: with set.002 missing, 2 * 417,792 = 835,584 bytes are
  // kept, with set.001 missing 417,792.
  uint64_t expected = c.pieces_before * kPieceSize;
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin.incomplete")), s.bytes.substr(0, expected)));
}

const GiveUp kGiveUps[] = {
    {"last_piece", "set.002", false, 2},
    {"middle_piece", "set.001", false, 1},
    {"last_piece_silent", "set.002", true, 2},
    {"last_piece_empty", "set.002", false, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Pieces, JoinerGiveUp, ::testing::ValuesIn(kGiveUps),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the compressed records of a piece's data and sums their stored
// lengths.
uint64_t StoredLengths(const std::string& bytes, size_t from, size_t to) {
  uint64_t sum = 0;
  // A record is 8 bytes of lengths plus its data, so a stored length of 100 moves `from` on by
  // 108. A bad length carries `from` past `to`, which the check after the loop reports.
  while (from + 8 <= to) {
    uint32_t stored = GetU32(bytes, from);
    sum += stored;
    from += 8 + stored;
  }
  EXPECT_EQ(from, to) << "records do not fill the piece";
  return sum;
}

TEST_F(JoinerMissingPiece, PercentOfACompressedSetCountsStoredBytes) {
  Set s = MakeThreePieces({"-z"});
  // Noise hardly shrinks, so the compressed set still has three pieces, which the removal of
  // set.002 depends on.
  ASSERT_EQ(FilesIn(Path("set")), kThree);
  const std::string exe_bytes = ReadBytes(s.exe);
  const std::string first = ReadBytes(Path("set\\set.001"));
  ExeTrailer t = ReadExeTrailer(exe_bytes);
  // Counted as done are the stored lengths alone, without the 8-byte record heads, while the total
  // below has the heads and the trailer in it. The expected percentage is therefore a little under
  // the share of bytes read.
  uint64_t stored = StoredLengths(exe_bytes, t.data_offset, exe_bytes.size() - t.length) +
                    StoredLengths(first, 0, first.size());
  uint64_t input_total = exe_bytes.size() - t.data_offset + first.size();
  RemoveFile(Path("set\\set.002"));
  run.Start(s.exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  ASSERT_EQ(box.text, js::NotFound("set.002"));
  EXPECT_EQ(run.Text(run.WaitForProgressWindow(), kPercent),
            js::Percent(100 * stored / input_total));
  run.Answer(box.window, IDNO);
  Expect(js::kWarning, js::kAborted);
  ExpectEnd();
}

TEST_F(JoinerMissingPiece, PieceThatCannotBeOpenedEndsTheJoin) {
  Set s = MakeThreePieces();
  {
    // The lock must last until the program has ended, and the block's end releases it. A piece
    // that exists but cannot be opened is not offered for a retry: the text must differ from the
    // missing-piece prompt.
    FileLock lock(Path("set\\set.001"));
    run.Start(s.exe, Path("set"));
    MessageBoxInfo box = run.WaitForMessageBox();
    EXPECT_EQ(box.caption, js::kError) << box.text;
    EXPECT_NE(box.text, js::NotFound("set.001")) << "a piece that is there is asked for";
    run.Answer(box.window, box.buttons.empty() ? IDOK : box.buttons.front());
    ExpectEnd();
  }
  // What was written stays, under a name that says it is incomplete.
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
  std::string joined = ReadBytes(Path("set\\data.bin.incomplete"));
  // How much had been written is left open; what there is must be the beginning of the source.
  EXPECT_TRUE(SameBytes(joined, s.bytes.substr(0, joined.size())));
}

TEST_F(JoinerMissingPiece, EscapeOnTheProgressWindowEndsTheProgram) {
  Set s = MakeThreePieces();
  RemoveFile(Path("set\\set.002"));
  run.Start(s.exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  ASSERT_EQ(box.text, js::NotFound("set.002"));
  // The prompt has no owner, so the progress window is not disabled by it and can take the key
  // while the prompt is still open.
  run.PressKey(run.WaitForProgressWindow(), VK_ESCAPE);
  ExpectEnd();
  // What was written stays, under a name that says it is incomplete.
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
  std::string joined = ReadBytes(Path("set\\data.bin.incomplete"));
  // At most the executable's piece and set.001 can have been written, 835,584 bytes.
  EXPECT_LE(joined.size(), 2 * kPieceSize);
  EXPECT_TRUE(SameBytes(joined, s.bytes.substr(0, joined.size())));
}

TEST_F(JoinerMissingPiece, FromAnotherFolderThePiecesBesideItAreFoundAndTheFileIsMadeThere) {
  Set s = MakeThreePieces();
  MakeFolder(Path("elsewhere"));
  run.Start(s.exe, Path("elsewhere"));
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("elsewhere\\data.bin")), s.bytes));
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
}

TEST_F(JoinerMissingPiece, FromAnotherFolderAMissingPieceIsAskedForByItsName) {
  Set s = MakeThreePieces();
  MakeFolder(Path("elsewhere"));
  MoveFile(Path("set\\set.002"), Path("aside"));
  run.Start(s.exe, Path("elsewhere"));
  MessageBoxInfo box = run.WaitForMessageBox();
  EXPECT_EQ(box.caption, js::kError);
  EXPECT_EQ(box.text, js::NotFound("set.002"));
  // Put beside the executable, not in the current folder.
  MoveFile(Path("aside"), Path("set\\set.002"));
  run.Answer(box.window, IDYES);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("elsewhere\\data.bin")), s.bytes));
}

TEST_F(JoinerMissingPiece, ARenamedExecutableFindsThePiecesByTheSetsName) {
  const std::string bytes = NoiseBytes(1000003, 13);
  std::string exe = MakeSet(Source("data.bin", bytes), kSmallPieces + kSimple, "pw");
  // The second dot shows that just the last extension is cut from the caption. The name also
  // differs from `set`, the base name in the trailer, under which the pieces are still found.
  std::string renamed = Path("set\\更名 v1.2.exe");
  MoveFile(exe, renamed);
  run.Start(renamed, Path("set"));
  HWND prompt = run.WaitForDialog(kPasswordTitle);
  run.SetText(prompt, kPassword, "");
  // Press, not Answer: the refused prompt stays open, and Answer would wait in vain for it to
  // close.
  run.Press(prompt, IDOK);
  // The password messages carry the executable's present name.
  Expect("更名 v1.2", js::kIncorrectPassword, IDOK, {prompt});
  run.SetText(prompt, kPassword, "pw");
  run.Answer(prompt, IDOK);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(Joiner, RunsFromAFolderNamedInTheSystemCodePage) {
  const std::string bytes = NoiseBytes(1000003, 42);
  std::string exe = MakeSet(Source("data.bin", bytes), kSmallPieces + kSimple, "pw", "分卷 集");
  run.Start(exe, Path("分卷 集"));
  TypePassword("pw");
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("分卷 集\\data.bin")), bytes));
}

TEST_F(JoinerMissingPiece, NamesInTheSystemCodePage) {
  const std::string bytes = NoiseBytes(1000003, 35);
  std::string exe = MakeSet(Source("数据 文件.bin", bytes), kSmallPieces, "", "set", "分卷");
  EXPECT_EQ(FilesIn(Path("set")), (std::vector<std::string>{"分卷.001", "分卷.002", "分卷.exe"}));
  MoveFile(Path("set\\分卷.002"), Path("aside"));
  run.Start(exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  EXPECT_EQ(box.text, js::NotFound("分卷.002"));
  MoveFile(Path("aside"), Path("set\\分卷.002"));
  run.Answer(box.window, IDYES);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\数据 文件.bin")), bytes));
  // A second run finds the file there.
  run.Start(exe, Path("set"));
  // The first run left a finished file, and the set was made without --sfx-overwrite, so the
  // second run is refused before it joins.
  Expect(js::kError, js::AlreadyFound("数据 文件.bin"));
  ExpectEnd();
}

// ---------------------------------------------------------------- output

struct Existing {
  const char* name;
  std::string old_bytes;  // the file already there
  bool overwrite;         // --sfx-overwrite
  bool silent;            // --sfx-silent
  // The expected outcome, stated per case and not worked out from the other fields: an empty file
  // is replaced even without --sfx-overwrite.
  bool replaced;
};

void PrintTo(const Existing& value, std::ostream* os) { *os << value.name; }

class JoinerExistingOutput : public Joiner, public ::testing::WithParamInterface<Existing> {};

TEST_P(JoinerExistingOutput, IsReplacedOnlyWhenAllowedOrEmpty) {
  const Existing& c = GetParam();
  const std::string bytes = NoiseBytes(100003, 14);
  std::vector<std::string> options;
  if (c.overwrite) options.push_back("--sfx-overwrite");
  if (c.silent) options.push_back("--sfx-silent");
  std::string exe = MakeSet(Source("data.bin", bytes), options);
  // Written after the split, so that the old file meets the joiner program and not the
  // command-line program.
  WriteBytes(Path("set\\data.bin"), c.old_bytes);
  run.Start(exe, Path("set"));
  if (c.replaced) {
    if (c.silent) {
      ExpectEndWithoutBox();
    } else {
      ExpectJoined();
    }
    EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
    return;
  }
  if (c.silent) {
    // In a silent set the refusal has no message either; the unchanged old contents are then the
    // proof that nothing was joined.
    ExpectEndWithoutBox();
  } else {
    MessageBoxInfo box = Expect(js::kError, js::AlreadyFound("data.bin"));
    EXPECT_TRUE(box.has_icon) << "the refusal shows the error icon";
    EXPECT_EQ(box.owner, nullptr);
    ExpectEnd();
  }
  EXPECT_EQ(ReadBytes(Path("set\\data.bin")), c.old_bytes) << "the existing file was touched";
}

const Existing kExisting[] = {
    {"refused", "old contents", false, false, false},
    {"refused_one_byte", "x", false, false, false},
    {"refused_silently", "old contents", false, true, false},
    {"empty_replaced", "", false, false, true},
    {"allowed", "old contents", true, false, true},
    // A longer file replaced leaves none of its bytes behind.
    {"allowed_longer", NoiseBytes(300000, 15), true, false, true},
    {"allowed_silently", "old contents", true, true, true},
};

INSTANTIATE_TEST_SUITE_P(Output, JoinerExistingOutput, ::testing::ValuesIn(kExisting),
                         [](const auto& info) { return std::string(info.param.name); });

// The source is named like a file of its own set: the executable or a
// piece. The join never replaces it, even when it may overwrite.
struct SetFileName {
  const char* name;
  const char* source;
  bool overwrite;
};

void PrintTo(const SetFileName& value, std::ostream* os) { *os << value.name; }

class JoinerOutputIsASetFile : public Joiner, public ::testing::WithParamInterface<SetFileName> {};

TEST_P(JoinerOutputIsASetFile, IsNotReplaced) {
  const SetFileName& c = GetParam();
  // The source lies outside the set's folder, so the split can make its files; its name, stored as
  // the output name, points at one of them once the join runs.
  std::string exe =
      MakeSet(Source(c.source, NoiseBytes(1000003, 16)),
              kSmallPieces + (c.overwrite ? std::vector<std::string>{"--sfx-overwrite"}
                                          : std::vector<std::string>{}));
  ASSERT_EQ(FilesIn(Path("set")), kThree);
  std::vector<std::string> before;
  for (const std::string& name : kThree) before.push_back(ReadBytes(Path("set\\" + name)));
  run.Start(exe, Path("set"));
  // Without the overwrite option the usual refusal comes; with it an error box is due whose
  // wording is not fixed here, so its text just goes into the failure message.
  if (c.overwrite) {
    MessageBoxInfo box = run.WaitForMessageBox();
    EXPECT_EQ(box.caption, js::kError) << box.text;
    EXPECT_TRUE(box.has_icon);
    run.Answer(box.window, IDOK);
  } else {
    Expect(js::kError, js::AlreadyFound(c.source));
  }
  ExpectEnd();
  ASSERT_EQ(FilesIn(Path("set")), kThree);
  for (size_t i = 0; i < kThree.size(); ++i) {
    EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\" + kThree[i])), before[i])) << kThree[i];
  }
}

const SetFileName kSetFileNames[] = {
    {"executable", "set.exe", false},
    {"executable_overwrite_allowed", "set.exe", true},
    {"piece", "set.001", false},
    {"piece_overwrite_allowed", "set.001", true},
    {"last_piece_overwrite_allowed", "set.002", true},
};

INSTANTIATE_TEST_SUITE_P(Output, JoinerOutputIsASetFile, ::testing::ValuesIn(kSetFileNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Joiner, FullExtractionPath) {
  const std::string bytes = NoiseBytes(1000003, 18);
  MakeFolder(Path("restored"));
  const std::string target = Path("restored\\恢复的 file.bin");
  std::string exe = MakeSet(Source("data.bin", bytes),
                            kSmallPieces + std::vector<std::string>{"--sfx-path", target});
  // The trailer holds the name as bytes in code page 936, not in UTF-8, so the expected path is
  // converted before comparing.
  EXPECT_EQ(ReadExeTrailer(ReadBytes(exe)).output_name, ToCodePage(target, 936));
  run.Start(exe, Path("set"));
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(target), bytes));
  EXPECT_EQ(FilesIn(Path("set")), kThree);
}

TEST_F(Joiner, ExtractionPathInAMissingFolderEndsTheProgram) {
  std::string exe = MakeSet(Source("data.bin", NoiseBytes(5000, 19)),
                            {"--sfx-path", Path("no such folder\\data.bin")});
  run.Start(exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  EXPECT_EQ(box.caption, js::kError) << box.text;
  run.Answer(box.window, IDOK);
  ExpectEnd();
  EXPECT_FALSE(Exists(Path("no such folder")));
}

// ---------------------------------------------------------------- silent

TEST_F(Joiner, SilentJoinShowsNothingButTheDialogsBeforeIt) {
  const std::string bytes = NoiseBytes(1000003, 20);
  std::string exe = MakeSet(Source("data.bin", bytes),
                            kSmallPieces + kBlowfish +
                                std::vector<std::string>{"--sfx-silent", "--sfx-comment-title",
                                                         "Note", "--sfx-license-title", "Terms"},
                            "pw");
  run.Start(exe, Path("set"));
  // The comment, the agreement and the password prompt are seen.
  for (const char* title : {kCommentsTitle, kLicenseTitle, kPasswordTitle}) {
    HWND dialog = run.WaitForDialog(title);
    EXPECT_TRUE(JoinerRun::InSight(dialog)) << title << " is out of sight";
    if (std::string(title) == kPasswordTitle) run.SetText(dialog, kPassword, "pw");
    run.Answer(dialog, IDOK);
  }
  std::string seen;
  run.WaitUntil([&] {
    for (HWND w : run.Windows()) {
      // Looks again and again until a window is in sight or the program has ended. InSight, not
      // the visibility flag, decides, as a window shown outside the screen is no disturbance.
      if (JoinerRun::InSight(w)) seen = run.Describe();
    }
    return !seen.empty() || !run.Running();
  });
  EXPECT_EQ(seen, "") << "a window came into sight";
  // A box would also keep the program from ending, which this check would notice after the
  // polling.
  ExpectEndWithoutBox();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(JoinerMissingPiece, SilentJoinStillAsksForAMissingPiece) {
  Set s = MakeThreePieces({"--sfx-silent"});
  MoveFile(Path("set\\set.002"), Path("set.002.aside"));
  run.Start(s.exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  EXPECT_EQ(box.caption, js::kError);
  EXPECT_EQ(box.text, js::NotFound("set.002"));
  HWND progress = run.ProgressWindow();
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(JoinerRun::InSight(progress)) << "the progress window of a silent set is in sight";
  EXPECT_EQ(run.Text(progress, kPercent), "0% Complete") << "a silent join shows no percentage";
  MoveFile(Path("set.002.aside"), Path("set\\set.002"));
  run.Answer(box.window, IDYES);
  ExpectEndWithoutBox();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), s.bytes));
}

// ---------------------------------------------------------------- comment, agreement

class JoinerTexts : public Joiner {
 protected:
  std::string TextFile(const std::string& name, const std::string& utf8) {
    // The command-line program is given text files in code page 936, so UTF-8 literals are
    // converted first.
    return Source(name, ToCodePage(utf8, 936));
  }
  int LineCount(HWND dialog) {
    // Counts lines as the edit control lays them out; an empty control counts 1, and a break at
    // the end opens one more line.
    return static_cast<int>(SendMessageW(run.Item(dialog, kBody), EM_GETLINECOUNT, 0, 0));
  }
  // The only window in sight is the dialog titled `title`.
  HWND Alone(const std::string& title) {
    HWND dialog = run.WaitForDialog(title);
    for (HWND w : run.Windows()) {
      if (w != dialog && JoinerRun::InSight(w)) {
        ADD_FAILURE() << "another window in sight beside \"" << title << "\":\n" << run.Describe();
        break;
      }
    }
    return dialog;
  }
};

TEST_F(JoinerTexts, CommentFirstThenAgreementThenTheJoin) {
  const std::string bytes = NoiseBytes(5000, 21);
  std::string exe =
      MakeSet(Source("data.bin", bytes),
              {"--sfx-comment-title", "Read me first 说明", "--sfx-comment",
               TextFile("comment.txt", "First line\nSecond line 第二行\r\n\r\nLast line"),
               "--sfx-license-title", "Terms of use", "--sfx-license",
               TextFile("license.txt", "You may copy this file.\nYou may not sell it.\n")});
  run.Start(exe, Path("set"));

  HWND comments = Alone(kCommentsTitle);
  EXPECT_EQ(run.Text(comments, kHeading), "Read me first 说明");
  // The lone \n of the file becomes \r\n while existing \r\n pairs stay single; an edit control
  // needs the pair to break a line.
  EXPECT_EQ(run.Text(comments, kBody), "First line\r\nSecond line 第二行\r\n\r\nLast line");
  EXPECT_EQ(LineCount(comments), 4) << "the body shows its line breaks";
  // A wait of 0 ms: one look, as the agreement must not be there now, whereas later it has to
  // come.
  EXPECT_FALSE(run.DialogWithin(kLicenseTitle, 0)) << "the agreement shows with the comment";
  Shoot(comments, "joiner-comments");
  run.Answer(comments, IDOK);

  HWND license = Alone(kLicenseTitle);
  EXPECT_EQ(run.Text(license, kHeading), "Terms of use");
  EXPECT_EQ(run.Text(license, kBody), "You may copy this file.\r\nYou may not sell it.\r\n");
  EXPECT_EQ(LineCount(license), 3);
  EXPECT_FALSE(Exists(Path("set\\data.bin"))) << "the output was made before the agreement";
  Shoot(license, "joiner-license");
  run.Answer(license, IDOK);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(JoinerTexts, ClosingTheCommentWithItsCloseBoxGoesOn) {
  const std::string bytes = NoiseBytes(5000, 22);
  // A title alone, without a text file, is enough for the comment to be shown.
  std::string exe = MakeSet(Source("data.bin", bytes), {"--sfx-comment-title", "Note"});
  run.Start(exe, Path("set"));
  HWND comments = run.WaitForDialog(kCommentsTitle);
  EXPECT_EQ(run.Text(comments, kHeading), "Note");
  EXPECT_EQ(run.Text(comments, kBody), "");
  // Unlike the agreement, the comment asks nothing, so its close box counts as OK and the join
  // goes on.
  run.CloseBox(comments);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(JoinerTexts, AgreementWithEmptyTitleAndText) {
  const std::string bytes = NoiseBytes(5000, 23);
  // An agreement is shown because the option was given, even though its title is empty and there
  // is no text.
  std::string exe = MakeSet(Source("data.bin", bytes), {"--sfx-license-title", ""});
  run.Start(exe, Path("set"));
  HWND license = run.WaitForDialog(kLicenseTitle);
  EXPECT_EQ(run.Text(license, kHeading), "");
  EXPECT_EQ(run.Text(license, kBody), "");
  run.Answer(license, IDOK);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(JoinerTexts, LongAgreementIsShownWhole) {
  std::string text;
  // Lines already end in \r\n and the text is ASCII, so neither line breaks nor the code page
  // change its size, and the shown text can be compared directly.
  for (int clause = 1; text.size() < 100000; ++clause) {
    text += "Clause " + std::to_string(clause) + ": the file may be copied but not sold.\r\n";
  }
  text += "The end.";
  std::string exe =
      MakeSet(Source("data.bin", NoiseBytes(5000, 37)),
              {"--sfx-license-title", "Terms", "--sfx-license", TextFile("license.txt", text)});
  run.Start(exe, Path("set"));
  HWND license = run.WaitForDialog(kLicenseTitle);
  std::string shown = run.Text(license, kBody);
  EXPECT_EQ(shown.size(), text.size());
  // EXPECT_TRUE rather than EXPECT_EQ, which would print both texts of some 100,000 bytes on
  // failure.
  EXPECT_TRUE(shown == text) << "the agreement's body differs from its text";
  run.Answer(license, IDOK);
  ExpectJoined();
}

enum class Decline { kNo, kEscape, kCloseBox };

class JoinerDecline : public JoinerTexts, public ::testing::WithParamInterface<Decline> {};

TEST_P(JoinerDecline, EndsBeforeAnyFileIsTouched) {
  std::string exe = MakeSet(
      Source("data.bin", NoiseBytes(1000003, 24)),
      kSmallPieces + kBlowfish +
          std::vector<std::string>{"--sfx-comment-title", "Note", "--sfx-license-title", "Terms"},
      "pw");
  const std::vector<std::string> before = FilesIn(Path("set"));
  run.Start(exe, Path("set"));
  run.Answer(run.WaitForDialog(kCommentsTitle), IDOK);
  HWND license = run.WaitForDialog(kLicenseTitle);
  switch (GetParam()) {
    case Decline::kNo:
      run.Answer(license, IDCANCEL);
      break;
    case Decline::kEscape:
      run.PressKey(license, VK_ESCAPE);
      // PressKey does not wait as Answer and CloseBox do, so the dialog's end is awaited here; a
      // dialog that is destroyed or merely hidden counts as gone.
      EXPECT_TRUE(run.WaitUntil([&] { return !IsWindow(license) || !IsWindowVisible(license); }));
      break;
    case Decline::kCloseBox:
      run.CloseBox(license);
      break;
  }
  // The three ways of declining must lead to the same box and leave the folder as the split left
  // it.
  MessageBoxInfo box = Expect(js::kAborting, js::kNotAgreed);
  EXPECT_FALSE(box.has_icon) << "the refusal shows no icon";
  ExpectEnd();
  EXPECT_EQ(FilesIn(Path("set")), before);
}

std::string DeclineName(const ::testing::TestParamInfo<Decline>& info) {
  switch (info.param) {
    case Decline::kNo:
      return "no";
    case Decline::kEscape:
      return "escape";
    default:
      return "close_box";
  }
}

INSTANTIATE_TEST_SUITE_P(Agreement, JoinerDecline,
                         ::testing::Values(Decline::kNo, Decline::kEscape, Decline::kCloseBox),
                         DeclineName);

// ---------------------------------------------------------------- password

TEST_F(Joiner, PasswordPromptRefusesEmptyAndTooLongPasswords) {
  const std::string bytes = NoiseBytes(100003, 25);
  // 99 characters is the longest password the prompt takes; it must be accepted at the end, after
  // 100 were refused.
  const std::string password = AsciiPassword(99);
  std::string exe = MakeSet(Source("data.bin", bytes), kBlowfish, password);
  run.Start(exe, Path("set"));
  HWND prompt = run.WaitForDialog(kPasswordTitle);
  EXPECT_EQ(run.ProgressWindow() ? IsWindowVisible(run.ProgressWindow()) : FALSE, FALSE)
      << "the progress window shows before the password";

  // The limit counts bytes in the code page, not characters: 50 Chinese characters are 100 bytes
  // and are refused like 100 letters.
  struct Refusal {
    std::string typed;
    const char* text;
  } refusals[] = {{"", js::kIncorrectPassword},
                  {AsciiPassword(100), js::kPasswordTooLong},
                  // 50 characters of two bytes each in the code page.
                  {CjkPassword(50), js::kPasswordTooLong}};
  for (const Refusal& r : refusals) {
    run.SetText(prompt, kPassword, r.typed);
    run.Press(prompt, IDOK);
    // The caption is the executable's name without its extension.
    MessageBoxInfo box = Expect("set", r.text, IDOK, {prompt});
    EXPECT_FALSE(box.has_icon) << r.text << " shows no icon";
    EXPECT_EQ(box.owner, prompt) << "the prompt owns " << r.text;
    EXPECT_TRUE(IsWindowVisible(prompt)) << "the prompt closed after " << r.text;
  }
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
  run.SetText(prompt, kPassword, password);
  Shoot(prompt, "joiner-password");
  run.Answer(prompt, IDOK);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

// The joiner program speaks English whatever the system's language: on an
// English system too its prompt, boxes and end are the same (the English
// pass).
TEST_F(Joiner, SameEnglishDialogsOnAnEnglishSystem) {
  if (RunLanguage() != Language::kEnglish) GTEST_SKIP() << "English run only";
  const std::string bytes = NoiseBytes(100003, 26);
  std::string exe = MakeSet(Source("data.bin", bytes), kBlowfish, "secret");
  run.Start(exe, Path("set"));
  HWND prompt = run.WaitForDialog(kPasswordTitle);
  run.SetText(prompt, kPassword, "");
  run.Press(prompt, IDOK);
  Expect("set", js::kIncorrectPassword, IDOK, {prompt});
  run.SetText(prompt, kPassword, "secret");
  run.Answer(prompt, IDOK);
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

enum class Cancel { kButton, kEscape, kCloseBox };

class JoinerCancel : public Joiner, public ::testing::WithParamInterface<Cancel> {};

std::string CancelName(const ::testing::TestParamInfo<Cancel>& info) {
  switch (info.param) {
    case Cancel::kButton:
      return "button";
    case Cancel::kEscape:
      return "escape";
    default:
      return "close_box";
  }
}

TEST_P(JoinerCancel, PasswordPromptLeavesAnIdleWindowUntilEscape) {
  std::string exe = MakeSet(Source("data.bin", NoiseBytes(100003, 26)), kSimple, "pw");
  run.Start(exe, Path("set"));
  HWND prompt = run.WaitForDialog(kPasswordTitle);
  // A password is typed and then not confirmed, so a prompt that used the text on Cancel would be
  // noticed.
  run.SetText(prompt, kPassword, "pw");
  switch (GetParam()) {
    case Cancel::kButton:
      run.Answer(prompt, IDCANCEL);
      break;
    case Cancel::kEscape:
      run.PressKey(prompt, VK_ESCAPE);
      EXPECT_TRUE(run.WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }));
      break;
    case Cancel::kCloseBox:
      run.CloseBox(prompt);
      break;
  }
  HWND progress = run.WaitForProgressWindow();
  EXPECT_TRUE(JoinerRun::InSight(progress));
  // Here running out of time is the wanted result, so a passing run spends the whole 1.5 seconds.
  std::optional<MessageBoxInfo> box = run.MessageBoxWithin(1500);
  // The message is built only if the check fails, so box->text is not read when there is no box.
  EXPECT_FALSE(box) << "a box after Cancel: " << box->text;
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(run.Text(progress, kPercent), "0% Complete");
  EXPECT_FALSE(Exists(Path("set\\data.bin"))) << "a join started without a password";
  // Cancel leaves the program running with its progress window at 0%; Escape there is how the test
  // ends it.
  run.PressKey(progress, VK_ESCAPE);
  ExpectEnd();
  EXPECT_FALSE(Exists(Path("set\\data.bin")));
}

INSTANTIATE_TEST_SUITE_P(Password, JoinerCancel,
                         ::testing::Values(Cancel::kButton, Cancel::kEscape, Cancel::kCloseBox),
                         CancelName);

// ---------------------------------------------------------------- autorun

class JoinerAutorun : public Joiner {
 protected:
  // Waits until the file exists and has `size` bytes (the command runs as
  // a program of its own, after the joiner program).
  bool AppearsWithSize(const std::string& path, size_t size) {
    // The size is awaited too, because the copy exists before its last byte is written.
    return run.WaitUntil([&] { return Exists(path) && SizeOf(path) == size; });
  }
  static std::string Line(const std::string& text) {
    // Keeps the first line without trailing blanks, as echo adds a line break and a blank before >
    // would be written too. Without a break find_first_of gives npos and the whole text is kept.
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
};

TEST_F(JoinerAutorun, CommandGetsTheJoinedFile) {
  const std::string bytes = NoiseBytes(100003, 27);
  // The target has no folder, so it lands in the current folder of the command, which the test
  // expects to be `set`.
  std::string exe = MakeSet(Source("data.bin", bytes), {"--sfx-run", "cmd /c copy %1 copied.bin"});
  run.Start(exe, Path("set"));
  ExpectJoined();
  ASSERT_TRUE(AppearsWithSize(Path("set\\copied.bin"), bytes.size()))
      << "the command did not copy the joined file";
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\copied.bin")), bytes));
}

TEST_F(JoinerAutorun, PercentOneNamesTheExecutablesFolder) {
  std::string exe =
      MakeSet(Source("data.bin", NoiseBytes(5000, 28)), {"--sfx-run", "cmd /c echo %1>where.txt"});
  MakeFolder(Path("elsewhere"));
  run.Start(exe, Path("elsewhere"));
  ExpectJoined();
  EXPECT_TRUE(Exists(Path("elsewhere\\data.bin")));
  ASSERT_TRUE(run.WaitUntil([&] { return SizeOf(Path("elsewhere\\where.txt")) > 0; }))
      << "the command did not run";
  // With a plain output name, %1 becomes the executable's folder and that name, although this run
  // put the file into `elsewhere`. where.txt itself is written to the current folder.
  EXPECT_EQ(Line(ReadBytes(Path("elsewhere\\where.txt"))), Path("set\\data.bin"));
}

TEST_F(JoinerAutorun, QuotedProgramWithABlankRunsWithoutChecksum) {
  MakeFolder(Path("my tools"));
  const std::string marker = Path("my tools\\marker.txt");
  // The batch file writes its first argument to a marker. The marker's path is quoted because its
  // folder has a blank.
  Source("my tools\\mark.bat", "@echo %1>\"" + marker + "\"\r\n");
  const std::string bytes = NoiseBytes(5000, 29);
  std::string exe = MakeSet(Source("data.bin", bytes),
                            {"--no-crc", "--sfx-run", "\"" + Path("my tools\\mark.bat") + "\" %1"});
  run.Start(exe, Path("set"));
  ExpectEndWithoutBox();
  ASSERT_TRUE(run.WaitUntil([&] { return SizeOf(marker) > 0; })) << "the command did not run";
  EXPECT_EQ(Line(ReadBytes(marker)), Path("set\\data.bin"));
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(JoinerAutorun, RunsAlsoAfterAFailedChecksumWithEveryPercentOneReplaced) {
  std::string exe =
      MakeSet(Source("data.bin", NoiseBytes(5000, 36)),
              kSimple + std::vector<std::string>{"--sfx-run", "cmd /c echo %1 %1>ran.txt"}, "pw");
  run.Start(exe, Path("set"));
  TypePassword("wrong");
  Expect(js::kFailure, js::kJoinFailedEncrypted);
  ExpectEnd();
  // The size is tested, not mere existence: cmd creates the file before echo fills it.
  ASSERT_TRUE(run.WaitUntil([&] { return SizeOf(Path("set\\ran.txt")) > 0; }))
      << "the command did not run";
  // Both %1 are replaced, and with the name the file would have had, not the incomplete one.
  EXPECT_EQ(Line(ReadBytes(Path("set\\ran.txt"))),
            Path("set\\data.bin") + " " + Path("set\\data.bin"));
}

struct ExtractionPath {
  const char* name;
  const char* path;         // --sfx-path; relative to the scratch folder when it starts with '@'
  const char* folder;       // made before the run, in the scratch folder
  const char* output;       // where the file is rebuilt, in the scratch folder
  const char* percent_one;  // what %1 becomes (same rule as path)
};

void PrintTo(const ExtractionPath& value, std::ostream* os) { *os << value.name; }

class JoinerAutorunPath : public JoinerAutorun,
                          public ::testing::WithParamInterface<ExtractionPath> {
 protected:
  std::string Resolve(const std::string& text) {
    // '@' stands for the scratch folder, whose path is known only at run time:
    // "@restored\data.bin" becomes that folder's restored\data.bin. Other text is passed on
    // unchanged.
    return !text.empty() && text[0] == '@' ? Path(text.substr(1)) : text;
  }
};

TEST_P(JoinerAutorunPath, PercentOneIsTheOutputPathWhenItHasAFolder) {
  const ExtractionPath& c = GetParam();
  const std::string bytes = NoiseBytes(5000, 41);
  std::string exe = MakeSet(Source("data.bin", bytes), {"--sfx-path", Resolve(c.path), "--sfx-run",
                                                        "cmd /c echo %1>where.txt"});
  MakeFolder(Path(c.folder));
  run.Start(exe, Path("set"));
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path(c.output)), bytes));
  ASSERT_TRUE(run.WaitUntil([&] { return SizeOf(Path("set\\where.txt")) > 0; }))
      << "the command did not run";
  EXPECT_EQ(Line(ReadBytes(Path("set\\where.txt"))), Resolve(c.percent_one));
}

// The relative path is tried with the current folder `set`, so the file is made below it, while %1
// stays the relative text that was given.
const ExtractionPath kExtractionPaths[] = {
    {"full", "@restored\\data.bin", "restored", "restored\\data.bin", "@restored\\data.bin"},
    {"relative_with_folder", "restored\\data.bin", "set\\restored", "set\\restored\\data.bin",
     "restored\\data.bin"},
};

INSTANTIATE_TEST_SUITE_P(Paths, JoinerAutorunPath, ::testing::ValuesIn(kExtractionPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the executable

struct Layout {
  const char* name;
  std::vector<std::string> options;
  size_t texts;  // bytes of the five counted texts
};

void PrintTo(const Layout& value, std::ostream* os) { *os << value.name; }

class JoinerLayout : public Joiner, public ::testing::WithParamInterface<Layout> {};

TEST_P(JoinerLayout, JoinerProgramFirstThenDataThenTrailer) {
  const Layout& c = GetParam();
  std::string exe = MakeSet(Source("data.bin", NoiseBytes(1000003, 30)), c.options, "pw");
  const std::string joiner = ReadBytes(JoinerProgram());
  const std::string bytes = ReadBytes(exe);
  ExeTrailer t = ReadExeTrailer(bytes);
  // The data begin right where the joiner program ends, so the offset equals its size; a set with
  // its own icon, whose program part is rewritten, is checked in CustomIcon.
  EXPECT_EQ(t.data_offset, joiner.size());
  ASSERT_GT(bytes.size(), joiner.size());
  EXPECT_TRUE(bytes.compare(0, joiner.size(), joiner) == 0)
      << "the executable does not begin with kelvaros-joiner.exe";
  // The texts lengthen the fixed 644 bytes one for one: in the last case "ab", "c" and "cmd /c
  // echo" add 2 + 1 + 11 = 14, giving 658.
  EXPECT_EQ(t.length, 644u + c.texts);
  EXPECT_EQ(t.at, bytes.size() - t.length);
}

const Layout kLayouts[] = {
    {"one_piece", {}, 0},
    {"pieces_compressed_encrypted", kSmallPieces + kZip + kBlowfish, 0},
    {"with_texts",
     {"--sfx-comment-title", "ab", "--sfx-license-title", "c", "--sfx-run", "cmd /c echo"},
     2 + 1 + 11},
};

INSTANTIATE_TEST_SUITE_P(Sets, JoinerLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Joiner, CustomIcon) {
  // Size 48 gives an image of 40 + 9216 + 384 = 9640 bytes, which begins at 22 in the file.
  const std::string icon = SingleImageIcon(48);
  Source("own.ico", icon);
  const std::string bytes = NoiseBytes(1000003, 31);
  std::string exe = MakeSet(Source("data.bin", bytes),
                            kSmallPieces + std::vector<std::string>{"--sfx-icon", Path("own.ico")});
  const WORD english_us = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  std::optional<std::string> plain = IconResource(JoinerProgram(), 1, english_us);
  ASSERT_TRUE(plain) << "the joiner program has no icon 1 in language 1033";
  // Were the program's own icon 1 the same as the new one, finding it later would not show a
  // replacement.
  ASSERT_NE(*plain, icon.substr(22));
  std::optional<std::string> own = IconResource(exe, 1, english_us);
  ASSERT_TRUE(own) << "the executable has no icon 1 in language 1033";
  // The icon resource holds the image alone, so the file's 22 bytes of header and directory are
  // cut off.
  EXPECT_TRUE(SameBytes(*own, icon.substr(22))) << "icon 1 is not the icon file's image";
  // The manifest beside the icons in the resource tree comes through the
  // rewrite byte for byte (a damaged one would keep the program from
  // starting on Windows).
  std::optional<std::string> manifest = ManifestResource(JoinerProgram());
  ASSERT_TRUE(manifest) << "the joiner program has no manifest";
  EXPECT_NE(manifest->find("PerMonitorV2"), std::string::npos);
  EXPECT_EQ(ManifestResource(exe), manifest);
  // The data offset follows the changed program, and the set still joins.
  const std::string exe_bytes = ReadBytes(exe);
  ExeTrailer t = ReadExeTrailer(exe_bytes);
  // A rewritten program part may have another size; if the offset had not followed, the rest would
  // not be exactly one piece of 417,792 bytes.
  EXPECT_EQ(exe_bytes.size() - t.data_offset - t.length, kPieceSize);
  run.Start(exe, Path("set"));
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(Joiner, SetMadeAgainReplacesTheExecutableWhole) {
  MakeSet(Source("data.bin", NoiseBytes(1000003, 38)), kSmallPieces);
  const std::string bytes = NoiseBytes(1234, 39);
  // The second set, made under the same name with -f, is one small piece, so both a leftover piece
  // and the tail of a longer old executable would show.
  std::string exe = MakeSet(Source("data.bin", bytes), {"-f"});
  EXPECT_FALSE(Exists(Path("set\\set.001"))) << "the first set's further pieces remain";
  const std::string exe_bytes = ReadBytes(exe);
  // For 1234 bytes the sum below has 1 + 1240 bytes between the program and the trailer: (1234 +
  // 7) / 8 = 155, times 8.
  ExeTrailer t = ReadExeTrailer(exe_bytes);
  // The joiner program, the padding count, the data with their padding to
  // a multiple of 8, the trailer.
  EXPECT_EQ(exe_bytes.size(), t.data_offset + 1 + (bytes.size() + 7) / 8 * 8 + t.length)
      << "bytes of the first executable remain";
  EXPECT_EQ(t.piece_count, 1);
  run.Start(exe, Path("set"));
  ExpectJoined();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

TEST_F(Joiner, JoinerProgramAloneIsRefused) {
  const std::string alone = Path("kelvaros-joiner.exe");
  CopyTo(JoinerProgram(), alone);
  run.Start(alone, Dir());
  MessageBoxInfo box = Expect(js::kError, js::kBadExecutable);
  EXPECT_TRUE(box.has_icon) << "the refusal shows the error icon";
  ExpectEnd();
}

struct Damage {
  const char* name;
  // Gets the bytes and the trailer read before the change, so offsets such as t.at + 263 are right
  // even when the length itself is being spoiled.
  void (*apply)(std::string& exe, const ExeTrailer& t);
  bool silent_set = false;  // a silent set's record whose signature is not read
};

void PrintTo(const Damage& value, std::ostream* os) { *os << value.name; }

// The length is the file's last four bytes; the record's start is found by counting back from the
// end, so a changed value moves the whole record.
void SetLength(std::string& exe, uint32_t length) { PutU32(exe, exe.size() - 4, length); }

// The lengths try both sides of the limits: one more than the file, and 643, one below the fixed
// part. length_one_more moves the record's start back by a byte, so the fields are read one byte
// too early. Cutting off 300 bytes leaves 344 of the 644, and the last four then come from the
// middle of the record.
const Damage kDamages[] = {
    {"length_past_the_file_start",
     [](std::string& e, const ExeTrailer&) { SetLength(e, static_cast<uint32_t>(e.size() + 1)); }},
    {"length_largest", [](std::string& e, const ExeTrailer&) { SetLength(e, 0xFFFFFFFFu); }},
    {"length_below_the_fixed_part", [](std::string& e, const ExeTrailer&) { SetLength(e, 643); }},
    {"length_zero", [](std::string& e, const ExeTrailer&) { SetLength(e, 0); }},
    {"length_four", [](std::string& e, const ExeTrailer&) { SetLength(e, 4); }},
    {"length_one_more", [](std::string& e, const ExeTrailer& t) { SetLength(e, t.length + 1); }},
    {"signature_changed", [](std::string& e, const ExeTrailer& t) { e[t.at + 290] ^= 1; }},
    {"signature_not_terminated", [](std::string& e, const ExeTrailer& t) { e[t.at + 309] = 'x'; }},
    {"piece_count_zero", [](std::string& e, const ExeTrailer& t) { PutU32(e, t.at + 263, 0); }},
    {"piece_count_negative",
     [](std::string& e, const ExeTrailer& t) { PutU32(e, t.at + 263, 0x80000000u); }},
    {"text_length_past_the_end",
     [](std::string& e, const ExeTrailer& t) { PutU32(e, t.at + 608, 0x7FFFFFF0u); }},
    {"trailer_cut_off", [](std::string& e, const ExeTrailer&) { e.resize(e.size() - 300); }},
    {"silent_set_signature_changed",
     [](std::string& e, const ExeTrailer& t) { e[t.at + 284] = 'X'; }, true},
    {"silent_set_length_below_the_fixed_part",
     [](std::string& e, const ExeTrailer&) { SetLength(e, 600); }, true},
};

class JoinerDamaged : public Joiner, public ::testing::WithParamInterface<Damage> {};

TEST_P(JoinerDamaged, IsRefusedWithoutCrashing) {
  std::vector<std::string> options;
  // A silent set is refused with a message too, as long as its record cannot be accepted.
  if (GetParam().silent_set) options.push_back("--sfx-silent");
  std::string exe = MakeSet(Source("data.bin", NoiseBytes(5000, 32)), options);
  std::string bytes = ReadBytes(exe);
  GetParam().apply(bytes, ReadExeTrailer(bytes));
  WriteBytes(exe, bytes);
  run.Start(exe, Path("set"));
  MessageBoxInfo box = Expect(js::kError, js::kBadExecutable);
  EXPECT_TRUE(box.has_icon);
  ExpectEnd();
  EXPECT_EQ(FilesIn(Path("set")), kOne) << "a refused executable wrote a file";
}

INSTANTIATE_TEST_SUITE_P(Executables, JoinerDamaged, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A silent set whose record is read in full but names no pieces: no
// message, as its silent flag asks.
TEST_F(Joiner, SilentSetWithoutPiecesEndsWithoutMessage) {
  std::string exe = MakeSet(Source("data.bin", NoiseBytes(5000, 33)), {"--sfx-silent"});
  std::string bytes = ReadBytes(exe);
  // The same damage as piece_count_zero, which in a set that is not silent brings up the error
  // box.
  PutU32(bytes, ReadExeTrailer(bytes).at + 263, 0);
  WriteBytes(exe, bytes);
  run.Start(exe, Path("set"));
  ExpectEndWithoutBox();
  EXPECT_EQ(FilesIn(Path("set")), kOne);
}

// ---------------------------------------------------------------- the window program

TEST_F(Joiner, SetMadeOnTheSplitPageJoinsByItself) {
  const std::string bytes = NoiseBytes(1200001, 34);
  Source("data.bin", bytes);
  MakeFolder(Path("set"));
  // The window program makes the set and is closed before the joiner program starts, so the join
  // has just the files in the folder to go by.
  app.Start();
  FillSplit(Path("data.bin"), Path("set"), "set");
  app.SetText(app.split(), splitpage::kValue, "500");
  app.SetText(app.options(), optionspage::kBuffer, "400");
  app.Tick(app.split(), splitpage::kSelfJoining, true);
  // The password mixes Chinese characters, a blank and letters; the same text is typed at the
  // prompt below, so both programs must turn it into the same bytes.
  Encrypt("口令 pw");
  SplitAndConfirm();
  app.Kill();
  EXPECT_EQ(FilesIn(Path("set")), kThree);
  ExeTrailer t = ReadExeTrailer(ReadBytes(Path("set\\set.exe")));
  EXPECT_EQ(t.encrypted, 1);
  EXPECT_EQ(t.cipher, 2) << "sealed, as the Options page starts";

  run.Start(Path("set\\set.exe"), Path("set"));
  HWND prompt = run.WaitForDialog(kPasswordTitle);
  run.SetText(prompt, kPassword, "口令 pw");
  run.Answer(prompt, IDOK);
  MessageBoxInfo box = run.WaitForMessageBox();
  // The box stays open for the picture, so it is not handled by Expect; false leaves out the
  // layout check, which is for the joiner's own dialogs.
  Shoot(box.window, "joiner-joined", false);
  EXPECT_EQ(box.caption, js::kSuccess);
  EXPECT_EQ(box.text, js::kJoined);
  run.Answer(box.window, IDOK);
  ExpectEnd();
  EXPECT_TRUE(SameBytes(ReadBytes(Path("set\\data.bin")), bytes));
}

}  // namespace
}  // namespace kelvaros::ui
