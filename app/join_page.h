// The Join page: the first piece of a set and the folder for the rebuilt
// file, the set's information, and the Join button that runs the join on a
// worker thread. Also takes the /j and /v switches at start-up.
#pragma once

#include "app/run_page.h"
#include "core/join/tool_join.h"

namespace kelvaros::app {

class CJoin : public RunPage {
 public:
  explicit CJoin(PageHost* host);

  // Reads the set named in the source field and shows what it holds in the
  // information box (or the failure). Interface thread.
  void ShowSetInformation();
  // A first piece (ANSI bytes) as /v and /j name it or a drop brings it:
  // the source and its folder as the destination.
  void TakeFirstPiece(const std::string& path);

 protected:
  bool OnInitDialog() override;
  bool RunWorker() override;

 private:
  void BrowseForFirstPiece();
};

}  // namespace kelvaros::app
