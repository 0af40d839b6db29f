// The split engine: one source file into a piece set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/run/run_ui.h"
#include "selfjoin/sfx_options.h"
#include "core/split/split_job.h"

namespace kelvaros {

enum class SplitOutcome { kCompleted, kStopped, kAbandoned, kFailed };

// Hears each piece's bytes as the split writes them, one call at a time in
// the order written (from the thread that writes at that moment), for work
// that goes along with the writing (recovery data). The bytes of
// the first piece are not all told: its trailer (at its start, or the
// executable's joiner program and trailer) is written apart and may be
// completed at the end; every later piece is told whole, in order.
class PieceWriteObserver {
 public:
  virtual ~PieceWriteObserver() = default;
  virtual void PieceOpened(int index, const std::string& path) = 0;
  virtual void PieceWritten(const uint8_t* data, size_t n) = 0;
  virtual void PieceClosed() = 0;
};

// Tells each of several observers what the split tells one, in the order
// they were given (recovery data and a checksum file's digests from the
// same writing).
class PieceWriteFanOut : public PieceWriteObserver {
 public:
  explicit PieceWriteFanOut(std::vector<PieceWriteObserver*> observers)
      : observers_(std::move(observers)) {}
  void PieceOpened(int index, const std::string& path) override {
    for (PieceWriteObserver* o : observers_) o->PieceOpened(index, path);
  }
  void PieceWritten(const uint8_t* data, size_t n) override {
    for (PieceWriteObserver* o : observers_) o->PieceWritten(data, n);
  }
  void PieceClosed() override {
    for (PieceWriteObserver* o : observers_) o->PieceClosed();
  }

 private:
  std::vector<PieceWriteObserver*> observers_;
};

// Hears the source's bytes as the split reads them, once each, in order,
// from the run's thread (before any cipher): a digest of the source taken
// from the same read.
class SourceReadObserver {
 public:
  virtual ~SourceReadObserver() = default;
  virtual void SourceRead(const uint8_t* data, size_t n) = 0;
};

// The largest piece (a self-joining executable included) the job can
// write, or a little more: what a recovery block size may be at most.
uint64_t LargestPieceBound(const SplitJob& job, uint64_t joiner_size);

// Runs a checked job on the calling (worker) thread. Every outcome has been
// told through ctx.ui when this returns. joiner is needed for self-joining
// jobs only. The source is deleted only after a completed run, and only when
// ctx.delete_when_done() says so at that moment.
// observer, when given, hears the pieces as they are written. pieces, when
// given, gets the number of pieces a completed run wrote (the executable
// counted as the first): a compressed set may have more or fewer than its
// trailer's piece count, which is planned before compression.
// source_observer, when given, hears the source as it is read.
SplitOutcome RunSplit(const SplitJob& job, const RunContext& ctx, JoinerProgramWriter* joiner = nullptr,
                      PieceWriteObserver* observer = nullptr, int* pieces = nullptr,
                      SourceReadObserver* source_observer = nullptr);

}  // namespace kelvaros
