// Layout checks of dialogs: sizes measured against the dialog font.
#include "tests/ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace kelvaros::ui {
namespace {

// A dialog font as a resource script names it, at the screen's DPI, with
// the dialog units it gives.
class DialogFont {
 public:
  explicit DialogFont(DialogFontName name) {
    const wchar_t* face = name.face;
    int points = name.points;
    dc_ = CreateCompatibleDC(nullptr);
    LOGFONTW lf = {};
    // A negative height asks for the character height without internal leading, which is how point
    // sizes are meant: 9 points give -12 at 96 DPI and -18 at 144.
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc_, LOGPIXELSY), 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    // The zeroed structure keeps its last element as terminator, since at most LF_FACESIZE - 1
    // characters are copied.
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    font_ = CreateFontIndirectW(&lf);
    old_ = SelectObject(dc_, font_);
    // Dialog base units as the dialog manager takes them: the average width
    // of the 52 Latin letters, and the font's height.
    const wchar_t* letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size = {};
    GetTextExtentPoint32W(dc_, letters, 52, &size);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc_, &tm);
    // Rounds the average to the nearest pixel in integers: an extent of 338 for 52 letters is 6.5
    // each, and (13 + 1) / 2 gives 7.
    base_x_ = (size.cx / 26 + 1) / 2;
    base_y_ = tm.tmHeight;
  }
  ~DialogFont() {
    // The font must leave the DC before it is deleted, so the DC's original one goes back in
    // first.
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  // The destructor frees the handles, so a copy would free them a second time.
  DialogFont(const DialogFont&) = delete;
  DialogFont& operator=(const DialogFont&) = delete;

  // Four horizontal units make one base width: with a base of 6, 50 units are 75 pixels.
  int X(int units) const { return MulDiv(units, base_x_, 4); }
  // The size a text takes: one line, or wrapped to `width` pixels.
  SIZE Measure(const std::wstring& text, int width = 0, UINT extra = 0) const {
    RECT r = {0, 0, width > 0 ? width : 100000, 0};
    // DT_CALCRECT draws nothing and only adjusts the rectangle. When wrapping, a word wider than
    // `width` widens it, so the returned cx can exceed the width passed in.
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | extra | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc_, text.c_str(), -1, &r, flags);
    return {r.right - r.left, r.bottom - r.top};
  }

 private:
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int base_x_ = 0;
  int base_y_ = 0;
};

// `rect` serves the check against the client area, `ink` the check for overlaps.
struct Part {
  HWND window;
  std::string what;  // id, class and text, for reports
  RECT rect;         // the whole control, in its parent's client area
  RECT ink;          // what it draws: the text's extent, or all of it
  bool overlaps_allowed;  // a group box holds others; a page holds controls
};

std::string Show(const RECT& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return out.str();
}

Part Describe(const ProgramRun& run, HWND control, const DialogFont& font);

// Checks the controls of `window` and of the dialogs inside it (pages).
void CheckWindow(const ProgramRun& run, HWND window, const DialogFont& font,
                 const std::string& name) {
    SCOPED_TRACE(name);
    RECT client;
    GetClientRect(window, &client);
    std::vector<Part> parts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      LONG style = GetWindowLongW(child, GWL_STYLE);
      const bool dialog = ClassOf(child) == "#32770";
      // Pages not in front are checked all the same.
      if (dialog && !(style & WS_VISIBLE)) CheckWindow(run, child, font, name + " > hidden page");
      // Reads the control's own style bit. IsWindowVisible would also ask the parents and so skip
      // everything on a hidden page.
      if (!(style & WS_VISIBLE)) continue;
      Part part = Describe(run, child, font);
      if (part.rect.left < client.left || part.rect.top < client.top ||
          part.rect.right > client.right || part.rect.bottom > client.bottom) {
        // Not fatal: the loop goes on, so one run reports the other misplaced controls too.
        ADD_FAILURE() << part.what << " " << Show(part.rect) << " lies outside the client area "
                      << Show(client);
      }
      parts.push_back(part);
      // A page's controls are measured against the page's own client area and compared only with
      // each other, since each call has its own `parts`.
      if (dialog) CheckWindow(run, child, font, name + " > " + part.what);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      for (size_t j = i + 1; j < parts.size(); ++j) {
        if (parts[i].overlaps_allowed || parts[j].overlaps_allowed) continue;
        RECT both;
        // False for rectangles that merely touch, such as one ending at x = 50 and one starting
        // there, and for an empty `ink`.
        if (IntersectRect(&both, &parts[i].ink, &parts[j].ink)) {
          ADD_FAILURE() << parts[i].what << " " << Show(parts[i].ink) << " overlaps "
                        << parts[j].what << " " << Show(parts[j].ink);
        }
      }
    }
  }

