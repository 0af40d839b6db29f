// The short summary of what a piece set holds, read from its first piece.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/set/trailer.h"

namespace kelvaros {

// The four summary lines (UTF-8; the names are converted from the system
// code page).
std::string BuildSetSummary(const PieceTrailer& trailer);

// The four summary lines from names already in UTF-8, with the size in MB
// as an unsigned 64-bit number, so that any total shows as it is.
std::string BuildSetSummary(const std::string& base_name, const std::string& output_name,
                            uint64_t total_size, bool encrypted, bool compressed);

// Recovery files found beside a set.
struct RecoveryFiles {
  std::vector<std::string> names;  // file names, system code page
  uint64_t blocks = 0;             // recovery blocks they hold together
};

// What a set's first piece records, and what was found beside it.
struct SetDescription {
  PieceTrailer trailer;
  bool self_joining = false;  // the trailer was found at the end of an executable
  std::optional<RecoveryFiles> recovery;  // empty: none found
};

enum class SummaryResult {
  kShown,      // *summary holds the text
  kNotFound,   // "没有找到来源文件！放弃：（"
  kNoTrailer,  // the information box reads "无法检索文件信息！"
  kUnchanged,  // valid, but the path names no first piece: the view keeps
               // what it showed (*summary is filled all the same)
};

// Reads the trailer of the set whose first piece (or self-joining
// executable) is at path; *description is filled for kShown and kUnchanged.
SummaryResult ReadSetDescription(const std::string& path, SetDescription* description);

SummaryResult ReadSetSummary(const std::string& path, std::string* summary);

}  // namespace kelvaros
