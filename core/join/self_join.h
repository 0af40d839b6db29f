// The joiner program's work, apart from its windows: rebuilding the source
// file from the program's own executable and the further pieces, the
// verification that follows, and the command run on the rebuilt file.
#pragma once

#include <cstdint>
#include <string>

#include "core/run/run_ui.h"
#include "core/join/join_end.h"
#include "core/set/set_names.h"
#include "core/set/trailer.h"

namespace kelvaros {

// What the joiner program shows while it joins. Calls come from its worker
// thread; the boxes have no owner window. Texts are UTF-8.
class SelfJoinUi {
 public:
  virtual ~SelfJoinUi() = default;
  // A box with an OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // The missing-piece prompt (Yes and No, no icon); true for Yes.
  virtual bool AskForPiece(const std::string& text, const std::string& caption) = 0;
  // The progress window's percentage text.
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

struct SelfJoinJob {
  PieceTrailer trailer;
  std::string own_path;  // the running executable
  std::string password;  // encrypted sets only
  uint64_t input_total = 0;
};

// The joiner program's join ends (JoinEnd) in kJoined (all data written;
// the output file is closed), kDamagedRecord (a compressed record that
// cannot be expanded ended the data) or kAbandoned (refused or given up;
// the end user has been told).

// The set's names: the executable, and the further pieces in its folder
// (`own_path`'s; the current one when it names none) by the recorded base
// reduced to a bare name (a crafted trailer cannot reach another folder).
// The joined file is still made in the current folder.
SetNames SelfJoinNames(const PieceTrailer& trailer, const std::string& own_path);

// The base of the percentage: the executable's data and trailer, and the
// further pieces as listed (0 when missing).
uint64_t InputTotal(const PieceTrailer& trailer, const std::string& own_path);

// True when the piece is there (listed size above 0); otherwise asks for it
// (the prompt names the file without its folder) until it is, or false when
// the end user answers No.
bool AwaitPiece(const std::string& name, SelfJoinUi& ui);

// The verdict after the join: no checksum recorded, or the rebuilt file's
// CRC-32 (taken as it was written) equal to the recorded one or not. A
// damaged stream is different.
enum class SelfJoinCheck { kNone, kEqual, kDifferent };

// Rebuilds the output file (the trailer's output file name): written as
// that name + ".incomplete" and renamed into place only when the checksum
// holds (or none is recorded); replacing an existing file only under the
// overwrite option. A join whose checksum fails keeps its file under the
// incomplete name. Runs on the worker thread; every refusal has been told
// when it returns; *check is the verdict of a join that was not abandoned.
JoinEnd RunSelfJoin(const SelfJoinJob& job, SelfJoinUi& ui, SelfJoinCheck* check);

// The box that tells the verdict; false when none is shown (no checksum,
// or a silent set).
bool CheckMessage(const PieceTrailer& trailer, SelfJoinCheck check, std::string* text,
                  std::string* caption, MessageIcon* icon);

// The autorun command with every "%1" replaced, left to right, by the path
// of the rebuilt file: the output file name, in the executable's folder when
// it names no folder or drive. A replacement that would make the command
// longer than 999 bytes is not made (nor any after it). False for a command
// of 1,000 bytes or more, which is not run.
bool AutorunCommand(const std::string& command, const std::string& output_name,
                    const std::string& own_path, std::string* result,
                    char separator = platform::kPathSeparator);

// Cuts a command into the file to open and its parameters: at the first
// blank, or, when it begins with a double quote, at the first blank after
// the next double quote (none when there is no closing quote). The quotes
// stay part of the file.
void SplitCommand(const std::string& command, std::string* file, std::string* parameters);

}  // namespace kelvaros
