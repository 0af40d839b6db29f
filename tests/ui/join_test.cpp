// The Join page: its checks and the join engine's messages as the user sees
// them, missing pieces asked for one by one, the checksum's verdict, and the
// password prompt with its own checks.
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

using namespace joinpage;

// A plain set of three pieces (1350 KB each; 3,000,000 bytes) made by the
// command-line program in "set", and an empty folder "out" for the output.
class Join : public DataSetTest {
 protected:
  // With the default size, 3,000,000 bytes give two pieces with 1,382,400 bytes of data and a last
  // one with 235,200. The source bytes stay in bytes_ for comparing with the joined file. An empty
  // password makes a plain set.
  void MakeSet(const std::string& password = "", size_t size = 3000000) {
    MakeFolders();
    bytes_ = NoiseBytes(size, 31);
    std::vector<std::string> args = {Source("data.bin", bytes_), "-d", Path("set")};
    // The simple cipher: these cases follow a wrong password to the failed
    // checksum (a sealed set tells it at once).
    if (!password.empty()) args.insert(args.end(), {"-e", "--cipher", "simple"});
    CliSplit(args, password);
    // A split that made no first piece shows up here, not later as a puzzling failure of the join.
    ASSERT_TRUE(Exists(Piece(0)));
  }
};

// What a case's setup needs from the fixture. The setups are plain function pointers and cannot
// capture it, so the paths are handed over in this struct.
struct JoinInputs {
  std::string second;  // the set's second piece
  std::string dir;     // scratch folder
};

void Type(App& a, int id, const std::string& text) { a.SetText(a.join(), id, text); }
// Writes to the Options page's field while the Join page stays in front, so a case can spoil an
// option without changing pages.
void Option(App& a, int id, const std::string& text) { a.SetText(a.options(), id, text); }

// One thing wrong on a page that is otherwise ready to join, and the text of the box that must
// answer it.
struct JoinCheck {
  const char* name;
  void (*setup)(App&, const JoinInputs&);
  const char* text;
};

void PrintTo(const JoinCheck& value, std::ostream* os) { *os << value.name; }

// The buffer has two messages: 0, letters and an empty field are bad values, while 399 and -5 are
// numbers that are too small. For the rate, 1 and 200 are the nearest refused values on either
// side of the range. The values just inside these limits are tried in JoinAccepts. Two cases make
// two mistakes at once to fix the order of the checks.
const JoinCheck kJoinChecks[] = {
    {"source_empty", [](App& a, const JoinInputs&) { Type(a, kSource, ""); }, says::kFieldsMissing},
    {"folder_empty", [](App& a, const JoinInputs&) { Type(a, kFolder, ""); }, says::kFieldsMissing},
    {"fields_before_options",
     [](App& a, const JoinInputs&) {
       // Both the folder and the buffer are wrong; the message about the fields shows that they
       // are checked before the options.
       Type(a, kFolder, "");
       Option(a, optionspage::kBuffer, "0");
     },
     says::kFieldsMissing},
    {"buffer_zero", [](App& a, const JoinInputs&) { Option(a, optionspage::kBuffer, "0"); },
     says::kBadBuffer},
    {"buffer_letters", [](App& a, const JoinInputs&) { Option(a, optionspage::kBuffer, "abc"); },
     says::kBadBuffer},
    {"buffer_empty", [](App& a, const JoinInputs&) { Option(a, optionspage::kBuffer, ""); },
     says::kBadBuffer},
    {"buffer_399", [](App& a, const JoinInputs&) { Option(a, optionspage::kBuffer, "399"); },
     says::kBufferTooSmall},
    {"buffer_negative", [](App& a, const JoinInputs&) { Option(a, optionspage::kBuffer, "-5"); },
     says::kBufferTooSmall},
    {"buffer_before_rate",
     [](App& a, const JoinInputs&) {
       // Both options are wrong, and the buffer's message must win.
       Option(a, optionspage::kBuffer, "0");
       Option(a, optionspage::kRate, "200");
     },
     says::kBadBuffer},
    {"rate_1", [](App& a, const JoinInputs&) { Option(a, optionspage::kRate, "1"); },
     says::kBadRate},
    {"rate_200", [](App& a, const JoinInputs&) { Option(a, optionspage::kRate, "200"); },
     says::kBadRate},
    // Files that are no first piece.
    {"second_piece", [](App& a, const JoinInputs& in) { Type(a, kSource, in.second); },
     says::kBadInputFile},
    {"not_a_set",
     [](App& a, const JoinInputs& in) {
       // The file lies beside the folders "set" and "out", not in them, so the file counts at the
       // end of the test still hold.
       std::string path = in.dir + "\\notes.txt";
       WriteBytes(path, TextBytes(5000));
       Type(a, kSource, path);
     },
     says::kBadInputFile},
};

