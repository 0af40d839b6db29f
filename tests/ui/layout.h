// Checks of a dialog's layout at the screen's DPI (tests/ui/run.sh runs the
// window tests at 96 and again at 144 DPI): every visible control lies inside
// its window's client area, its text fits it, and no two controls' drawn
// parts (a text as wide as it is, a check box with its caption, a whole
// field) overlap; pages inside a window are checked too, those not in front
// included. Texts are measured in this process with the dialog font that the
// resource script names, at the same DPI.
#pragma once

#include <windows.h>

#include <string>

#include "tests/ui/driver.h"

namespace kelvaros::ui {

// The font of a resource script's dialogs: FONT points, "face".
struct DialogFontName {
  const wchar_t* face;
  int points;
};
inline constexpr DialogFontName kProgramFont = {L"MS Shell Dlg", 9};  // kelvaros.exe
inline constexpr DialogFontName kJoinerFont = {L"MS Shell Dlg", 8};  // the joiner program

int ScreenDpi();

// Adds a test failure for each control of `window` that is cut off, lies
// outside, or overlaps another.
void ExpectLayoutHolds(const ProgramRun& run, HWND window, DialogFontName font,
                       const std::string& name);

// Each line of a wrapping static text `control` fits its width on one line:
// a table of "label<tabs>value" lines keeps its columns.
void ExpectLinesUnwrapped(const ProgramRun& run, HWND control, DialogFontName font);

// The measuring font gives the dialog's own units: `control` is `units`
// dialog units wide in its resource script. A font the system substituted
// otherwise would make the layout checks meaningless.
void ExpectDialogUnitsWide(HWND control, int units, DialogFontName font);

}  // namespace kelvaros::ui
