// The self-joining options' texts in English: the same meaning as the
// Chinese, the access keys on the same controls.
#include "sfx/sfx_texts.h"

namespace kelvaros::sfx_texts {

// Builds the English table on the first call and returns the same object afterwards. Its members
// point at string literals, so copies of the table, such as the one UseLanguage puts in
// current_texts, stay valid while the program runs. A text left out here would remain null.
const Table& EnglishTable() {
  static const Table table = [] {
    Table t;
    t.kDialogTitle = "SFX options";
    t.kOkButton = "OK";
    t.kCancelButton = "Cancel";
    t.kGeneralTitle = "General";
    // The letter after & is the access key; this page also uses O and R, so a new key must differ.
    t.kSilentBox = "&Silent join?";
    t.kExtractGroup = "Extraction";
    t.kExtractPathLabel = "Full path to extract to: (empty: default)";
    t.kOverwriteBox = "&Overwrite existing files?";
    t.kAutorunGroup = "Run after joining";
    t.kAutorunBox = "&Run a command?";
    t.kCommandLabel = "Comment:";
    t.kCommandNote = "Use %1 for the extracted file. For example:\nnotepad %1";
    t.kLicenseTitle = "License";
    t.kLicenseBox = "Add a &license to the file";
    t.kLicenseTitleLabel = "Title:";
    t.kLicenseTextLabel = "License text:";
    t.kIconTitle = "Icon";
    t.kIconBox = "Change the default &icon?";
    t.kIconFileLabel = "Icon file:";
    t.kBrowseButton = "&Browse...";
    t.kIconNote = "Please note: this option does not work on Windows 95, 98 and ME.";
    // Only the shown name; IconFilter adds the pattern that selects files.
    t.kIconFiles = "Icon files (*.ico)";
    t.kAllFiles = "All files (*.*)";
    t.kCommentTitle = "Comment";
    t.kCommentBox = "Add a &comment to the file";
    t.kCommentTitleLabel = "Title:";
    t.kCommentTextLabel = "Comment text:";
    t.kCommentNote = "Note: this comment is shown before the chosen license text.";
    return t;
  }();
  return table;
}

}  // namespace kelvaros::sfx_texts
