// The self-joining options' language, and which text each control of its
// dialogs shows (the same in every language).
#include "sfx/sfx_texts.h"

#include "sfx/sfx_resource.h"

namespace kelvaros::sfx_texts {

// Chooses the text table for a language and pairs the control ids of a dialog template with its
// texts. UseLanguage copies the chosen table into current_texts, and names such as kOkButton are
// references to that object's members, so ControlTexts picks up the language set last. The
// language therefore has to be set before a dialog asks for its texts. Any language but English
// gets the Chinese table.
const Table& TableOf(texts::Language language) {
  return language == texts::Language::kEnglish ? EnglishTable() : ChineseTable();
}

void UseLanguage(texts::Language language) { current_texts = sfx_texts::TableOf(language); }

// The template id is needed because pages share control ids: IDC_SFX_LABEL1 is the path label on
// the general page but the title label on the license page.
winui::DialogTexts ControlTexts(int template_id) {
  switch (template_id) {
    case IDD_SFX_OPTIONS:
      // Id 0 carries the title of the dialog or page itself.
      return {{0, kDialogTitle}, {IDOK, kOkButton}, {IDCANCEL, kCancelButton}};
    case IDD_SFX_GENERAL:
      return {{0, kGeneralTitle},
              {IDC_SFX_CHECK, kSilentBox},
              {IDC_SFX_GROUP1, kExtractGroup},
              {IDC_SFX_LABEL1, kExtractPathLabel},
              {IDC_SFX_OVERWRITE, kOverwriteBox},
              {IDC_SFX_GROUP2, kAutorunGroup},
              {IDC_SFX_AUTORUN, kAutorunBox},
              {IDC_SFX_LABEL2, kCommandLabel},
              {IDC_SFX_NOTE, kCommandNote},
              {IDOK, kOkButton},
              {IDCANCEL, kCancelButton}};
    case IDD_SFX_LICENSE:
      return {{0, kLicenseTitle},
              {IDC_SFX_CHECK, kLicenseBox},
              {IDC_SFX_LABEL1, kLicenseTitleLabel},
              {IDC_SFX_LABEL2, kLicenseTextLabel},
              {IDOK, kOkButton},
              {IDCANCEL, kCancelButton}};
    case IDD_SFX_ICON:
      // kIconFiles and kAllFiles belong to no control; IconFilter reads them for the file-open
      // dialog.
      return {{0, kIconTitle},
              {IDC_SFX_CHECK, kIconBox},
              {IDC_SFX_LABEL1, kIconFileLabel},
              {IDC_SFX_BROWSE, kBrowseButton},
              {IDC_SFX_NOTE, kIconNote},
              {IDOK, kOkButton},
              {IDCANCEL, kCancelButton}};
    case IDD_SFX_COMMENT:
      return {{0, kCommentTitle},
              {IDC_SFX_CHECK, kCommentBox},
              {IDC_SFX_LABEL1, kCommentTitleLabel},
              {IDC_SFX_LABEL2, kCommentTextLabel},
              {IDC_SFX_NOTE, kCommentNote},
              {IDOK, kOkButton},
              {IDCANCEL, kCancelButton}};
    default:
      return {};
  }
}

}  // namespace kelvaros::sfx_texts
