// The self-joining options dialog behind the Split page's "SFX 选项": its
// four pages, what OK keeps and Escape drops, the icon page's file dialog,
// the keys, and the values arriving in the trailer of a self-joining split.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/ui/joiner_driver.h"
#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

constexpr char kTitle[] = "SFX 选项";

// Ids on the pages: each page's box and its two edit fields share them.
constexpr int kBox = 1013;
// Ids repeat from page to page, so an id names a field only together with its page window. 1000 is
// the extraction path on the general page, the title on the license and comment pages and the icon
// path on the icon page. 1001 is the autorun command or the long text, and the icon page has no
// such edit.
constexpr int kEdit1 = 1000;
constexpr int kEdit2 = 1001;
constexpr int kBrowse = 1003;
constexpr int kOverwrite = 1014;
constexpr int kAutorun = 1049;

// Ids inside the system's open-file dialog.
constexpr int kFileName = 1148;
constexpr int kFileTypes = 1136;

// The values index both kPageNames and SfxDialog::pages, so the two must keep this order. They are
// not used as tab positions: ShowTab looks those up in tab_order, and only the first-opening test
// ties the two orders together.
enum Page { kGeneral, kLicense, kComment, kIcon };
const char* const kPageNames[] = {"general", "license", "comment", "icon"};

// The dialog as found on the screen: its pages told apart by their
// controls, whatever their places among the tabs.
struct SfxDialog {
  HWND window = nullptr;
  HWND sheet = nullptr;
  HWND pages[4] = {};
  // Open fills this from the sheet's own indexes, so a window's position here is the index
  // PSM_SETCURSEL expects.
  std::vector<HWND> tab_order;  // page windows in the order of the tabs
  HWND operator[](Page page) const { return pages[page]; }
};

// A field of a page: a box (value nullptr: ticked) or an edit and its text.
struct Field {
  Page page;
  int id;
  // The pointer is borrowed, not owned. It has to outlive the list that holds it, which string
  // literals and the c_str() of a test parameter do. An empty string is still an edit; only
  // nullptr means a box.
  const char* text;
};

// Looks at direct children only, in sibling order, and compares the class name exactly, case
// included. With no match the result is an empty vector, which callers have to check before taking
// an element.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* cls) {
  std::vector<HWND> found;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (std::wcscmp(name, cls) == 0) found.push_back(w);
  }
  return found;
}

// Little-endian reads from the bytes of a file.
uint32_t U32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Starts at the highest byte and shifts it up. The bytes 84 02 00 00 give 0, 0, 2 and then 2 *
  // 256 + 0x84 = 644. The cast to uint8_t matters because a plain char of 0x84 may be negative and
  // would set all the higher bits. at() throws when the read runs past the end.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

// The self-joining options as a trailer at the end of an executable holds
// them, read by hand from the layout.
struct TrailerOptions {
  uint32_t length = 0;
  std::string output_name;
  uint8_t overwrite = 0;
  uint32_t agreement_flag = 0;
  std::string agreement_text, agreement_title;
  uint32_t comment_flag = 0;
  std::string comment_text, comment_title;
  uint32_t silent_flag = 0;
  uint32_t autorun_flag = 0;
  std::string autorun_command;
};

// Works backwards: the last four bytes give the record's length, themselves included, and so its
// start. Offsets up to 604 are fixed; after them come flags and counted texts, which can only be
// read in order. With all texts empty the size is 604 + 4 + 8 + 4 + 8 + 8 + 4 + 4 = 644, the lower
// limit used here. Anything inconsistent throws, so a test stops with a reason instead of
// comparing stray bytes.
TrailerOptions ReadTrailer(const std::string& exe) {
  TrailerOptions t;
  if (exe.size() < 644) throw std::runtime_error("the executable is too short for a trailer");
  t.length = U32(exe, exe.size() - 4);
  // Both limits are needed before the next step: a length above the file size would wrap the
  // subtraction around, and one below 644 would let the fixed offsets fall outside the record.
  if (t.length < 644 || t.length > exe.size())
    throw std::runtime_error("trailer length " + std::to_string(t.length) + " is out of range");
  size_t at = exe.size() - t.length;
  std::string record = exe.substr(at);
  // The length 26 is given explicitly so that the closing zero byte belongs to the comparison;
  // built from the literal alone, the string would stop at 25 characters.
  if (record.compare(284, 26, std::string("KVR-Kelvaros-Ombrel-Works\0", 26)) != 0)
    throw std::runtime_error("no trailer signature where the length points");
  // The field has a fixed width of 261 bytes, and going through c_str() cuts the name at its first
  // zero byte. Because the width is fixed, the name's length never changes the trailer's length.
  t.output_name = record.substr(334, 261).c_str();
  t.overwrite = static_cast<uint8_t>(record[602]);
  size_t pos = 604;
  // Reads one text, a four-byte count followed by that many bytes, and moves pos past it. pos is
  // shared with the code below, so the order of the calls is the order of the layout. The limit
  // leaves out the record's last four bytes, which hold the length and can't belong to a text.
  auto counted = [&] {
    uint32_t n = U32(record, pos);
    if (pos + 4 + n > record.size() - 4) throw std::runtime_error("a counted text overruns");
    std::string text = record.substr(pos + 4, n);
    pos += 4 + n;
    return text;
  };
  t.agreement_flag = U32(record, pos);
  pos += 4;
  // The record stores the text before its title, the reverse of the order on the page. Swapping
  // these two calls would still parse and only exchange the values.
  t.agreement_text = counted();
  t.agreement_title = counted();
  t.comment_flag = U32(record, pos);
  pos += 4;
  t.comment_text = counted();
  t.comment_title = counted();
  t.silent_flag = U32(record, pos);
  t.autorun_flag = U32(record, pos + 4);
  pos += 8;
  t.autorun_command = counted();
  // After the last text just the four length bytes may remain. A field added to the layout but not
  // read above, or one read twice, leaves pos elsewhere and is caught here.
  if (pos + 4 != record.size()) throw std::runtime_error("the trailer's fields miss its length");
  return t;
}

