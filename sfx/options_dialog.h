// The self-joining options dialog: four pages that edit SfxOptions.
#pragma once

#include <windows.h>

#include <string>

#include "core/set/trailer.h"  // kMaxSfxPath
#include "selfjoin/sfx_options.h"
#include "winui/dialog.h"
#include "winui/property_sheet.h"

namespace kelvaros::sfx {

// Shows the dialog modally, owned by `owner`; OK stores the pages' values
// in *options, Escape and the close box leave it as it was.
void ShowSfxOptions(HWND owner, SfxOptions* options);

// A page of the dialog. Its hidden OK and Cancel buttons are never pressed;
// the commands it still gets (a multi-line edit answers Escape by closing
// its page, which the page turns into Cancel) go to the dialog, so that the
// keys work the same in every field.
class SfxPage : public winui::PropertyPage {
 public:
  explicit SfxPage(int template_id) : PropertyPage(template_id) {}

 protected:
  void OnOk() override { ForwardToDialog(IDOK); }
  void OnCancel() override { ForwardToDialog(IDCANCEL); }

 private:
  void ForwardToDialog(int id);
};

// "常规": join silently, extraction path, overwrite, autorun command.
class CSFXGeneralOpt : public SfxPage {
 public:
  CSFXGeneralOpt();
};

// "许可": the agreement the end user accepts before joining.
class CSFXLicenseOpt : public SfxPage {
 public:
  CSFXLicenseOpt();
};

// "备注": the comment shown before the agreement.
class CSFXCommentOpt : public SfxPage {
 public:
  CSFXCommentOpt();
};

// "图标": the icon of the executable, with a browse button.
class CSFXIconOpt : public SfxPage {
 public:
  CSFXIconOpt();

 private:
  void Browse();
};

// Dialog 142: the sheet with the four pages and the OK button.
class CSFXOptions : public winui::Dialog {
 public:
  explicit CSFXOptions(SfxOptions* options);

 protected:
  bool OnInitDialog() override;
  void OnOk() override;

 private:
  void Fill();
  void Store();

  SfxOptions* options_;
  CSFXGeneralOpt general_;
  CSFXLicenseOpt license_;
  CSFXCommentOpt comment_;
  CSFXIconOpt icon_;
  winui::EmbeddedSheet sheet_;
};

// `ansi` cut to at most `limit` bytes of the ANSI code page, never inside a
// double-byte character.
std::string CutAnsi(const std::string& ansi, size_t limit);

}  // namespace kelvaros::sfx
