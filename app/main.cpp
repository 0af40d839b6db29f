// The window program: initialises the common controls and COM, then runs
// the main window until it closes.
#include <windows.h>
// (first: the other Windows headers need it)

#include <commctrl.h>
#include <objbase.h>

#include "app/app_texts.h"
#include "app/main_dialog.h"
#include "core/run/texts.h"
#include "platform/platform.h"
#include "sfx/sfx_texts.h"
#include "winui/dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Chinese on a system whose interface language is Chinese, English on
  // any other; the dialogs take their texts from the language's tables.
  kelvaros::app_texts::UseLanguage(kelvaros::platform::UserLanguageIsChinese()
                                       ? kelvaros::texts::Language::kChinese
                                       : kelvaros::texts::Language::kEnglish);
  kelvaros::winui::AddDialogTexts(&kelvaros::app_texts::ControlTexts);
  kelvaros::winui::AddDialogTexts(&kelvaros::sfx_texts::ControlTexts);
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