// A destination folder that does not exist is made, with its parents.
TEST_F(Join, MakesAMissingDestinationFolder) {
  // MakeSet makes "set" and "out", but neither "new" nor "new\sub", so the join has two levels of
  // folders to make.
  MakeSet();
  StartOnJoinPage();
  Type(app, kFolder, Path("new\\sub"));
  JoinAndConfirm();
  EXPECT_TRUE(ReadBytes(Path("new\\sub\\data.bin")) == bytes_);
}

class JoinRefuses : public Join, public ::testing::WithParamInterface<JoinCheck> {};

// Runs for each entry of kJoinChecks. The setup comes after the page is ready, so its bad value is
// the last one written before the button is pressed.
TEST_P(JoinRefuses, ShowsItsMessageAndWritesNothing) {
  MakeSet();
  StartOnJoinPage();
  // Pieces count from 0: Piece(1) is the set's second piece.
  GetParam().setup(app, JoinInputs{Piece(1), Dir()});
  app.Press(app.join(), kJoin);
  MessageBoxInfo box = ExpectBox(caption::kError, GetParam().text);
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  // The button shows its own caption again once the run has ended; looking at the folders before
  // that could miss a file written late.
  EXPECT_TRUE(app.WaitForText(app.join(), kJoin, says::kJoinButton));
  ExpectQuiet(300);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(Path("set")).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Inputs, JoinRefuses, ::testing::ValuesIn(kJoinChecks),
                         [](const auto& info) { return std::string(info.param.name); });

struct OptionValue {
  const char* name;
  int field;
  const char* text;
};

void PrintTo(const OptionValue& value, std::ostream* os) { *os << value.name; }

class JoinAccepts : public Join, public ::testing::WithParamInterface<OptionValue> {};

// The counterparts of the refused values: 400 against 399 for the buffer, 2 against 1 and 199
// against 200 for the rate. A whole join is made and compared, so a value that is accepted but
// spoils the output fails too.
TEST_P(JoinAccepts, OptionValuesAtTheLimits) {
  MakeSet();
  StartOnJoinPage();
  app.SetText(app.options(), GetParam().field, GetParam().text);
  JoinAndConfirm();
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
}