// Besides filling in the Part, this makes the checks that the text fits, so calling it can add
// test failures.
Part Describe(const ProgramRun& run, HWND control, const DialogFont& font) {
    Part part{control, "", {}, {}, false};
    GetWindowRect(control, &part.rect);
    // Treats the rectangle as two points and turns screen coordinates into those of the parent's
    // client area, which CheckWindow compares with.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&part.rect), 2);
    // The default for controls that draw their whole area; the branches below narrow it for check
    // boxes and texts.
    part.ink = part.rect;
    const std::string cls = ClassOf(control);
    const std::string text = run.TextOf(control);
    part.what = "control " + std::to_string(GetDlgCtrlID(control)) + " (" + cls + " \"" + text + "\")";
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const int width = part.rect.right - part.rect.left;
    const int height = part.rect.bottom - part.rect.top;
    const std::wstring wide = Widen(text);
    if (cls == "#32770" || cls == "SysTabControl32") {
      part.overlaps_allowed = true;
    } else if (cls == "Button") {
      const LONG kind = style & BS_TYPEMASK;
      SIZE size = font.Measure(wide);
      if (kind == BS_GROUPBOX) {
        part.overlaps_allowed = true;
        EXPECT_LE(size.cx + font.X(4), width) << part.what << ": the caption is cut off";
      } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                 kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE) {
        // The box, a gap, the caption.
        int drawn = GetSystemMetrics(SM_CXMENUCHECK) + font.X(2) + size.cx;
        EXPECT_LE(drawn, width) << part.what << ": the caption is cut off (" << drawn
                                << " pixels in " << width << ")";
        EXPECT_LE(size.cy, height) << part.what << ": the caption is cut off";
        // The free space right of a short caption may hold another control. The minimum keeps a
        // caption that is cut off from counting beyond its own control.
        part.ink.right = part.ink.left + std::min(drawn, width);
      } else {
        EXPECT_LE(size.cx + font.X(4), width) << part.what << ": the caption is cut off";
        EXPECT_LE(size.cy, height) << part.what << ": the caption is cut off";
      }
    } else if (cls == "Static" && (style & SS_TYPEMASK) <= SS_RIGHT && !text.empty()) {
      // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2, so the condition above picks these
      // wrapping texts. With SS_NOPREFIX an ampersand is drawn as it stands and must be measured
      // with its width.
      SIZE size = font.Measure(wide, width, (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
      EXPECT_LE(size.cx, width) << part.what << ": the text is cut off";
      EXPECT_LE(size.cy, height) << part.what << ": the text is cut off (" << size.cy
                                 << " pixels high in " << height << ")";
      int left = part.rect.left;
      // A text 120 pixels wide in a control of 200 starts 40 pixels in when centred, 80 when
      // aligned right.
      if ((style & SS_TYPEMASK) == SS_CENTER) left += (width - size.cx) / 2;
      if ((style & SS_TYPEMASK) == SS_RIGHT) left += width - size.cx;
      part.ink = {left, part.rect.top, left + size.cx, part.rect.top + std::min<LONG>(size.cy, height)};
    } else if (cls == "Static" && text.empty() && (style & SS_TYPEMASK) <= SS_RIGHT) {
      // An empty text draws nothing; the zero-size rectangle lets it lie over other controls
      // without a failure.
      part.ink = {part.rect.left, part.rect.top, part.rect.left, part.rect.top};
    }
    return part;
  }

}  // namespace

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void ExpectLayoutHolds(const ProgramRun& run, HWND window, DialogFontName font,
                       const std::string& name) {
  // One font serves the whole recursion, so pages are measured with the same font as the window
  // around them.
  DialogFont measuring(font);
  CheckWindow(run, window, measuring, name + " at " + std::to_string(ScreenDpi()) + " DPI");
}

void ExpectLinesUnwrapped(const ProgramRun& run, HWND control, DialogFontName font) {
  DialogFont measuring(font);
  RECT r;
  GetClientRect(control, &r);
  std::istringstream lines(run.TextOf(control));
  std::string line;
  while (std::getline(lines, line)) {
    // Without a width the line is measured unwrapped, tabs expanded, so its full length is
    // compared with the box.
    SIZE size = measuring.Measure(Widen(line));
    EXPECT_LE(size.cx, r.right - r.left)
        << "\"" << line << "\" wraps in a box " << r.right - r.left << " pixels wide at "
        << ScreenDpi() << " DPI";
  }
}

void ExpectDialogUnitsWide(HWND control, int units, DialogFontName font) {
  DialogFont measuring(font);
  RECT r;
  GetWindowRect(control, &r);
  // One pixel is left for rounding. With a base of 6, 50 units expect 75 pixels and accept 74 to
  // 76; a font with a base of 7 would expect 88 and fail.
  EXPECT_NEAR(r.right - r.left, measuring.X(units), 1)
      << "the measuring font does not give the dialog's units (at " << ScreenDpi() << " DPI)";
}

}  // namespace kelvaros::ui
