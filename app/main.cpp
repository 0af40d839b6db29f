// The window program: initialises the common controls and COM, then runs
// the main window until it closes.
#include <windows.h>
// (first: the other Windows headers need it)

#include <commctrl.h>
#include <objbase.h>

#include "app/main_dialog.h"
#include "core/run/texts.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Chinese whatever the system's language, for now.
  kelvaros::texts::UseLanguage(kelvaros::texts::Language::kChinese);
  INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  // The folder browser and the internet-shortcut object need COM.
  HRESULT com = OleInitialize(nullptr);
  int exit_code;
  {
    kelvaros::app::MainDialog main_dialog(kelvaros::app::StartArguments::FromCommandLine());
    exit_code = main_dialog.Run();
  }
  if (SUCCEEDED(com)) OleUninitialize();
  return exit_code;
}