INSTANTIATE_TEST_SUITE_P(Limits, JoinAccepts,
                         ::testing::Values(OptionValue{"buffer_400", optionspage::kBuffer, "400"},
                                           OptionValue{"rate_2", optionspage::kRate, "2"},
                                           OptionValue{"rate_199", optionspage::kRate, "199"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog's Tab key follows the order of the child windows, so comparing that order checks the
// keyboard path without pressing keys.
TEST_F(Join, TabKeyFollowsTheFieldsInOrder) {
  app.Start();
  EXPECT_EQ(app.ChildOrder(app.join()),
            (std::vector<int>{kSource, kBrowse, kFolder, kChoose, kShowInfo, kJoin}));
}

TEST_F(Join, LockedFirstPieceCannotBeOpened) {
  MakeSet();
  StartOnJoinPage();
  // The piece exists but cannot be opened. This gives the error for a source not found, not the
  // question asked for a missing piece. The lock has to last beyond the press, so it is a local of
  // the whole test.
  FileLock lock(Piece(0));
  app.Press(app.join(), kJoin);
  ExpectBox(caption::kError, says::kSourceNotFound);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{});
}

TEST_F(Join, MissingFirstPieceIsAskedForUntilGivenUp) {
  MakeSet();
  StartOnJoinPage();
  // The name looks like a first piece, but no such file is ever made.
  std::string gone = Path("set\\gone.000");
  Type(app, kSource, gone);
  app.Press(app.join(), kJoin);
  // Yes without the disk: asked again; No gives up.
  MessageBoxInfo ask = ExpectBox(caption::kError, says::MissingPiece(gone), IDYES);
  EXPECT_FALSE(ask.has_icon);
  EXPECT_EQ(ask.buttons, (std::vector<int>{IDYES, IDNO}));
  // The same question a second time shows that the Yes before it led to another look for the
  // piece.
  ExpectBox(caption::kError, says::MissingPiece(gone), IDNO);
  MessageBoxInfo box = ExpectBox(caption::kWarning, says::kAbandoned);
  EXPECT_TRUE(box.has_icon) << "warning icon";
  EXPECT_TRUE(app.WaitForText(app.join(), kJoin, says::kJoinButton));
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{});
}

TEST_F(Join, MissingPieceIsJoinedOnceItIsBack) {
  MakeSet();
  // Moved out of the set's folder, so the join cannot find it there under any name.
  MoveFile(Piece(1), Path("piece1.away"));
  StartOnJoinPage();
  app.Press(app.join(), kJoin);
  ExpectBox(caption::kError, says::MissingPiece(Piece(1)), IDYES);
  // The second question is taken without answering it at once, unlike with ExpectBox. The piece
  // must be back before Yes is sent, or the join would ask a third time.
  MessageBoxInfo again = app.WaitForMessageBox();
  EXPECT_EQ(again.text, says::MissingPiece(Piece(1)));
  MoveFile(Path("piece1.away"), Piece(1));
  app.Answer(again.window, IDYES);
  ExpectBox(caption::kSuccess, says::kJoined);
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
}

TEST_F(Join, GivingUpAMissingPieceKeepsThePartialOutput) {
  MakeSet();
  // A piece of length 0 counts as missing.
  WriteBytes(Piece(2), "");
  StartOnJoinPage();
  app.Press(app.join(), kJoin);
  ExpectBox(caption::kError, says::MissingPiece(Piece(2)), IDNO);
  ExpectBox(caption::kWarning, says::kAbandoned);
  // Kept under a name that says it is incomplete, never the output's name.
  EXPECT_FALSE(Exists(Output()));
  // 2 x 1,382,400 = 2,764,800 of the 3,000,000 bytes.
  EXPECT_EQ(SizeOf(Output() + ".incomplete"), 2u * 1382400u) << "the first two pieces' data";
}

TEST_F(Join, AJoinGivenUpGoesOnWhereItStoppedWhenJoinIsPressedAgain) {
  MakeSet();
  // The last piece's bytes are saved before the file is emptied, so that the same piece can be put
  // back later.
  std::string last = ReadBytes(Piece(2));
  WriteBytes(Piece(2), "");
  StartOnJoinPage();
  app.Press(app.join(), kJoin);
  ExpectBox(caption::kError, says::MissingPiece(Piece(2)), IDNO);
  ExpectBox(caption::kWarning, says::kAbandoned);
  // The second press must wait until the first run has ended.
  EXPECT_TRUE(app.WaitForText(app.join(), kJoin, says::kJoinButton));
  EXPECT_TRUE(Exists(Output() + ".incomplete.resume")) << "no record of how far it got";
  // The piece back: the same join goes on behind the second piece's data,
  // and says so under the success message.
  WriteBytes(Piece(2), last);
  app.Press(app.join(), kJoin);
  // The message names the piece without its folder: the part behind the last backslash,
  // S_data.001.
  const std::string second = Piece(1).substr(Piece(1).rfind('\\') + 1);
  ExpectBox(caption::kSuccess, std::string(says::kJoined) + "\n已继续上次中断的合并: 保留已合并的 " +
                                   std::to_string(2u * 1382400u) + " 字节，从分割文件: " + second +
                                   " 接着读取");
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
  // Once the join is complete, neither the partial file nor its record may stay behind.
  EXPECT_FALSE(Exists(Output() + ".incomplete"));
  EXPECT_FALSE(Exists(Output() + ".incomplete.resume"));
}

TEST_F(Join, DamagedPieceFailsTheChecksumAndKeepsEverything) {
  MakeSet();
  std::string piece = ReadBytes(Piece(1));
  // XOR with a value other than 0 changes the byte whatever it was, and the length stays the same.
  // The join therefore runs to its end, and the checksum has to find the damage.
  piece[1000] ^= 0x55;
  WriteBytes(Piece(1), piece);
  StartOnJoinPage();
  // Ticked so that the count of pieces below means something: even when told to delete them, a
  // failed join must not.
  app.Tick(app.options(), optionspage::kDeletePieces, true);
  app.Press(app.join(), kJoin);
  MessageBoxInfo box = ExpectBox(caption::kFailed, says::kJoinFailed);
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_FALSE(Exists(Output()));
  EXPECT_EQ(SizeOf(Output() + ".incomplete"), bytes_.size())
      << "the complete, wrong output stays under the incomplete name";
  EXPECT_EQ(FilesIn(Path("set")).size(), 3u) << "a failed join deletes no piece";
}

TEST_F(Join, ExistingOutputIsOverwrittenWithoutAQuestion) {
  MakeSet();
  // Shorter than the real output and different from it, so the comparison below shows that it was
  // fully replaced.
  WriteBytes(Output(), "an older file of the same name");
  StartOnJoinPage();
  JoinAndConfirm();
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
}

TEST_F(Join, DeletesExactlyTheSetsPiecesAfterSuccess) {
  MakeSet();
  // Files that look like further pieces, or like the set under another
  // pattern, are not the set's.
  WriteBytes(Piece(3), "not a piece of this set");
  WriteBytes(Path("set\\S_data-000.bin"), "another set");
  StartOnJoinPage();
  app.Tick(app.options(), optionspage::kDeletePieces, true);
  JoinAndConfirm();
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
  // S_data.000 to S_data.002 are gone and the two other files remain. As the output matched as
  // well, S_data.003 was not read as a fourth piece.
  EXPECT_EQ(FilesIn(Path("set")), (std::vector<std::string>{"S_data-000.bin", "S_data.003"}));
}

// ---------------------------------------------------------------- password prompt

TEST_F(Join, PasswordPromptChecksLengthThenWrongPasswordFailsTheChecksum) {
  MakeSet("right");
  StartOnJoinPage();
  app.Press(app.join(), kJoin);
  HWND prompt = app.WaitForDialog(prompt::kTitle);
  HWND edit = app.Item(prompt, prompt::kPassword);
  // Reads the style of the real edit control, since the masking cannot be seen in its text.
  EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD, 0) << "the password is masked";
  EXPECT_TRUE(app.Has(prompt, IDOK));
  EXPECT_TRUE(app.Has(prompt, IDCANCEL));

  struct Refused {
    std::string password;
    const char* text;
  };
  // The same prompt is answered three times, so it has to survive each refusal. Too long is tried
  // with 100 ASCII characters and with 50 Chinese ones.
  for (const Refused& r :
       {Refused{"", says::kBadPassword}, Refused{AsciiPassword(100), says::kPasswordTooLong},
        Refused{CjkPassword(50), says::kPasswordTooLong}}) {
    SCOPED_TRACE(r.text);
    AnswerPrompt(r.password);
    MessageBoxInfo box = ExpectBox(caption::kProgram, r.text, IDOK, {prompt});
    EXPECT_FALSE(box.has_icon);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(IsWindowVisible(prompt)) << "the prompt stays open";
  }

  // This password passes the prompt's own checks, so the prompt closes and the join starts; with
  // the simple cipher the mistake shows only at the checksum.
  AnswerPrompt("wrong");
  EXPECT_TRUE(app.WaitUntil([&] { return !IsWindow(prompt); }));
  MessageBoxInfo box = ExpectBox(caption::kFailed, says::kJoinFailedEncrypted);
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_FALSE(Exists(Output()));
  // The length is right and the bytes are wrong: the whole set was joined with the wrong password.
  EXPECT_EQ(SizeOf(Output() + ".incomplete"), bytes_.size());
  EXPECT_FALSE(ReadBytes(Output() + ".incomplete") == bytes_);
  EXPECT_EQ(FilesIn(Path("set")).size(), 3u);
}

