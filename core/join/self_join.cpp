// The joiner program's join: the executable's own data first, then the
// further pieces from the executable's folder, through the join engine the
// tool's join uses, with the program's fixed buffer, pauses and texts.
#include "core/join/self_join.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "core/set/naming.h"
#include "core/run/options.h"
#include "core/run/pipeline.h"
#include "core/join/join_engine.h"
#include "core/join/open_set.h"
#include "core/join/set_reader.h"
#include "core/run/staged_output.h"
#include "core/run/texts.h"
#include "platform/platform.h"
#include "transforms/crc32.h"

namespace kelvaros {
namespace {

namespace jt = texts::joiner;

constexpr size_t kBlockSize = 1048576;
constexpr uint64_t kPauseEvery = 52428800;  // bytes read from one piece
constexpr uint32_t kPauseMs = 750;
constexpr uint32_t kBlowfishPauseMs = 10;
constexpr size_t kCommandLimit = 1000;  // bytes, with the terminator
// Further pieces looked at when a count is this large: far more than any
// real set, and a damaged count cannot keep the program busy for hours.
constexpr int kPiecesLookedAt = 100000;

int PiecesToLookAt(const PieceTrailer& trailer) {
  return std::min(trailer.piece_count, kPiecesLookedAt);
}

class SelfJoin {
 public:
  SelfJoin(const SelfJoinJob& job, SelfJoinUi& ui)
      : job_(job), trailer_(job.trailer), ui_(ui) {}
  JoinEnd Run(SelfJoinCheck* check);

 private:
  void Error(const char* format, const std::string& name) {
    ui_.ShowMessage(WithPaths(format, name), jt::kCaptionError, MessageIcon::kError);
  }
  bool OutputAllowed();
  bool OpenFirstPiece(uint64_t* limit);
  JoinEnd Transfer();

  const SelfJoinJob& job_;
  const PieceTrailer& trailer_;
  SelfJoinUi& ui_;
  std::unique_ptr<SetReader> reader_;
  StagedOutput output_;
  bool replace_ = false;
  platform::File piece_;
  SetLayout layout_;
  uint32_t crc_ = 0;
  uint64_t written_ = 0;
};

// The joiner program's side of the set join: English texts, its boxes, a
// pause every 50 MB of a piece and after each Blowfish block, the
// percentage of the input read.
class SelfJoinPolicy : public SetJoinPolicy {
 public:
  SelfJoinPolicy(const SelfJoinJob& job, SelfJoinUi& ui) : job_(job), trailer_(job.trailer), ui_(ui) {}

  bool AwaitPiece(const std::string& name) override {
    if (kelvaros::AwaitPiece(name, ui_)) return true;
    ui_.ShowMessage(jt::kAborted, jt::kCaptionWarning, MessageIcon::kWarning);
    return false;
  }
  void PieceNotOpened(const std::string& name) override { Error(jt::kPieceNotOpened, name); }
  void PieceReadFailed(const std::string& name) override { Error(jt::kPieceReadFailed, name); }
  void OutputIsPiece() override { Error(jt::kOutputIsSetFile, trailer_.output_file_name); }
  void WriteFailed() override { Error(jt::kWriteFailed, trailer_.output_file_name); }
  void Written(const SetBlock& block, uint64_t written, uint64_t piece_consumed) override {
    if (trailer_.encrypted && trailer_.cipher == static_cast<uint8_t>(CipherKind::kBlowfish)) {
      ui_.Sleep(kBlowfishPauseMs);
    }
    progress_ = trailer_.compressed ? progress_ + block.stored_n : written;
    ShowPercent();
    if (block.piece != piece_) {
      piece_ = block.piece;
      pause_mark_ = kPauseEvery;
    }
    if (piece_consumed > pause_mark_) {
      pause_mark_ += kPauseEvery;
      ui_.Sleep(kPauseMs);
    }
  }
  bool StopAsked() override { return false; }  // Escape ends the program itself
  bool stops_within_pieces() const override { return false; }
  unsigned threads() const override { return DefaultThreads(); }

 private:
  void Error(const char* format, const std::string& name) {
    ui_.ShowMessage(WithPaths(format, name), jt::kCaptionError, MessageIcon::kError);
  }
  void ShowPercent() {
    if (trailer_.silent_flag || job_.input_total == 0) return;
    char text[64];
    std::snprintf(text, sizeof text, jt::kPercent,
                  static_cast<int>(100.0L * static_cast<long double>(progress_) /
                                   static_cast<long double>(job_.input_total)));
    ui_.SetProgressText(text);
  }