// Common steps for the tests of the dialog. Open gives the window handles, Fill or single calls
// change fields, PressOk confirms, and another Open shows what was kept. The handles belong to one
// opening, which is why tests assign a new SfxDialog after each closing. Helpers throw when a step
// can't go on, which GoogleTest reports as a failure of that test; differences in values are
// EXPECT failures, so the rest is still compared.
class SfxOptions : public UiTest {
 protected:
  // Presses "SFX 选项" on the Split page and finds the dialog and its pages.
  SfxDialog Open() {
    app.PressNoSync(app.split(), splitpage::kSfxOptions);
    SfxDialog d;
    d.window = app.WaitForDialog(kTitle);
    // #32770 is the system's class for dialogs, and the sheet is a dialog placed as a child inside
    // the outer one. Exactly one is required, as with two the choice between them would be a
    // guess.
    std::vector<HWND> sheets = ChildrenOfClass(d.window, L"#32770");
    if (sheets.size() != 1) throw std::runtime_error("the dialog holds no single property sheet");
    d.sheet = sheets.front();
    // No page count is asked for: the walk ends at the first index without a window. A page it
    // doesn't reach stays null in d.pages and is reported by name after the loop.
    for (int index = 0;; ++index) {
      auto page = reinterpret_cast<HWND>(app.Send(d.sheet, PSM_INDEXTOHWND, index, 0));
      if (page == nullptr) break;
      d.tab_order.push_back(page);
      // Browse and autorun ids occur on one page each, so they identify the icon and general
      // pages. The license and comment pages have the same ids as each other and can only be told
      // apart by a label. A changed label text would therefore show up as a missing page.
      if (app.Has(page, kBrowse)) {
        d.pages[kIcon] = page;
      } else if (app.Has(page, kAutorun)) {
        d.pages[kGeneral] = page;
      } else if (HasText(page, "许可标题:")) {
        d.pages[kLicense] = page;
      } else if (HasText(page, "备注标题:")) {
        d.pages[kComment] = page;
      }
    }
    for (int p = 0; p < 4; ++p) {
      if (d.pages[p] == nullptr)
        throw std::runtime_error(std::string("no ") + kPageNames[p] + " page\n" + app.Describe());
    }
    return d;
  }