// The window program's join shares the engine's: the right password after
// a wrong one joins the file and removes what the failed join kept, in the
// same box as 文件已合并.
TEST_F(Join, TheRightPasswordAfterAWrongOneRemovesTheFailedJoinsFile) {
  MakeSet("right");
  StartOnJoinPage();
  app.Press(app.join(), kJoin);
  AnswerPrompt("wrong");
  ExpectBox(caption::kFailed, says::kJoinFailedEncrypted);
  // Without this file the second join would have nothing to remove, and the message below would
  // prove nothing.
  ASSERT_EQ(SizeOf(Output() + ".incomplete"), bytes_.size());
  // The page's run has ended when its button is 合并 again.
  ASSERT_TRUE(app.WaitForText(app.join(), kJoin, says::kJoinButton));
  app.Press(app.join(), kJoin);
  AnswerPrompt("right");
  ExpectBox(caption::kSuccess, std::string(says::kJoined) + "\n已删除之前合并失败留下的文件: " +
                                   Output() + ".incomplete");
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
  EXPECT_FALSE(Exists(Output() + ".incomplete"));
}

TEST_F(Join, WrongPasswordOnASetWithoutChecksumPassesUnnoticed) {
  MakeFolders();
  bytes_ = NoiseBytes(3000000, 32);
  // With neither a sealed cipher nor a checksum, the join has nothing to test the password
  // against. It reports success, with an output of the right length and the wrong bytes.
  CliSplit({Source("data.bin", bytes_), "-d", Path("set"), "-e", "--cipher", "simple", "--no-crc"},
           "right");
  StartOnJoinPage();
  JoinAndConfirm("wrong");
  EXPECT_EQ(SizeOf(Output()), bytes_.size());
  EXPECT_FALSE(ReadBytes(Output()) == bytes_) << "the wrong password gave the right bytes";
  EXPECT_EQ(app.Status(), says::kDone) << "no verification without a checksum";
}

