// The Split page and its worker.
#include "app/split_page.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_texts.h"
#include "app/options_page.h"
#include "app/page_recovery.h"
#include "app/page_run_ui.h"
#include "app/resource.h"
#include "core/set/naming.h"
#include "core/set/presets.h"
#include "core/protect/set_recovery.h"
#include "core/split/split_engine.h"
#include "core/run/texts.h"
#include "sfx/options_dialog.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::app {

namespace {

// The size note: how many KB the joiner program adds to the first piece.
std::string SfxSizeNote(uint64_t joiner_size) {
  char note[128];
  // The division drops the remainder: a joiner of 100,000 bytes is shown as 97.
  snprintf(note, sizeof note, app_texts::kSfxSizeNote, static_cast<int>(joiner_size / 1024));
  return note;
}

}  // namespace

// Ties each control to its handler before the dialog exists. PressRun belongs to RunPage: it
// starts the worker thread, which calls RunWorker below, while the other handlers only change
// controls or open dialogs on the interface thread.
CSplit::CSplit(PageHost* host)
    : RunPage(IDD_SPLIT_PAGE, IDC_SPLIT_RUN, IDC_SPLIT_FOLDER, app_texts::kSplitCaption, host) {
  OnCommand(IDC_SPLIT_RUN, [this] { PressRun(); });
  OnCommand(IDC_SPLIT_BROWSE, [this] { BrowseForSource(); });
  // An edit field sends EN_CHANGE for text set by the program too, so TakeSource and
  // BrowseForSource also pass through SourceChanged.
  OnCommand(IDC_SPLIT_SOURCE, EN_CHANGE, [this] { SourceChanged(); });
  OnCommand(IDC_SPLIT_CHOOSE, [this] { ChooseFolder(IDC_SPLIT_FOLDER); });
  OnCommand(IDC_SPLIT_BY_SIZE, [this] { BySize(); });
  OnCommand(IDC_SPLIT_BY_COUNT, [this] { ByCount(); });
  OnCommand(IDC_SPLIT_PRESETS, CBN_SELCHANGE, [this] { ApplyPreset(); });
  OnCommand(IDC_SPLIT_SFX, [this] { SelfJoiningBox(); });
  OnCommand(IDC_SPLIT_ENCRYPT, [this] { EncryptBox(); });
  OnCommand(IDC_SPLIT_SFX_OPTIONS, [this] { ShowSfxOptions(); });
  OnCommand(IDC_SPLIT_RECOVERY, [this] { RecoveryBox(); });
}

bool CSplit::OnInitDialog() {
  SetItemText(IDC_SPLIT_SFX_NOTE, SfxSizeNote(joiner_.JoinerSize()));

  const StartArguments& start = host_->arguments;
  if (start.HasFile() && start.Switch() == 's') TakeSource(start.File());

  winui::SharedTooltip& tips = host_->tooltip;
  tips.AddTool(Item(IDC_SPLIT_SOURCE), app_texts::kTipSplitSource);
  tips.AddTool(Item(IDC_SPLIT_FOLDER), app_texts::kTipSplitFolder);
  tips.AddTool(Item(IDC_SPLIT_BASE), app_texts::kTipSplitBase);
  tips.AddTool(Item(IDC_SPLIT_VALUE), app_texts::kTipSplitValue);
  tips.AddTool(Item(IDC_SPLIT_BY_SIZE), app_texts::kTipBySize);
  tips.AddTool(Item(IDC_SPLIT_BY_COUNT), app_texts::kTipByCount);
  tips.AddTool(Item(IDC_SPLIT_SFX), app_texts::kTipSfx);
  tips.AddTool(Item(IDC_SPLIT_ENCRYPT), app_texts::kTipEncrypt);
  tips.AddTool(Item(IDC_SPLIT_PASSWORD), app_texts::kTipPassword);
  tips.AddTool(Item(IDC_SPLIT_RUN), app_texts::kTipSplitButton);
  tips.AddTool(Item(IDC_SPLIT_COMPRESS), app_texts::kTipCompress);
  tips.AddTool(Item(IDC_SPLIT_RECOVERY), app_texts::kTipRecovery);
  tips.AddTool(Item(IDC_SPLIT_RECOVERY_PERCENT), app_texts::kTipRecoveryPercent);

  SetChecked(IDC_SPLIT_BY_SIZE, true);
  SetChecked(IDC_SPLIT_KB, true);
  const std::vector<Preset>& presets = Presets();
  for (size_t i = 0; i < presets.size(); ++i) {
    if (presets[i].label == nullptr) continue;  // the command line's only
    // The floppy's label has a word in it: the language's.
    const char* label =
        std::string(presets[i].name) == "floppy" ? app_texts::kFloppyPreset : presets[i].label;
    // The index is the place the sorted list chose, which later additions may shift. The item data
    // moves with its entry, so ChosenPreset can still find the preset.
    auto index = SendItem(IDC_SPLIT_PRESETS, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(winui::Widen(label).c_str()));
    // The list is sorted: each entry remembers which preset it is.
    SendItem(IDC_SPLIT_PRESETS, CB_SETITEMDATA, static_cast<WPARAM>(index),
             static_cast<LPARAM>(i));
  }
  // Selecting by message sends no CBN_SELCHANGE, so ApplyPreset does not run here and the value
  // field is filled separately.
  SendItem(IDC_SPLIT_PRESETS, CB_SETCURSEL, 0);
  SetItemTextAnsi(IDC_SPLIT_VALUE, "1350");
  SetItemTextAnsi(IDC_SPLIT_RECOVERY_PERCENT, "10");
  // Called by hand so that the percent field starts out matching its box; afterwards clicks on the
  // box do it.
  RecoveryBox();
  return true;
}