  // Compares whole texts, so a label must match to its last character, the colon included.
  bool HasText(HWND parent, const std::string& text) const {
    std::vector<std::string> texts = app.Texts(parent);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  HWND CurrentPage(const SfxDialog& d) const {
    return reinterpret_cast<HWND>(app.Send(d.sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }

  // The tab of a page clicked: the sheet brings it to the front.
  void ShowTab(const SfxDialog& d, Page page) const {
    // Pages in d come from the same walk that filled tab_order, so the search finds its entry as
    // long as Open returned d. The distance from the beginning is the tab's index: with the tabs
    // in their usual order, the comment page gives 2.
    auto at = std::find(d.tab_order.begin(), d.tab_order.end(), d[page]);
    app.Send(d.sheet, PSM_SETCURSEL, at - d.tab_order.begin(), 0);
    app.Sync();
  }

  // The tabs' texts, read from the tab control through memory of the
  // program's process (the message carries a pointer).
  std::vector<std::string> TabTexts(const SfxDialog& d) const {
    std::vector<std::string> texts;
    HWND tab = reinterpret_cast<HWND>(app.Send(d.sheet, PSM_GETTABCONTROL, 0, 0));
    if (tab == nullptr) return texts;
    DWORD pid = 0;
    GetWindowThreadProcessId(tab, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                 pid);
    if (process == nullptr) throw std::runtime_error("cannot open the program's process");
    constexpr size_t kChars = 128;
    // One block in the other process serves both purposes: the TCITEMW at its start and the text
    // buffer 1024 bytes in. 128 wide characters take 256 bytes, so the buffer ends at 1280, well
    // inside the 4096. The system does not copy the structure behind this message between
    // processes, so the pointer sent, and pszText within it, must be addresses valid over there.
    auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, 4096,
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    auto count = static_cast<int>(app.Send(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      TCITEMW item = {};
      item.mask = TCIF_TEXT;
      item.pszText = reinterpret_cast<wchar_t*>(remote + 1024);
      item.cchTextMax = kChars;
      wchar_t empty[kChars] = {};
      WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
      // Cleared again for each tab, so a tab whose text can't be read yields an empty string and
      // not the text of the tab before it.
      WriteProcessMemory(process, remote + 1024, empty, sizeof empty, nullptr);
      app.Send(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(remote));
      wchar_t text[kChars] = {};
      ReadProcessMemory(process, remote + 1024, text, sizeof text, nullptr);
      // Guarantees an end for Narrow even if the control filled all 128 characters.
      text[kChars - 1] = L'\0';
      texts.push_back(Narrow(text));
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return texts;
  }

  // Ticks the boxes and types the texts of `fields`, each on its own page
  // brought to the front first, as a person does.
  void Fill(const SfxDialog& d, const std::vector<Field>& fields) {
    for (const Field& f : fields) {
      // Switching only when needed means a list grouped by page turns to each page once. The page
      // of the last field stays in front afterwards, and tests that check CurrentPage after Fill
      // depend on that.
      if (CurrentPage(d) != d[f.page]) ShowTab(d, f.page);
      if (f.text == nullptr) {
        // Fill can only tick. A test that needs a box cleared calls Tick with false itself.
        app.Tick(d[f.page], f.id, true);
      } else {
        app.SetText(d[f.page], f.id, f.text);
      }
    }
  }

  // The values the dialog shows: every box of `fields` ticked and every
  // edit holding its text.
  void ExpectShown(const SfxDialog& d, const std::vector<Field>& fields) {
    for (const Field& f : fields) {
      if (f.text == nullptr) {
        EXPECT_TRUE(app.Checked(d[f.page], f.id))
            << kPageNames[f.page] << " page: box " << f.id << " is clear";
      } else {
        EXPECT_EQ(app.Text(d[f.page], f.id), f.text)
            << kPageNames[f.page] << " page: edit " << f.id;
      }
    }
  }

  // Every box clear and every edit empty.
  void ExpectAllClear(const SfxDialog& d) {
    for (Page p : {kGeneral, kLicense, kComment, kIcon}) {
      // Starts from what the four pages share, one box and one edit. The general page has three
      // boxes, and the icon page is the one without a second edit.
      std::vector<int> boxes = {kBox}, edits = {kEdit1};
      if (p == kGeneral) boxes = {kBox, kOverwrite, kAutorun};
      if (p != kIcon) edits.push_back(kEdit2);
      for (int id : boxes)
        EXPECT_FALSE(app.Checked(d[p], id)) << kPageNames[p] << " page: box " << id << " ticked";
      for (int id : edits)
        EXPECT_EQ(app.Text(d[p], id), "") << kPageNames[p] << " page: edit " << id;
    }
  }

  void PressOk(const SfxDialog& d) {
    app.Answer(d.window, IDOK);
    app.Sync();
  }

  // Keys typed into the dialog with the keyboard focus in `control`.
  void TypeInto(const SfxDialog& d, HWND control, const std::vector<WORD>& keys) {
    // SendInput delivers to whatever window has the keyboard at that moment, not to a window of
    // our choice. The dialog must be in front and the control must hold the focus before any key
    // goes out, so both are waited for and a failure throws instead of typing elsewhere.
    SetForegroundWindow(d.window);
    if (!app.WaitUntil([&] { return GetForegroundWindow() == d.window; }, 5000))
      throw std::runtime_error("the options dialog cannot be brought to the front");
    // TRUE in the last argument says that the first one is a window handle and not a direction.
    // The message goes to the control's parent, the page, because the page is the dialog that
    // manages this control.
    app.Send(GetParent(control), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (!app.WaitUntil([&] { return app.Focus() == control; }, 5000))
      throw std::runtime_error("the field does not take the keyboard focus");
    // An edit given the focus this way has its text selected: go to its end.
    app.Send(control, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
    std::vector<INPUT> input;
    // Each key becomes two events, down and then up, so {'T', VK_RETURN} sends four. They go in a
    // single call, which keeps other input from slipping in between them.
    for (WORD key : keys) {
      INPUT in = {};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = key;
      input.push_back(in);
      in.ki.dwFlags = KEYEVENTF_KEYUP;
      input.push_back(in);
    }
    if (SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)) != input.size())
      throw std::runtime_error("keys could not be sent");
    app.Sync();
  }

  // Hidden counts as closed as well as destroyed. The result is false if neither happens within
  // the default wait.
  bool Closed(HWND dialog) const {
    return app.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
  }
};

// Values for every field of the four pages, with code page 936 text and
// multi-line texts.
const std::vector<Field> kEveryField = {
    {kGeneral, kBox, nullptr},
    {kGeneral, kEdit1, "D:\\恢复\\假期.avi"},
    {kGeneral, kOverwrite, nullptr},
    {kGeneral, kAutorun, nullptr},
    {kGeneral, kEdit2, "notepad %1"},
    {kLicense, kBox, nullptr},
    {kLicense, kEdit1, "使用许可"},
    {kLicense, kEdit2, "第一行\r\nsecond line\r\n\r\n最后"},
    {kComment, kBox, nullptr},
    {kComment, kEdit1, "说明"},
    {kComment, kEdit2, "a comment\r\n两行"},
    {kIcon, kBox, nullptr},
    {kIcon, kEdit1, "C:\\icons\\图标.ico"},
};

TEST_F(SfxOptions, FirstOpeningIsClearWithTheGeneralPageInFront) {
  app.Start();
  SfxDialog d = Open();
  EXPECT_EQ(TabTexts(d), (std::vector<std::string>{"常规", "许可", "备注", "图标"}));
  ASSERT_EQ(d.tab_order.size(), 4u);
  EXPECT_EQ(d.tab_order[0], d[kGeneral]);
  EXPECT_EQ(d.tab_order[1], d[kLicense]);
  EXPECT_EQ(d.tab_order[2], d[kComment]);
  EXPECT_EQ(d.tab_order[3], d[kIcon]);
  EXPECT_EQ(CurrentPage(d), d[kGeneral]);
  ExpectAllClear(d);

  EXPECT_EQ(app.Text(d.window, IDOK), "确定");
  EXPECT_TRUE(app.Visible(d.window, IDOK));
  EXPECT_FALSE(app.Visible(d.window, IDCANCEL));
  for (HWND page : d.pages) {
    // Each page carries its own OK and Cancel controls, but none may be seen: the visible OK is
    // the outer dialog's. The tab order test still lists these hidden ids at the end of each page.
    EXPECT_FALSE(app.Visible(page, IDOK));
    EXPECT_FALSE(app.Visible(page, IDCANCEL));
  }
  // The sheet fills the top-left corner of the dialog.
  RECT sheet;
  GetWindowRect(d.sheet, &sheet);
  POINT origin = {0, 0};
  ClientToScreen(d.window, &origin);
  EXPECT_EQ(sheet.left, origin.x);
  EXPECT_EQ(sheet.top, origin.y);
  app.Answer(d.window, IDOK);
}

TEST_F(SfxOptions, PagesShowTheirTextsAndTabThroughTheirFields) {
  app.Start();
  SfxDialog d = Open();
  struct Expected {
    Page page;
    std::vector<std::string> texts;
    // Compared as a whole with the page's children, so an added, missing or moved control fails.
    // The texts above are only looked up one by one, and additional ones on the page are accepted.
    std::vector<int> order;
  };
  const Expected kPages[] = {
      {kGeneral,
       {"静默合并？(&S)", "释放选项", "保存释放文件的完整路径: (默认留空)", "覆盖已存在的文件吗？(&O)",
        "自动运行选项", "自动运行命令？(&R)", "备注:", "使用 %1 附加到已释放的文件。例如: \nnotepad %1"},
       {kBox, kEdit1, kOverwrite, kAutorun, kEdit2, IDOK, IDCANCEL}},
      {kLicense,
       {"添加一个许可到该文件(&L)", "许可标题:", "许可文本:"},
       {kBox, kEdit1, kEdit2, IDOK, IDCANCEL}},
      {kComment,
       {"添加一个备注到该文件(&C)", "备注标题:", "备注文本:",
        "注意: 此备注文本将在已选择的许可文本之前显示。"},
       {kBox, kEdit1, kEdit2, IDOK, IDCANCEL}},
      {kIcon,
       {"更改默认的分割图标吗？(&I)", "图标文件:", "浏览(&B)",
        "请注意，此选项无法在 Windows 95、98 和 ME 中运行。"},
       {kBox, kEdit1, kBrowse, IDOK, IDCANCEL}},
  };
  for (const Expected& e : kPages) {
    std::vector<std::string> texts = app.Texts(d[e.page]);
    for (const std::string& text : e.texts) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end())
          << kPageNames[e.page] << " page lacks \"" << text << "\"";
    }
    EXPECT_EQ(app.ChildOrder(d[e.page]), e.order) << kPageNames[e.page] << " page";
  }
  // The texts of the general page's boxes stand left of the box.
  for (int id : {kBox, kOverwrite, kAutorun}) {
    EXPECT_TRUE(GetWindowLongW(app.Item(d[kGeneral], id), GWL_STYLE) & BS_LEFTTEXT) << id;
  }
  // The two text fields take several lines and Enter.
  for (Page p : {kLicense, kComment}) {
    LONG style = GetWindowLongW(app.Item(d[p], kEdit2), GWL_STYLE);
    EXPECT_TRUE((style & ES_MULTILINE) && (style & ES_WANTRETURN)) << kPageNames[p];
  }
  app.Answer(d.window, IDOK);
}

TEST_F(SfxOptions, EveryFieldRoundTripsThroughOk) {
  app.Start();
  SfxDialog d = Open();
  Fill(d, kEveryField);
  PressOk(d);
  EXPECT_TRUE(app.Dialogs().empty()) << "OK closes the dialog";

  // The second round confirms without touching anything. A conversion that altered a value each
  // time it was loaded and stored, such as one adding line breaks, would pass the first comparison
  // and fail the one after it.
  SfxDialog again = Open();
  EXPECT_EQ(CurrentPage(again), again[kGeneral]);
  ExpectShown(again, kEveryField);
  // Confirming what is shown changes nothing.
  PressOk(again);
  ExpectShown(Open(), kEveryField);
}

struct ClearedBox {
  const char* name;
  Page page;
  int box;
  std::vector<int> emptied;  // edits of that page shown empty afterwards
};

void PrintTo(const ClearedBox& value, std::ostream* os) { *os << value.name; }

class SfxClearedBox : public SfxOptions, public ::testing::WithParamInterface<ClearedBox> {};

// Three openings: the first stores all 13 fields, the second clears one box, the third shows the
// result. Clearing the agreement box leaves 10 fields to compare as kept (13 less the box and two
// edits), autorun leaves 11, and silent, overwrite and icon leave 12.
TEST_P(SfxClearedBox, EmptiesOnlyTheTextsThatBelongToIt) {
  const ClearedBox& c = GetParam();
  app.Start();
  SfxDialog d = Open();
  Fill(d, kEveryField);
  PressOk(d);

  d = Open();
  ShowTab(d, c.page);
  app.Tick(d[c.page], c.box, false);
  PressOk(d);

  d = Open();
  std::vector<Field> kept;
  for (const Field& f : kEveryField) {
    // The page has to be part of the test because ids repeat. For autorun, edit 1001 is emptied on
    // the general page while the edits 1001 of the license and comment pages must keep their
    // texts.
    bool emptied = f.page == c.page &&
                   std::find(c.emptied.begin(), c.emptied.end(), f.id) != c.emptied.end();
    if (f.page == c.page && f.id == c.box) {
      EXPECT_FALSE(app.Checked(d[c.page], c.box));
    } else if (emptied) {
      EXPECT_EQ(app.Text(d[c.page], f.id), "") << "edit " << f.id;
    } else {
      kept.push_back(f);
    }
  }
  ExpectShown(d, kept);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SfxClearedBox,
    ::testing::Values(ClearedBox{"agreement", kLicense, kBox, {kEdit1, kEdit2}},
                      ClearedBox{"comment", kComment, kBox, {kEdit1, kEdit2}},
                      ClearedBox{"autorun", kGeneral, kAutorun, {kEdit2}},
                      // Silent, overwrite and icon own no text: the paths stay.
                      ClearedBox{"silent", kGeneral, kBox, {}},
                      ClearedBox{"overwrite", kGeneral, kOverwrite, {}},
                      ClearedBox{"icon", kIcon, kBox, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SfxOptions, TextsTypedWithTheirBoxClearAreNotKept) {
  app.Start();
  SfxDialog d = Open();
  // Only texts that belong to a box are typed here. The extraction and icon paths are kept with
  // their boxes clear, so adding them would make ExpectAllClear fail.
  Fill(d, {{kGeneral, kEdit2, "notepad %1"},
           {kLicense, kEdit1, "title"},
           {kLicense, kEdit2, "text"},
           {kComment, kEdit1, "title"},
           {kComment, kEdit2, "text"}});
  PressOk(d);
  ExpectAllClear(Open());
}

TEST_F(SfxOptions, CommentTypedWithoutOpeningTheAgreementLeavesTheAgreement) {
  app.Start();
  SfxDialog d = Open();
  const std::vector<Field> agreement = {
      {kLicense, kBox, nullptr}, {kLicense, kEdit1, "旧标题"}, {kLicense, kEdit2, "old\r\ntext"}};
  Fill(d, agreement);
  PressOk(d);

  // A new opening: only the comment tab is visited.
  d = Open();
  const std::vector<Field> comment = {
      {kComment, kBox, nullptr}, {kComment, kEdit1, "备注"}, {kComment, kEdit2, "new"}};
  Fill(d, comment);
  // Confirms that the premise holds: the license page was not brought to the front during this
  // opening, so OK had to store an agreement nobody looked at.
  EXPECT_EQ(CurrentPage(d), d[kComment]);
  PressOk(d);

  d = Open();
  ExpectShown(d, agreement);
  ExpectShown(d, comment);
}

TEST_F(SfxOptions, PageNeverShownIsStoredAsFilledIn) {
  // OK reads the icon page although the user never brought it to the front:
  // its values were put there when the dialog opened.
  app.Start();
  SfxDialog d = Open();
  Fill(d, {{kIcon, kBox, nullptr}, {kIcon, kEdit1, "C:\\a.ico"}});
  PressOk(d);
  d = Open();
  app.SetText(d[kGeneral], kEdit1, "C:\\out.bin");
  EXPECT_EQ(CurrentPage(d), d[kGeneral]);
  PressOk(d);
  ExpectShown(Open(), {{kIcon, kBox, nullptr},
                       {kIcon, kEdit1, "C:\\a.ico"},
                       {kGeneral, kEdit1, "C:\\out.bin"}});
}

enum class CancelBy { kEscapeInField, kEscapeInTextBox, kCloseBox };

struct Cancel {
  const char* name;
  CancelBy how;
};

void PrintTo(const Cancel& value, std::ostream* os) { *os << value.name; }

class SfxCancel : public SfxOptions, public ::testing::WithParamInterface<Cancel> {};

TEST_P(SfxCancel, LeavesTheOldValues) {
  app.Start();
  SfxDialog d = Open();
  Fill(d, kEveryField);
  PressOk(d);

  d = Open();
  // Every field changed: boxes cleared, texts replaced.
  for (const Field& f : kEveryField) {
    if (CurrentPage(d) != d[f.page]) ShowTab(d, f.page);
    if (f.text == nullptr) {
      app.Tick(d[f.page], f.id, false);
    } else {
      app.SetText(d[f.page], f.id, "changed");
    }
  }
  switch (GetParam().how) {
    case CancelBy::kEscapeInField:
      ShowTab(d, kLicense);
      // Escape is typed with the focus in a control on a page, two dialogs below the one that has
      // to close, so the key must find its way out through the sheet.
      TypeInto(d, app.Item(d[kLicense], kEdit1), {VK_ESCAPE});
      break;
    case CancelBy::kEscapeInTextBox:
      ShowTab(d, kComment);
      TypeInto(d, app.Item(d[kComment], kEdit2), {VK_ESCAPE});
      break;
    case CancelBy::kCloseBox:
      app.Post(d.window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
  // An ASSERT, because the next Open waits for a dialog by its title and could pick up this one if
  // it were still there.
  ASSERT_TRUE(Closed(d.window)) << "the dialog stayed open";
  app.Sync();
  ExpectShown(Open(), kEveryField);
}

INSTANTIATE_TEST_SUITE_P(Ways, SfxCancel,
                         ::testing::Values(Cancel{"escape_in_title", CancelBy::kEscapeInField},
                                           Cancel{"escape_in_text", CancelBy::kEscapeInTextBox},
                                           Cancel{"close_box", CancelBy::kCloseBox}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SfxOptions, EnterInATextBoxBreaksTheLineAndInAFieldConfirms) {
  app.Start();
  SfxDialog d = Open();
  ShowTab(d, kLicense);
  // The box has to be ticked, since texts under a clear box are dropped by OK and the last
  // comparison would find empty edits.
  app.Tick(d[kLicense], kBox, true);
  HWND text = app.Item(d[kLicense], kEdit2);
  // Letters are virtual keys sent without Shift, which is why the expected text is in lower case.
  TypeInto(d, text, {'A', 'B', VK_RETURN, 'C', 'D'});
  // The keys reach the box through the system's input queue, after the
  // sync above on a busy machine: every one is in before the focus moves.
  app.WaitUntil([&] { return app.TextOf(text) == "ab\r\ncd"; }, 5000);
  EXPECT_EQ(app.TextOf(text), "ab\r\ncd");
  EXPECT_TRUE(IsWindowVisible(d.window)) << "Enter in the text box closed the dialog";

  TypeInto(d, app.Item(d[kLicense], kEdit1), {'T', VK_RETURN});
  ASSERT_TRUE(Closed(d.window)) << "Enter in the title field did not confirm";
  app.Sync();
  ExpectShown(Open(), {{kLicense, kBox, nullptr}, {kLicense, kEdit1, "t"},
                       {kLicense, kEdit2, "ab\r\ncd"}});
}

struct LongPath {
  const char* name;
  Page page;
  std::string typed;
  // Limit worked out for the cases below: "C:\" is 3 bytes, so 257 letters reach 260. With
  // two-byte characters 3 + 2 * 128 = 259, and the next one would end at 261, so one byte stays
  // unused. Starting with "C:\x", 4 + 2 * 128 = 260 fits exactly.
  std::string kept;
};

void PrintTo(const LongPath& value, std::ostream* os) { *os << value.name; }

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

class SfxLongPath : public SfxOptions, public ::testing::WithParamInterface<LongPath> {};

TEST_P(SfxLongPath, IsCutToTheFieldsSize) {
  app.Start();
  SfxDialog d = Open();
  // GetParam returns a reference to the stored parameter, so the c_str() pointer stays valid for
  // the whole call.
  Fill(d, {{GetParam().page, kEdit1, GetParam().typed.c_str()}});
  PressOk(d);
  EXPECT_EQ(app.Text(Open()[GetParam().page], kEdit1), GetParam().kept);
}

// 260 bytes are kept; a character of two bytes (code page 936) that would
// end past them is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Paths, SfxLongPath,
    ::testing::Values(
        LongPath{"extraction_260", kGeneral, "C:\\" + Repeat("a", 257), "C:\\" + Repeat("a", 257)},
        LongPath{"extraction_300", kGeneral, "C:\\" + Repeat("b", 297), "C:\\" + Repeat("b", 257)},
        LongPath{"icon_300", kIcon, "C:\\" + Repeat("c", 297), "C:\\" + Repeat("c", 257)},
        LongPath{"extraction_wide_odd", kGeneral, "C:\\" + Repeat("密", 150),
                 "C:\\" + Repeat("密", 128)},
        LongPath{"icon_wide_even", kIcon, "C:\\x" + Repeat("密", 150), "C:\\x" + Repeat("密", 128)}),
    [](const auto& info) { return std::string(info.param.name); });

class SfxIconBrowse : public SfxOptions {
 protected:
  // Recognizes the file dialog simply as a dialog of the program that isn't the options window. No
  // third dialog may therefore be open when this is called.
  HWND OpenFileDialog(const SfxDialog& d) {
    ShowTab(d, kIcon);
    app.PressNoSync(d[kIcon], kBrowse);
    HWND dialog = nullptr;
    if (!app.WaitUntil([&] {
          for (HWND w : app.Dialogs()) {
            if (w != d.window) dialog = w;
          }
          return dialog != nullptr;
        })) {
      throw std::runtime_error("no open-file dialog appeared\n" + app.Describe());
    }
    return dialog;
  }
};

TEST_F(SfxIconBrowse, ChosenFileFillsTheIconPath) {
  // The length 4 is needed because the literal begins with a zero byte; without it the file would
  // be empty.
  std::string icon = Source("mine.ico", std::string("\0\0\1\0", 4));
  app.Start();
  SfxDialog d = Open();
  app.SetText(d[kIcon], kEdit1, "C:\\old.ico");
  HWND dialog = OpenFileDialog(d);
  EXPECT_EQ(app.ListItems(dialog, kFileTypes),
            (std::vector<std::string>{"图标文件 (*.ico)", "所有文件 (*.*)"}));
  HWND field = app.Find(dialog, "Edit", kFileName);
  ASSERT_NE(field, nullptr) << "no file name field in the open-file dialog";
  // A local pointer works here, unlike with the tab texts, because the system carries the text of
  // WM_SETTEXT over to the other process itself. The widened temporary lives until the call
  // returns, so the message has to be sent and not posted.
  app.Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(icon).c_str()));
  app.Answer(dialog, IDOK);
  app.Sync();
  EXPECT_EQ(app.Text(d[kIcon], kEdit1), icon);
  EXPECT_FALSE(app.Checked(d[kIcon], kBox)) << "browsing does not tick the box";
  EXPECT_TRUE(IsWindowVisible(d.window));
  PressOk(d);
  // The path survives OK although its box is clear, in line with the icon box owning no text.
  EXPECT_EQ(app.Text(Open()[kIcon], kEdit1), icon);
}

TEST_F(SfxIconBrowse, CancelChangesNothing) {
  app.Start();
  SfxDialog d = Open();
  app.SetText(d[kIcon], kEdit1, "C:\\old.ico");
  HWND dialog = OpenFileDialog(d);
  app.Answer(dialog, IDCANCEL);
  app.Sync();
  EXPECT_EQ(app.Text(d[kIcon], kEdit1), "C:\\old.ico");
  EXPECT_TRUE(IsWindowVisible(d.window)) << "cancelling the file dialog closed the options";
}

TEST_F(SfxOptions, OpensWhetherOrNotTheSelfJoiningBoxIsTicked) {
  app.Start();
  for (bool ticked : {false, true}) {
    app.Tick(app.split(), splitpage::kSelfJoining, ticked);
    SfxDialog d = Open();
    EXPECT_EQ(GetWindow(d.window, GW_OWNER), app.main()) << "the main window owns the dialog";
    PressOk(d);
  }
}

// The Split page with a self-joining split of a small file into `folder`.
class SfxSplit : public SfxOptions {
 protected:
  // Expects data.bin to be written and the program started already. Each call in one test needs a
  // folder of its own, because the base name is fixed and the first piece is S_data.exe every
  // time. The options confirmed last in the dialog are the ones that go into it.
  std::string SplitSelfJoining(const std::string& folder) {
    MakeFolder(folder);
    FillSplit(Path("data.bin"), folder, "S_data");
    app.Tick(app.split(), splitpage::kSelfJoining, true);
    SplitAndConfirm();
    return ReadBytes(folder + "\\S_data.exe");
  }
};

TEST_F(SfxSplit, ConfirmedValuesReachTheTrailer) {
  Source("data.bin", NoiseBytes(5000, 71));
  app.Start();
  SfxDialog d = Open();
  Fill(d, kEveryField);
  PressOk(d);
  TrailerOptions t = ReadTrailer(SplitSelfJoining(Path("one")));
  const std::string agreement = ToCodePage("第一行\r\nsecond line\r\n\r\n最后", 936);
  EXPECT_EQ(t.agreement_flag, 1u);
  EXPECT_EQ(t.agreement_title, ToCodePage("使用许可", 936));
  EXPECT_EQ(t.agreement_text, agreement);
  EXPECT_EQ(agreement.size(), 6u + 2 + 11 + 2 + 2 + 4) << "CR LF pairs count two bytes each";
  EXPECT_EQ(t.comment_flag, 1u);
  EXPECT_EQ(t.comment_title, ToCodePage("说明", 936));
  EXPECT_EQ(t.comment_text, ToCodePage("a comment\r\n两行", 936));
  EXPECT_EQ(t.silent_flag, 1u);
  EXPECT_EQ(t.overwrite, 1u);
  EXPECT_EQ(t.autorun_flag, 1u);
  EXPECT_EQ(t.autorun_command, "notepad %1");
  EXPECT_EQ(t.output_name, ToCodePage("D:\\恢复\\假期.avi", 936));
  // With these values the sum is 644 + 27 + 8 + 15 + 4 + 10 = 708: agreement text and title,
  // comment text and title, then the command. Sizes are bytes in code page 936, two for each
  // Chinese character. The output name is left out since its field has a fixed width.
  EXPECT_EQ(t.length, 644u + t.agreement_text.size() + t.agreement_title.size() +
                          t.comment_text.size() + t.comment_title.size() +
                          t.autorun_command.size());

  // Changed values go into the next split: an agreement without texts, the
  // comment and the command typed with their boxes clear, no path.
  d = Open();
  ShowTab(d, kGeneral);
  app.Tick(d[kGeneral], kBox, false);
  app.Tick(d[kGeneral], kOverwrite, false);
  app.Tick(d[kGeneral], kAutorun, false);
  app.SetText(d[kGeneral], kEdit1, "");
  ShowTab(d, kLicense);
  app.SetText(d[kLicense], kEdit1, "");
  app.SetText(d[kLicense], kEdit2, "");
  ShowTab(d, kComment);
  // Clearing the box is enough to lose the comment's title and text; they are left in the edits
  // here on purpose to show that they don't reach the trailer.
  app.Tick(d[kComment], kBox, false);
  PressOk(d);
  t = ReadTrailer(SplitSelfJoining(Path("two")));
  EXPECT_EQ(t.agreement_flag, 1u);
  EXPECT_EQ(t.agreement_title, "");
  EXPECT_EQ(t.agreement_text, "");
  EXPECT_EQ(t.comment_flag, 0u);
  EXPECT_EQ(t.comment_title, "");
  EXPECT_EQ(t.comment_text, "");
  EXPECT_EQ(t.silent_flag, 0u);
  EXPECT_EQ(t.overwrite, 0u);
  EXPECT_EQ(t.autorun_flag, 0u);
  EXPECT_EQ(t.autorun_command, "");
  EXPECT_EQ(t.output_name, "data.bin") << "no extraction path: the source's name";
  EXPECT_EQ(t.length, 644u);
}

TEST_F(SfxSplit, CancelledValuesDoNotReachTheTrailer) {
  Source("data.bin", NoiseBytes(5000, 72));
  app.Start();
  SfxDialog d = Open();
  Fill(d, kEveryField);
  // Closed on the very first opening, so there are no earlier values to fall back on and the
  // trailer must look as if the dialog had never been used.
  app.Post(d.window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(Closed(d.window));
  app.Sync();
  TrailerOptions t = ReadTrailer(SplitSelfJoining(Path("set")));
  EXPECT_EQ(t.agreement_flag, 0u);
  EXPECT_EQ(t.comment_flag, 0u);
  EXPECT_EQ(t.silent_flag, 0u);
  EXPECT_EQ(t.autorun_flag, 0u);
  EXPECT_EQ(t.overwrite, 0u);
  EXPECT_EQ(t.output_name, "data.bin");
  EXPECT_EQ(t.length, 644u);
}

// The icon page's file replaces the joiner program's icon (the portable
// resource rewriter, as for the command line); the executable still runs
// and joins its set.
TEST_F(SfxSplit, IconFileBecomesTheExecutablesIconAndItStillJoins) {
  const std::string icon = SingleImageIcon(48);
  Source("图标.ico", icon);
  const std::string bytes = NoiseBytes(5000, 73);
  Source("data.bin", bytes);
  app.Start();
  SfxDialog d = Open();
  ShowTab(d, kIcon);
  app.Tick(d[kIcon], kBox, true);
  app.SetText(d[kIcon], kEdit1, Path("图标.ico"));
  PressOk(d);
  SplitSelfJoining(Path("set"));
  app.Kill();
  const std::string exe = Path("set\\S_data.exe");
  const WORD english_us = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  std::optional<std::string> own = IconResource(exe, 1, english_us);
  ASSERT_TRUE(own) << "the executable has no icon 1 in language 1033";
  // An icon file with one image starts with a 6-byte header and one 16-byte directory entry, so
  // its image data begins at 22. The resource holds that image alone, without the header.
  EXPECT_EQ(*own, icon.substr(22)) << "icon 1 is not the icon file's image";

  JoinerRun run;
  run.Start(exe, Path("set"));
  MessageBoxInfo box = run.WaitForMessageBox();
  EXPECT_EQ(box.caption, "Success") << box.text;
  EXPECT_EQ(box.text, "Files joined");
  run.Answer(box.window, IDOK);
  EXPECT_TRUE(run.WaitForExit());
  // No extraction path was set, so the joiner writes data.bin into the set's folder. The source is
  // one folder higher and is not the file read here.
  EXPECT_TRUE(ReadBytes(Path("set\\data.bin")) == bytes) << "the joined file differs";
}

TEST_F(SfxOptions, Screenshots) {
  app.Start();
  SfxDialog d = Open();
  Fill(d, {{kGeneral, kEdit1, "D:\\restored\\holiday.2004.avi"},
           {kGeneral, kOverwrite, nullptr},
           {kGeneral, kAutorun, nullptr},
           {kGeneral, kEdit2, "notepad %1"},
           {kLicense, kBox, nullptr},
           {kLicense, kEdit1, "使用许可"},
           {kLicense, kEdit2, "使用本文件前，请阅读以下条款。\r\n\r\n1. 仅供个人使用。"},
           {kComment, kBox, nullptr},
           {kComment, kEdit1, "假期录像"},
           {kComment, kEdit2, "2004 年假期的录像，共三段。"},
           {kIcon, kBox, nullptr},
           {kIcon, kEdit1, "D:\\icons\\holiday.ico"}});
  for (Page p : {kGeneral, kLicense, kComment, kIcon}) {
    ShowTab(d, p);
    // Captures the outer dialog and not the page, so the tabs and the OK button are in the
    // picture. The page names give the files their names, for example sfx-options-license.
    Image image = Capture(d.window);
    EXPECT_GT(image.Colours(), 8u) << kPageNames[p] << ": the captured image looks blank";
    SaveShot(image, std::string("sfx-options-") + kPageNames[p]);
  }
  PressOk(d);
}

}  // namespace
}  // namespace kelvaros::ui