TEST_F(Join, PasswordPromptAcceptsTheRightPassword) {
  MakeSet("right");
  StartOnJoinPage();
  JoinAndConfirm("right");
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
}

// A set encrypted on the Split page as the Options page starts (sealed):
// a wrong password is told at once in the password's own box, before any
// file is made, and deletes nothing even with "delete the pieces" ticked;
// the right one then joins.
TEST_F(Join, SealedSetFromTheSplitPageRefusesAWrongPasswordBeforeWriting) {
  MakeFolders();
  bytes_ = NoiseBytes(3000000, 35);
  std::string source = Source("data.bin", bytes_);
  // Starts on the Split page, because the set does not exist yet; the window program itself makes
  // it here.
  app.Start();
  FillSplit(source, Path("set"), "S_data");
  Encrypt("right");
  SplitAndConfirm();
  // The list is kept to show later that the refused password left the set as it was.
  const std::vector<std::string> pieces = FilesIn(Path("set"));
  ASSERT_EQ(pieces, (std::vector<std::string>{"S_data.000", "S_data.001", "S_data.002"}));
  const std::string first = ReadBytes(Piece(0));
  // Guards the two bytes read below, at 283 and 600; a shorter piece ends the test here.
  ASSERT_GT(first.size(), 600u);
  EXPECT_EQ(first[283], 1) << "the encrypted flag";
  EXPECT_EQ(first[600], 2) << "the cipher field: sealed";

  app.ShowPage(1);
  FillJoin(Piece(0), Path("out"));
  app.Tick(app.options(), optionspage::kDeletePieces, true);
  app.Press(app.join(), kJoin);
  HWND prompt = AnswerPrompt("wrong");
  // Either hidden or destroyed counts as closed.
  EXPECT_TRUE(app.WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }));
  MessageBoxInfo box = ExpectBox(caption::kError, says::kBadPassword);
  EXPECT_TRUE(box.has_icon) << "error icon";
  EXPECT_TRUE(app.WaitForText(app.join(), kJoin, says::kJoinButton));
  ExpectQuiet(500);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{}) << "no output, no partial file";
  EXPECT_EQ(FilesIn(Path("set")), pieces) << "a refused password deletes no piece";
  EXPECT_TRUE(ReadBytes(Piece(0)) == first);

  // Goes on from the same page: the fields and the ticked box still hold, so this join also
  // deletes the pieces.
  JoinAndConfirm("right");
  EXPECT_TRUE(ReadBytes(Output()) == bytes_);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{"data.bin"});
  EXPECT_EQ(FilesIn(Path("set")), std::vector<std::string>{}) << "deleted after the good join";
}

