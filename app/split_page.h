// The Split page: source, destination folder, base name, the way the file
// is cut (piece size with media presets, or number of pieces) and the
// options, recovery files among them; its Split button runs the split on a
// worker thread.
#pragma once

#include "app/run_page.h"
#include "core/set/presets.h"
#include "core/split/split_job.h"
#include "selfjoin/sfx_options.h"
#include "sfx/builder.h"

namespace kelvaros::app {

class CSplit : public RunPage {
 public:
  explicit CSplit(PageHost* host);

  // The request as the controls hold it (read from the worker thread).
  SplitRequest ReadRequest() const;
  // A file to split (ANSI bytes), as -s names it or a drop brings it: the
  // source, its folder as the destination and the base name made from it.
  void TakeSource(const std::string& path);

 protected:
  bool OnInitDialog() override;
  bool RunWorker() override;

 private:
  void BrowseForSource();
  // The source field changed (typed, browsed, dropped): the base name
  // follows it as long as it is the one the source gave.
  void SourceChanged();
  void BySize();
  void ByCount();
  void ApplyPreset();
  // The preset chosen in the list, or nullptr.
  const Preset* ChosenPreset() const;
  void SelfJoiningBox();
  void EncryptBox();
  void ShowSfxOptions();
  void RecoveryBox();

  // The joiner program a self-joining split writes.
  sfx::ResourceJoinerProgramWriter joiner_;
  // As last confirmed in their dialog; the interface thread's.
  SfxOptions sfx_;
  // The base name the source field's text gives; a base field that holds
  // it (or nothing) was not typed by the user.
  std::string base_from_source_;
};

}  // namespace kelvaros::app
