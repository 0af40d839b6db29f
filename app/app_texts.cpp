// The window program's language, and which text each of its dialogs'
// controls shows. The mapping is the same in every language: a further
// language is a further table (app_texts_*.cpp), not a change here.
#include "app/app_texts.h"

#include "app/resource.h"
#include "sfx/sfx_texts.h"

namespace kelvaros::app_texts {

// Switches the program's texts between languages and pairs dialog controls with them. UseLanguage
// copies the table that TableOf picks into current_texts, and ControlTexts reads the kX names,
// which refer to that table's members. The language therefore has to be chosen before a dialog's
// texts are asked for. A language other than kEnglish gets the Chinese table.
const Table& TableOf(texts::Language language) {
  return language == texts::Language::kEnglish ? EnglishTable() : ChineseTable();
}

void UseLanguage(texts::Language language) {
  texts::UseLanguage(language);
  sfx_texts::UseLanguage(language);
  // The kX names are references bound to the members of current_texts, so this assignment in place
  // changes them all at once.
  current_texts = app_texts::TableOf(language);
}

// Each pair is a control id and its text; id 0 carries the dialog's own title. Controls whose
// content is known only at run time are left out.
winui::DialogTexts ControlTexts(int template_id) {
  switch (template_id) {
    case IDD_MAIN:
      // Windows also sends IDCANCEL for Esc in a dialog, so the Exit button and that key share one
      // command.
      return {{IDC_MAIN_ABOUT, kAboutButton},
              {IDC_MAIN_HELP, kHelpButton},
              {IDCANCEL, kExitButton},
              {IDC_MAIN_STATUS, kReady}};
    case IDD_SPLIT_PAGE:
      // The value label and the Run button start as for an idle split by size; kCountLabel and
      // kStopCaption are their other texts and so have no entry here.
      return {{0, kSplitPageTitle},
              {IDC_SPLIT_SOURCE_LABEL, kSourceLabel},
              {IDC_SPLIT_BROWSE, kBrowseButton},
              {IDC_SPLIT_FOLDER_LABEL, kFolderLabel},
              {IDC_SPLIT_CHOOSE, kChooseButton},
              {IDC_SPLIT_BASE_LABEL, kBaseLabel},
              {IDC_SPLIT_KEEP_EXTENSION, kKeepExtension},
              {IDC_SPLIT_BY_SIZE, kBySize},
              {IDC_SPLIT_BY_COUNT, kByCount},
              {IDC_SPLIT_VALUE_LABEL, kSizeLabel},
              {IDC_SPLIT_KB, kKbUnit},
              {IDC_SPLIT_MB, kMbUnit},
              {IDC_SPLIT_PRESETS_LABEL, kPresetsLabel},
              {IDC_SPLIT_SFX, kSfxBox},
              {IDC_SPLIT_SFX_OPTIONS, kSfxOptionsButton},
              {IDC_SPLIT_ENCRYPT, kEncryptBox},
              {IDC_SPLIT_PASSWORD_LABEL, kPasswordLabel},
              {IDC_SPLIT_COMPRESS, kCompressBox},
              {IDC_SPLIT_RECOVERY, kRecoveryBox},
              {IDC_SPLIT_RUN, kSplitCaption},
              {IDC_SPLIT_SOURCE_GROUP, kSourceGroup},
              {IDC_SPLIT_TYPE_GROUP, kSplitTypeGroup},
              {IDC_SPLIT_OPTIONS_GROUP, kSplitOptionsGroup}};
    case IDD_JOIN_PAGE:
      // IDC_JOIN_INFO_BOX has no entry, as CJoin clears and fills it itself.
      return {{0, kJoinPageTitle},
              {IDC_JOIN_SOURCE_LABEL, kSourceLabel},
              {IDC_JOIN_BROWSE, kBrowseButton},
              {IDC_JOIN_FOLDER_LABEL, kFolderLabel},
              {IDC_JOIN_CHOOSE, kChooseButton},
              {IDC_JOIN_INFO, kShowInfoButton},
              {IDC_JOIN_RUN, kJoinCaption},
              {IDC_JOIN_GROUP, kJoinGroup},
              {IDC_JOIN_INFO_GROUP, kInfoGroup}};
    case IDD_OPTIONS_PAGE:
      return {{0, kOptionsPageTitle},
              {IDC_OPTIONS_DELETE_SOURCE, kDeleteSource},
              {IDC_OPTIONS_DELETE_PIECES, kDeletePieces},
              {IDC_OPTIONS_EXPLORER_MENU, kExplorerMenuBox},
              {IDC_OPTIONS_NOTE, kOptimiseNote},
              {IDC_OPTIONS_NO_CRC, kNoCrc},
              {IDC_OPTIONS_BUFFER_LABEL, kBufferLabel},
              {IDC_OPTIONS_RATE_LABEL, kRateLabel},
              {IDC_OPTIONS_RATE_UNIT, kRateUnit},
              {IDC_OPTIONS_PRIORITY_LABEL, kPriorityLabel},
              {IDC_OPTIONS_SEALED, kSealedCipher},
              {IDC_OPTIONS_BLOWFISH, kBlowfishCipher},
              {IDC_OPTIONS_SIMPLE, kSimpleCipher},
              {IDC_OPTIONS_GENERAL_GROUP, kGeneralGroup},
              {IDC_OPTIONS_OPTIMISE_GROUP, kOptimiseGroup},
              {IDC_OPTIONS_CIPHER_GROUP, kCipherGroup},
              {IDOK, kOkButton},
              {IDCANCEL, kCancelButton}};
    case IDD_PASSWORD:
      return {{0, kPasswordTitle},
              {IDC_PASSWORD_LABEL, kPasswordLabel},
              {IDOK, kOkButton},
              {IDCANCEL, kCancelButton}};
    case IDD_ABOUT:
      // The version and licence lines are absent because CAboutBox::OnInitDialog sets them.
      return {{0, kAboutTitle}, {IDC_ABOUT_MAKER, kAboutMaker}, {IDOK, kOkButton}};
    default:
      // A dialog without a case gets an empty list, not an error, so a new template needs its case
      // here.
      return {};
  }
}

}  // namespace kelvaros::app_texts