// Writing the source first triggers SourceChanged, which may keep a base name the user typed. The
// last line then replaces it, so a newly handed file gets its own base name in every case.
void CSplit::TakeSource(const std::string& path) {
  SetItemTextAnsi(IDC_SPLIT_SOURCE, path);
  SetItemTextAnsi(IDC_SPLIT_FOLDER, FolderKeepingRoot(path));
  SetItemTextAnsi(IDC_SPLIT_BASE, DefaultBaseName(path));
}

// Cancelling leaves all fields as they were. Unlike TakeSource, a confirmed file changes only the
// source and base name and leaves the destination folder alone.
void CSplit::BrowseForSource() {
  winui::OpenFileOptions options;
  // A Windows file filter is a row of label and pattern strings, each ended by a NUL. The NULs are
  // pushed one at a time because appending a literal stops at its first NUL.
  options.filter = winui::Widen(app_texts::kAllFilesFilter);
  options.filter.push_back(L'\0');
  options.filter += L"*.*";
  options.filter.push_back(L'\0');
  std::string path;
  if (!winui::ChooseFileToOpen(hwnd(), options, &path)) return;
  SetItemTextAnsi(IDC_SPLIT_SOURCE, path);
  SetItemTextAnsi(IDC_SPLIT_BASE, DefaultBaseName(path));
}

// With "trip" both remembered and in the base field, a source that gives "tour" changes the field
// to "tour". If the user had typed "mine", the field stays, but "tour" is remembered for the next
// comparison. An emptied source also empties a base name that was following it.
void CSplit::SourceChanged() {
  const std::string source = ItemTextAnsi(IDC_SPLIT_SOURCE);
  const std::string base = ItemTextAnsi(IDC_SPLIT_BASE);
  const std::string follows = source.empty() ? std::string() : DefaultBaseName(source);
  if (base.empty() || base == base_from_source_) SetItemTextAnsi(IDC_SPLIT_BASE, follows);
  base_from_source_ = follows;
}

// ByCount emptied the value field, so the chosen preset is applied again to fill in a size and its
// unit.
void CSplit::BySize() {
  SetItemText(IDC_SPLIT_VALUE_LABEL, app_texts::kSizeLabel);
  ShowItem(IDC_SPLIT_KB, true);
  ShowItem(IDC_SPLIT_MB, true);
  ApplyPreset();
}

// The value is emptied so that a size left in the field is not taken for a number of pieces.
void CSplit::ByCount() {
  SetItemText(IDC_SPLIT_VALUE_LABEL, app_texts::kCountLabel);
  SetItemTextAnsi(IDC_SPLIT_VALUE, "");
  ShowItem(IDC_SPLIT_KB, false);
  ShowItem(IDC_SPLIT_MB, false);
}

// Goes through the item data because the list's order is not that of Presets(). The range test
// also catches CB_ERR, which is -1, from an entry without usable data.
const Preset* CSplit::ChosenPreset() const {
  auto selected = SendItem(IDC_SPLIT_PRESETS, CB_GETCURSEL);
  if (selected == CB_ERR) return nullptr;
  auto which = SendItem(IDC_SPLIT_PRESETS, CB_GETITEMDATA, static_cast<WPARAM>(selected));
  if (which < 0 || static_cast<size_t>(which) >= Presets().size()) return nullptr;
  return &Presets()[static_cast<size_t>(which)];
}

void CSplit::ApplyPreset() {
  const Preset* preset = ChosenPreset();
  if (preset == nullptr) return;
  SetItemTextAnsi(IDC_SPLIT_VALUE, std::to_string(preset->value));
  SetChecked(IDC_SPLIT_KB, preset->unit_kb);
  SetChecked(IDC_SPLIT_MB, !preset->unit_kb);
}

void CSplit::SelfJoiningBox() {
  // A self-joining set never keeps the extension.
  EnableItem(IDC_SPLIT_KEEP_EXTENSION, !IsChecked(IDC_SPLIT_SFX));
}

// Hiding the field keeps its text; ReadRequest takes the password only while the box is ticked.
void CSplit::EncryptBox() {
  bool show = IsChecked(IDC_SPLIT_ENCRYPT);
  ShowItem(IDC_SPLIT_PASSWORD, show);
  ShowItem(IDC_SPLIT_PASSWORD_LABEL, show);
}

void CSplit::RecoveryBox() {
  EnableItem(IDC_SPLIT_RECOVERY_PERCENT, IsChecked(IDC_SPLIT_RECOVERY));
}