  const SelfJoinJob& job_;
  const PieceTrailer& trailer_;
  SelfJoinUi& ui_;
  uint64_t progress_ = 0;
  int piece_ = 0;
  uint64_t pause_mark_ = kPauseEvery;
};

// The overwrite rule, and never the executable or a piece of the set: the
// output replacing one of them would destroy what it is rebuilt from.
bool SelfJoin::OutputAllowed() {
  const std::string& output = trailer_.output_file_name;
  if (trailer_.overwrite) {
    const SetNames names = SelfJoinNames(trailer_, job_.own_path);
    bool set_file = platform::SameFile(output, names.first_piece());
    for (int i = 1; !set_file && i < PiecesToLookAt(trailer_); ++i) {
      set_file = platform::SameFile(output, names.Piece(i));
    }
    if (set_file) {
      Error(jt::kOutputIsSetFile, output);
      return false;
    }
    replace_ = true;  // at the end, and only after a good join
  } else if (platform::FileSize(output) > 0) {
    if (!trailer_.silent_flag) Error(jt::kOutputExists, output);
    return false;
  } else {
    replace_ = true;  // nothing there, or an empty file
  }
  return true;
}

// The executable's own data: from the recorded offset up to its trailer.
bool SelfJoin::OpenFirstPiece(uint64_t* limit) {
  uint64_t size = platform::FileSize(job_.own_path);
  uint64_t end = trailer_.data_offset + trailer_.Length();
  if (end > size || !piece_.Open(job_.own_path, platform::File::Mode::kRead) ||
      !piece_.Seek(trailer_.data_offset)) {
    Error(jt::kPieceNotOpened, job_.own_path);
    return false;
  }
  *limit = size - end;
  return true;
}

JoinEnd SelfJoin::Transfer() {
  SelfJoinPolicy policy(job_, ui_);
  SetJoinResult result = JoinSet(trailer_, layout_, *reader_, piece_, &output_.file(),
                                 trailer_.output_file_name, policy);
  crc_ = result.crc;
  written_ = result.written;
  switch (result.end) {
    case SetJoinEnd::kJoined:
      return JoinEnd::kJoined;
    case SetJoinEnd::kDamaged:
      return JoinEnd::kDamagedRecord;
    case SetJoinEnd::kNoMemory:
      ui_.ShowMessage(jt::kOutOfMemory, jt::kCaptionError, MessageIcon::kError);
      return JoinEnd::kAbandoned;
    default:
      return JoinEnd::kAbandoned;
  }
}

JoinEnd SelfJoin::Run(SelfJoinCheck* check) {
  *check = SelfJoinCheck::kNone;
  if (!OutputAllowed()) return JoinEnd::kAbandoned;
  // The password was asked for before the join (the program joins nothing
  // without one).
  // The executable's own data first: a sealed set's header stands there,
  // and the password is checked against it before any output.
  if (!OpenFirstPiece(&layout_.first_limit)) return JoinEnd::kAbandoned;
  // Further pieces: the trailer's base name, beside the executable.
  layout_.names = SelfJoinNames(trailer_, job_.own_path);
  switch (StartReading(trailer_, piece_, layout_, [this] { return job_.password; }, kBlockSize,
                       &reader_)) {
    case ReadingEnd::kReading:
      break;
    case ReadingEnd::kNoMemory:
      ui_.ShowMessage(jt::kOutOfMemory, jt::kCaptionError, MessageIcon::kError);
      return JoinEnd::kAbandoned;
    case ReadingEnd::kCancelled:
      return JoinEnd::kAbandoned;
    case ReadingEnd::kWrongPassword:
      ui_.ShowMessage(jt::kIncorrectPassword, jt::kCaptionError, MessageIcon::kError);
      return JoinEnd::kAbandoned;
    case ReadingEnd::kSealNewer:
      ui_.ShowMessage(jt::kBadExecutable, jt::kCaptionError, MessageIcon::kError);
      return JoinEnd::kAbandoned;
    case ReadingEnd::kSealDamaged:
      ui_.ShowMessage(jt::kJoinFailed, jt::kCaptionFailure, MessageIcon::kError);
      return JoinEnd::kAbandoned;
    case ReadingEnd::kUnreadable:
      Error(jt::kPieceReadFailed, job_.own_path);
      return JoinEnd::kAbandoned;
  }
  // Written beside the output and put in its place only after a good join.
  uint32_t error = 0;
  if (!output_.Create(trailer_.output_file_name, &error)) {
    Error(jt::kOutputNotCreated, trailer_.output_file_name);
    return JoinEnd::kAbandoned;
  }
  JoinEnd end = Transfer();
  piece_.Close();
  reader_.reset();
  if (end == JoinEnd::kAbandoned) {
    output_.Abandon(written_ > 0);
    return end;
  }
  ui_.SetProgressText(jt::kVerifying);
  // The checksum was taken as the bytes were written.
  if (end == JoinEnd::kDamagedRecord) {
    *check = SelfJoinCheck::kDifferent;
  } else if (trailer_.checksum) {
    *check = crc_ == trailer_.crc32 ? SelfJoinCheck::kEqual : SelfJoinCheck::kDifferent;
  }
  if (*check == SelfJoinCheck::kDifferent) {
    // Kept under its incomplete name; a join that stopped at its first
    // block (a sealed set's first chunk that does not open) wrote nothing
    // worth keeping, as in the tool's join.
    output_.Abandon(written_ > 0);
    return end;
  }
  if (!output_.Commit(replace_, false, &error)) {
    ui_.ShowMessage(WithPaths(jt::kOutputReplaceFailed, trailer_.output_file_name, output_.path()),
                    jt::kCaptionError, MessageIcon::kError);
    output_.Abandon(true);
    return JoinEnd::kAbandoned;
  }
  for (const std::string& path : output_.RemoveLeftovers()) {
    if (!trailer_.silent_flag) {
      ui_.ShowMessage(WithPaths(jt::kLeftoverRemoved, path), jt::kCaptionSuccess,
                      MessageIcon::kInformation);
    }
  }
  return end;
}

bool HasFolderPart(const std::string& name) {
  return FileNamePart(name, '\\') != name || FileNamePart(name, '/') != name ||
         name.find(':') != std::string::npos;
}

}  // namespace

SetNames SelfJoinNames(const PieceTrailer& trailer, const std::string& own_path) {
  return SetNames::SelfJoining(own_path, ContainedOutputName(trailer.base_file_name));
}

uint64_t InputTotal(const PieceTrailer& trailer, const std::string& own_path) {
  uint64_t size = platform::FileSize(own_path);
  uint64_t total = size > trailer.data_offset ? size - trailer.data_offset : 0;
  const SetNames names = SelfJoinNames(trailer, own_path);
  for (int i = 1; i < PiecesToLookAt(trailer); ++i) {
    total += platform::FileSize(names.Piece(i));
  }
  return total;
}

bool AwaitPiece(const std::string& name, SelfJoinUi& ui) {
  while (platform::FileSize(name) == 0) {
    // The prompt names the piece; its folder is the executable's.
    if (!ui.AskForPiece(WithPaths(jt::kMissingPiece, FileNamePart(name)), jt::kCaptionError)) {
      return false;
    }
  }
  return true;
}

JoinEnd RunSelfJoin(const SelfJoinJob& job, SelfJoinUi& ui, SelfJoinCheck* check) {
  SelfJoin join(job, ui);
  return join.Run(check);
}

bool CheckMessage(const PieceTrailer& trailer, SelfJoinCheck check, std::string* text,
                  std::string* caption, MessageIcon* icon) {
  if (trailer.silent_flag || check == SelfJoinCheck::kNone) return false;
  if (check == SelfJoinCheck::kEqual) {
    *text = jt::kJoined;
    *caption = jt::kCaptionSuccess;
    *icon = MessageIcon::kInformation;
  } else {
    // A sealed set's password was proven before the join: only damage is
    // left to tell, as for a seal header that does not open.
    *text = trailer.encrypted && !IsSealed(trailer) ? jt::kJoinFailedEncrypted : jt::kJoinFailed;
    *caption = jt::kCaptionFailure;
    *icon = MessageIcon::kError;
  }
  return true;
}

bool AutorunCommand(const std::string& command, const std::string& output_name,
                    const std::string& own_path, std::string* result, char separator) {
  if (command.size() >= kCommandLimit) return false;
  std::string path = output_name;
  if (!HasFolderPart(output_name)) {
    path = ParentFolder(own_path, separator) + separator + output_name;
  }
  std::string out = command;
  size_t at = 0;
  while ((at = out.find("%1", at)) != std::string::npos) {
    if (out.size() - 2 + path.size() > kCommandLimit - 1) break;
    out.replace(at, 2, path);
    at += path.size();
  }
  *result = out;
  return true;
}

void SplitCommand(const std::string& command, std::string* file, std::string* parameters) {
  size_t blank = std::string::npos;
  if (!command.empty() && command[0] == '"') {
    size_t quote = command.find('"', 1);
    if (quote != std::string::npos) blank = command.find(' ', quote + 1);
  } else {
    blank = command.find(' ');
  }
  if (blank == std::string::npos) {
    *file = command;
    parameters->clear();
  } else {
    *file = command.substr(0, blank);
    *parameters = command.substr(blank + 1);
  }
}

}  // namespace kelvaros
