// The self-joining options dialog's texts (UTF-8), one table per language
// (sfx_texts_zh.cpp, sfx_texts_en.cpp) as the window program's
// (app/app_texts.h), which chooses the language for both. The dialog
// templates (options_dialog.rc) hold the layout and ids only: ControlTexts
// says which text each control shows.
#pragma once

#include "core/run/texts.h"
#include "winui/dialog.h"

namespace kelvaros::sfx_texts {

#define KELVAROS_SFX_TEXTS(X) \
  X(kDialogTitle) \
  X(kOkButton) \
  X(kCancelButton) \
  /* 常规: the general page. */ \
  X(kGeneralTitle) \
  X(kSilentBox) \
  X(kExtractGroup) \
  X(kExtractPathLabel) \
  X(kOverwriteBox) \
  X(kAutorunGroup) \
  X(kAutorunBox) \
  X(kCommandLabel) \
  X(kCommandNote) \
  /* 许可: the license page. */ \
  X(kLicenseTitle) \
  X(kLicenseBox) \
  X(kLicenseTitleLabel) \
  X(kLicenseTextLabel) \
  /* 图标: the icon page. */ \
  X(kIconTitle) \
  X(kIconBox) \
  X(kIconFileLabel) \
  X(kBrowseButton) \
  X(kIconNote) \
  X(kIconFiles) \
  X(kAllFiles) \
  /* 备注: the comment page. */ \
  X(kCommentTitle) \
  X(kCommentBox) \
  X(kCommentTitleLabel) \
  X(kCommentTextLabel) \
  X(kCommentNote)

struct Table {
#define KELVAROS_SFX_TEXT_MEMBER(id) const char* id = nullptr;
  KELVAROS_SFX_TEXTS(KELVAROS_SFX_TEXT_MEMBER)
#undef KELVAROS_SFX_TEXT_MEMBER
};

const Table& ChineseTable();  // sfx_texts_zh.cpp
const Table& EnglishTable();  // sfx_texts_en.cpp
const Table& TableOf(texts::Language language);

// The texts shown: Chinese until the program chooses another language.
extern Table current_texts;
void UseLanguage(texts::Language language);

#define KELVAROS_SFX_TEXT_NAME(id) inline const char* const& id = current_texts.id;
KELVAROS_SFX_TEXTS(KELVAROS_SFX_TEXT_NAME)
#undef KELVAROS_SFX_TEXT_NAME

// The texts of the dialog's template_id in the current language (empty for
// a template that is not the dialog's).
winui::DialogTexts ControlTexts(int template_id);

}  // namespace kelvaros::sfx_texts
