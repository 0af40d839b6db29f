// Copies the self-joining options into a set's trailer.
#include "core/sfx_options.h"

namespace kelvaros {

void CopySfxOptions(const SfxOptions& options, PieceTrailer* trailer) {
  trailer->agreement_flag = options.agreement_flag;
  trailer->agreement_title = options.agreement_title;
  trailer->agreement_text = options.agreement_text;
  trailer->comment_flag = options.comment_flag;
  trailer->comment_title = options.comment_title;
  trailer->comment_text = options.comment_text;
  trailer->silent_flag = options.silent_flag;
  trailer->overwrite = options.overwrite_flag;
  trailer->autorun_flag = options.autorun_flag;
  trailer->autorun_command = options.autorun_command;
  // The output name field holds 260 bytes and a terminator.
  if (!options.extraction_path.empty()) {
    trailer->output_file_name = options.extraction_path.substr(0, kNameField - 1);
  }
}

}  // namespace kelvaros