void CSplit::ShowSfxOptions() {
  // The dialog belongs to the main window.
  sfx::ShowSfxOptions(host_->main, &sfx_);
}

// Runs on the worker thread, so each control read depends on the interface thread still handling
// messages. The result is a copy: edits made after it do not reach the split that uses it.
SplitRequest CSplit::ReadRequest() const {
  SplitRequest request;
  request.mode = IsChecked(IDC_SPLIT_BY_SIZE) ? SplitMode::kBySize : SplitMode::kByCount;
  request.value_text = ItemTextAnsi(IDC_SPLIT_VALUE);
  request.encrypt = IsChecked(IDC_SPLIT_ENCRYPT);
  if (request.encrypt) request.password = ItemTextAnsi(IDC_SPLIT_PASSWORD);
  request.unit_kb = IsChecked(IDC_SPLIT_KB);
  request.source_path = ItemTextAnsi(IDC_SPLIT_SOURCE);
  request.destination_folder = ItemTextAnsi(IDC_SPLIT_FOLDER);
  request.base_name = ItemTextAnsi(IDC_SPLIT_BASE);
  request.compress = IsChecked(IDC_SPLIT_COMPRESS);
  request.self_joining = IsChecked(IDC_SPLIT_SFX);
  // The size is the chosen medium's as long as it stands as the list put it.
  const Preset* preset = ChosenPreset();
  // For a preset of 700 in MB, the text "700" with MB chosen counts as the medium. "699", "700"
  // with KB, or splitting by count does not.
  request.fit_medium = request.mode == SplitMode::kBySize && preset != nullptr &&
                       request.value_text == std::to_string(preset->value) &&
                       request.unit_kb == preset->unit_kb;
  request.keep_extension = IsChecked(IDC_SPLIT_KEEP_EXTENSION);
  request.options = host_->options->ReadInput();
  // The options dialog changes them on the interface thread: copied there.
  RunOnWindowThread([&] { request.sfx = sfx_; });
  return request;
}

// Refusals come first, before the destination folder is made, so a bad request leaves nothing on
// disk. The return value is true only for a stop, on which RunPage writes the stopped text;
// completed, failed and refused runs return false and keep their own messages.
bool CSplit::RunWorker() {
  PageRunUi ui(hwnd(), *host_);
  SplitRequest request = ReadRequest();
  const bool recovery = IsChecked(IDC_SPLIT_RECOVERY);
  const std::string percent_text = ItemTextAnsi(IDC_SPLIT_RECOVERY_PERCENT);
  SplitJob job;
  SplitCheck check = CheckSplitRequest(request, &job);
  if (!check.ok) {
    if (check.clear_value_field) SetItemTextAnsi(IDC_SPLIT_VALUE, "");
    ui.ShowMessage(check.message, texts::kCaptionError, MessageIcon::kError, MessageButtons::kOk);
    // Focus belongs to the interface thread.
    if (check.clear_value_field) FocusFromWorker(IDC_SPLIT_VALUE);
    return false;
  }
  int percent = 0;
  // The percent is parsed only when recovery is wanted, so bad text in the disabled field cannot
  // refuse a plain split.
  if (recovery && !ParseRecoveryPercent(percent_text, &percent)) {
    ui.ShowMessage(app_texts::kBadRecoveryPercent, texts::kCaptionError, MessageIcon::kError,
                   MessageButtons::kOk);
    FocusFromWorker(IDC_SPLIT_RECOVERY_PERCENT);
    return false;
  }
  // A missing folder is made, as the command line makes it.
  if (!MakeDestinationFolder(job.destination_folder, ui)) return false;
  // The lambdas ask this page when they are called, not now, so a change to the delete option
  // during the run still counts.
  COptionsDlg* options = host_->options;
  // With recovery files, "分割完成。" waits for them and says what was made.
  FollowUpRunUi follow(ui);
  if (recovery) follow.Hold(texts::kSplitDone);
  // With recovery files the source goes only once they are written too.
  RunContext context{follow, running_,
                     [options, recovery] { return !recovery && options->DeleteSourceAfterSplit(); },
                     {}};
  if (!recovery) return RunSplit(job, context, &joiner_) == SplitOutcome::kStopped;
  SplitRecoveryRequest protect;
  protect.percent = percent;
  protect.delete_source = [options] { return options->DeleteSourceAfterSplit(); };
  // The view gets the same running flag as the engine, so one press of Stop reaches the recovery
  // step as well.
  PageSplitRecoveryView view(ui, running_);
  const SplitRecoveryEnd end = SplitWithRecovery(job, context, &joiner_, protect, view);
  // Without a completed split there are no recovery results to tell, so the held text is not shown
  // from here.
  if (end.split != SplitOutcome::kCompleted) return end.split == SplitOutcome::kStopped;
  bool made = false;
  const std::string more = RecoveryAfterSplitText(end, ui, &made);
  follow.ShowHeld(more);
  // The split is complete by now, so a cleared flag means a stop only if the recovery files were
  // not made. A press of Stop that came too late to prevent them is not reported as one.
  return !made && running_ == 0;
}

}  // namespace kelvaros::app
