// Texts that only the window program shows (UTF-8): its dialogs' captions
// and controls, button captions, tooltips, messages. The texts the engines
// share are in core/run/texts.h, the self-joining options' in
// sfx/sfx_texts.h. One table per language (app_texts_zh.cpp,
// app_texts_en.cpp) gives every text; UseLanguage picks one at the start
// with the core's, and app_texts::kX is then the text of that language. The
// dialog templates (kelvaros.rc) hold the layout and ids only: DialogTexts
// says which text each control shows.
#pragma once

#include "core/run/texts.h"
#include "winui/dialog.h"

namespace kelvaros::app_texts {

// The name of every text, in the order of the tables.
#define KELVAROS_APP_TEXTS(X) \
  /* The main window. */ \
  X(kExitButton) \
  X(kAboutButton) \
  X(kHelpButton) \
  X(kReady) \
  X(kAboutItem) \
  /* The Split page. */ \
  X(kSplitPageTitle) \
  X(kSplitCaption) \
  X(kStopCaption) \
  X(kSourceLabel) \
  X(kFolderLabel) \
  X(kBaseLabel) \
  X(kBrowseButton) \
  X(kChooseButton) \
  X(kKeepExtension) \
  X(kBySize) \
  X(kByCount) \
  X(kSizeLabel) \
  X(kCountLabel) \
  X(kKbUnit) \
  X(kMbUnit) \
  X(kPresetsLabel) \
  X(kFloppyPreset) \
  X(kSfxBox) \
  X(kSfxOptionsButton) \
  X(kEncryptBox) \
  X(kPasswordLabel) \
  X(kCompressBox) \
  X(kRecoveryBox) \
  X(kSourceGroup) \
  X(kSplitTypeGroup) \
  X(kSplitOptionsGroup) \
  X(kOkButton) \
  X(kCancelButton) \
  X(kSfxSizeNote) \
  /* The Join page. */ \
  X(kJoinPageTitle) \
  X(kJoinCaption) \
  X(kJoinGroup) \
  X(kShowInfoButton) \
  X(kInfoGroup) \
  /* The Options page. */ \
  X(kOptionsPageTitle) \
  X(kDeleteSource) \
  X(kDeletePieces) \
  X(kExplorerMenuBox) \
  X(kNoCrc) \
  X(kBufferLabel) \
  X(kRateLabel) \
  X(kRateUnit) \
  X(kPriorityLabel) \
  X(kSealedCipher) \
  X(kBlowfishCipher) \
  X(kSimpleCipher) \
  X(kGeneralGroup) \
  X(kOptimiseGroup) \
  X(kCipherGroup) \
  X(kOptimiseNote) \
  /* The password prompt and the about box. */ \
  X(kPasswordTitle) \
  X(kAboutTitle) \
  X(kAboutMaker) \
  X(kVersionFormat) \
  /* Messages. */ \
  X(kChooseFolderTitle) \
  X(kAllFilesFilter) \
  X(kFolderNotMade) \
  X(kHelpMissing) \
  X(kHelpNotOpened) \
  X(kFirstDroppedOnly) \
  /* Explorer's context menu (the Options page's box). */ \
  X(kSplitVerbText) \
  X(kJoinVerbText) \
  X(kExplorerMenuNotAdded) \
  X(kExplorerMenuNotRemoved) \
  /* Recovery files (PAR 2.0) on the Split and Join pages. */ \
  X(kBadRecoveryPercent) \
  X(kMakingRecovery) \
  X(kRecoveryMade) \
  X(kRecoveryNotMade) \
  X(kRecoveryNoPieces) \
  X(kSourceKept) \
  X(kSourceKeptNoRecovery) \
  X(kRecoveryTooManyBlocks) \
  X(kRecoveryReadFailed) \
  X(kRecoveryWriteFailed) \
  X(kRecoveryNoMemory) \
  X(kRecoveryStopped) \
  X(kRecoveryFailed) \
  X(kRecoveryNoSpace) \
  X(kRecoveryTooManyMissing) \
  X(kRecoveryChecking) \
  X(kRecoveryRepairing) \
  X(kRebuiltPieces) \
  X(kMorePieces) \
  X(kRecoveryUnusable) \
  X(kRecoveryIntact) \
  X(kRecoveryNotEnough) \
  X(kRecoveryForeign) \
  X(kRepairFailed) \
  /* Split page tooltips. */ \
  X(kTipSplitSource) \
  X(kTipSplitFolder) \
  X(kTipSplitBase) \
  X(kTipSplitValue) \
  X(kTipBySize) \
  X(kTipByCount) \
  X(kTipSfx) \
  X(kTipEncrypt) \
  X(kTipPassword) \
  X(kTipSplitButton) \
  X(kTipCompress) \
  X(kTipRecovery) \
  X(kTipRecoveryPercent) \
  /* Join page tooltips. */ \
  X(kTipJoinSource) \
  X(kTipJoinFolder)

// One language's texts. Notes on the texts are in app_texts_zh.cpp.
struct Table {
#define KELVAROS_APP_TEXT_MEMBER(id) const char* id = nullptr;
  KELVAROS_APP_TEXTS(KELVAROS_APP_TEXT_MEMBER)
#undef KELVAROS_APP_TEXT_MEMBER
};

const Table& ChineseTable();  // app_texts_zh.cpp
const Table& EnglishTable();  // app_texts_en.cpp
const Table& TableOf(texts::Language language);

// The texts shown: Chinese until the program chooses another language.
extern Table current_texts;
// Chooses the language of the window program: the core's texts, these, the
// self-joining options' and the dialogs' (winui::AddDialogTexts). Called
// once at the start, before any window or thread exists.
void UseLanguage(texts::Language language);

// app_texts::kSplitCaption and the rest: the current language's text.
#define KELVAROS_APP_TEXT_NAME(id) inline const char* const& id = current_texts.id;
KELVAROS_APP_TEXTS(KELVAROS_APP_TEXT_NAME)
#undef KELVAROS_APP_TEXT_NAME

// The texts of the window program's dialog template_id in the current
// language (empty for a template that is not its own).
winui::DialogTexts ControlTexts(int template_id);

}  // namespace kelvaros::app_texts