struct Dismissal {
  const char* name;
  // A plain function pointer, so the ways below are lambdas without captures; the prompt's window
  // is passed in.
  void (*dismiss)(const App&, HWND prompt);
};

void PrintTo(const Dismissal& value, std::ostream* os) { *os << value.name; }

class PromptDismissed : public Join, public ::testing::WithParamInterface<Dismissal> {};

// Giving no password is the user's own choice, so the join has to end without a box, a file or a
// further question.
TEST_P(PromptDismissed, EndsTheJoinQuietlyAndWritesNothing) {
  MakeSet("right");
  StartOnJoinPage();
  app.Press(app.join(), kJoin);
  HWND prompt = app.WaitForDialog(prompt::kTitle);
  GetParam().dismiss(app, prompt);
  EXPECT_TRUE(app.WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }))
      << "the prompt closes";
  // The worker ends (the button returns) without a message box first.
  std::optional<MessageBoxInfo> box;
  // Stops at whichever comes first, a box or the button's own caption. The box found is kept
  // outside the lambda for the checks below, and a wait of 0 lets the poll look at both without
  // delay.
  app.WaitUntil([&] {
    box = app.MessageBoxWithin(0);
    return box || app.Text(app.join(), kJoin) == says::kJoinButton;
  });
  // The text is read only when the check fails, and then box holds a value.
  EXPECT_FALSE(box) << "unexpected box: " << box->text;
  // Tells a run that has ended from a wait that ran out of time.
  EXPECT_EQ(app.Text(app.join(), kJoin), says::kJoinButton);
  ExpectQuiet(500);
  // No file is made before the password is known.
  EXPECT_FALSE(Exists(Output()));
  EXPECT_FALSE(Exists(Output() + ".incomplete"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PromptDismissed,
    ::testing::Values(
        Dismissal{"cancel_button", [](const App& a, HWND p) { a.Answer(p, IDCANCEL); }},
        Dismissal{"escape_key",
                  [](const App& a, HWND p) {
                    // The key goes to the password field, not to the prompt's own window, so the
                    // field must not keep Escape to itself.
                    a.Post(a.Item(p, prompt::kPassword), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                  }},
        Dismissal{"close_box",
                  [](const App& a, HWND p) { a.Post(p, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvaros::ui
