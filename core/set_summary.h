// The short summary of what a piece set holds, read from its first piece.
#pragma once

#include <string>

#include "core/trailer.h"

namespace kelvaros {

// The four summary lines (UTF-8; the names are converted from the system
// code page).
std::string BuildSetSummary(const PieceTrailer& trailer);

enum class SummaryResult {
  kShown,      // *summary holds the text
  kNotFound,   // "没有找到来源文件！放弃：（"
  kNoTrailer,  // the information box reads "无法检索文件信息！"
  kUnchanged,  // valid, but the path names no first piece: the view keeps
               // what it showed (*summary is filled all the same)
};

SummaryResult ReadSetSummary(const std::string& path, std::string* summary);

}  // namespace kelvaros
