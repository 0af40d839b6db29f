// The self-joining options dialog and its pages.
#include "sfx/options_dialog.h"

#include "sfx/sfx_resource.h"
#include "sfx/sfx_texts.h"
#include "winui/shell.h"
#include "winui/text.h"

namespace kelvaros::sfx {
namespace {

// The icon page's file-open dialog: icon files first, then all files.
std::wstring IconFilter() {
  // The filter is a run of name and pattern pairs, each string closed by a null. The nulls go in
  // by push_back because appending the literal L"\0" would add nothing. The string's own
  // terminator follows the last one, giving the double null that ends such a list.
  std::wstring filter = winui::Widen(sfx_texts::kIconFiles);
  filter.push_back(L'\0');
  filter += L"*.ico";
  filter.push_back(L'\0');
  filter += winui::Widen(sfx_texts::kAllFiles);
  filter.push_back(L'\0');
  filter += L"*.*";
  filter.push_back(L'\0');
  return filter;
}

// A check box and its texts: the texts hold what the edits show while the
// box is ticked, and are empty while it is clear.
void ReadFlagged(const winui::Window& page, uint32_t* flag, std::string* first,
                 std::string* second) {
  if (page.IsChecked(IDC_SFX_CHECK)) {
    *flag = 1;
    *first = page.ItemTextAnsi(IDC_SFX_EDIT1);
    *second = page.ItemTextAnsi(IDC_SFX_EDIT2);
  } else {
    *flag = 0;
    // A clear box drops both texts, so what was typed before unticking is not kept after OK.
    first->clear();
    second->clear();
  }
}

void ShowFlagged(const winui::Window& page, uint32_t flag, const std::string& first,
                 const std::string& second) {
  // Only the value 1 ticks the box; another nonzero flag shows as clear, and Store then writes it
  // back as 0.
  page.SetChecked(IDC_SFX_CHECK, flag == 1);
  page.SetItemTextAnsi(IDC_SFX_EDIT1, first);
  page.SetItemTextAnsi(IDC_SFX_EDIT2, second);
}

}  // namespace

// Walks from the start, since a byte taken alone may be a lead byte or the second half of a
// character. With limit 4 and a text of one single-byte and two double-byte characters (5 bytes),
// end goes 0, 1, 3; the next step would reach 5, so 3 bytes are kept. As end never passes limit,
// which is below the size here, a stray lead byte at the end cannot carry it out of range.
std::string CutAnsi(const std::string& ansi, size_t limit) {
  if (ansi.size() <= limit) return ansi;
  size_t end = 0;
  while (end < ansi.size()) {
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(ansi[end])) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return ansi.substr(0, end);
}

void SfxPage::ForwardToDialog(int id) {
  HWND dialog = GetAncestor(hwnd(), GA_ROOT);
  // A page that is its own root would get its own click back, so nothing is sent then.
  if (dialog != nullptr && dialog != hwnd()) winui::Window(dialog).SendClick(id);
}

CSFXGeneralOpt::CSFXGeneralOpt() : SfxPage(IDD_SFX_GENERAL) {}
CSFXLicenseOpt::CSFXLicenseOpt() : SfxPage(IDD_SFX_LICENSE) {}
CSFXCommentOpt::CSFXCommentOpt() : SfxPage(IDD_SFX_COMMENT) {}

CSFXIconOpt::CSFXIconOpt() : SfxPage(IDD_SFX_ICON) {
  OnCommand(IDC_SFX_BROWSE, [this] { Browse(); });
}

void CSFXIconOpt::Browse() {
  winui::OpenFileOptions options;
  options.filter = IconFilter();
  options.file_must_exist = true;
  std::string path;
  // A cancelled choice leaves the path field as it was. Choosing a file does not tick the box,
  // which alone sets icon_flag.
  if (winui::ChooseFileToOpen(hwnd(), options, &path)) SetItemTextAnsi(IDC_SFX_EDIT1, path);
}

// Keeps the caller's pointer, so *options must outlive the dialog.
CSFXOptions::CSFXOptions(SfxOptions* options) : Dialog(IDD_SFX_OPTIONS), options_(options) {}

bool CSFXOptions::OnInitDialog() {
  // Tab order: 常规, 许可, 备注, 图标; 常规 is in front when the dialog opens.
  sheet_.AddPage(&general_);
  sheet_.AddPage(&license_);
  sheet_.AddPage(&comment_);
  sheet_.AddPage(&icon_);
  if (!sheet_.Create(hwnd())) return true;
  SetWindowPos(sheet_.hwnd(), nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  // Every page's window exists from the start, so that OK reads the pages
  // the user never opened.
  for (int index : {3, 2, 1, 0}) {
    // Indexes follow the AddPage order; ending at 0 leaves the general page in front.
    if (!sheet_.SetActive(index)) return true;
  }
  // Comes after the loop because the values go into controls, which exist only once the page
  // windows do.
  Fill();
  return true;
}

void CSFXOptions::Fill() {
  ShowFlagged(license_, options_->agreement_flag, options_->agreement_title,
              options_->agreement_text);
  ShowFlagged(comment_, options_->comment_flag, options_->comment_title, options_->comment_text);

  general_.SetChecked(IDC_SFX_CHECK, options_->silent_flag == 1);
  general_.SetChecked(IDC_SFX_OVERWRITE, options_->overwrite_flag == 1);
  general_.SetChecked(IDC_SFX_AUTORUN, options_->autorun_flag == 1);
  general_.SetItemTextAnsi(IDC_SFX_EDIT1, options_->extraction_path);
  general_.SetItemTextAnsi(IDC_SFX_EDIT2, options_->autorun_command);

  icon_.SetChecked(IDC_SFX_CHECK, options_->icon_flag == 1);
  icon_.SetItemTextAnsi(IDC_SFX_EDIT1, options_->icon_path);
}

void CSFXOptions::Store() {
  // A page whose window could not be made keeps its values.
  if (license_.hwnd() != nullptr) {
    ReadFlagged(license_, &options_->agreement_flag, &options_->agreement_title,
                &options_->agreement_text);
  }
  if (comment_.hwnd() != nullptr) {
    ReadFlagged(comment_, &options_->comment_flag, &options_->comment_title,
                &options_->comment_text);
  }
  if (general_.hwnd() != nullptr) {
    options_->silent_flag = general_.IsChecked(IDC_SFX_CHECK) ? 1 : 0;
    options_->overwrite_flag = general_.IsChecked(IDC_SFX_OVERWRITE) ? 1 : 0;
    // The path is stored whatever the boxes say, cut to the length that SfxOptions allows.
    options_->extraction_path = CutAnsi(general_.ItemTextAnsi(IDC_SFX_EDIT1), kMaxSfxPath);
    if (general_.IsChecked(IDC_SFX_AUTORUN)) {
      options_->autorun_flag = 1;
      options_->autorun_command = general_.ItemTextAnsi(IDC_SFX_EDIT2);
    } else {
      options_->autorun_flag = 0;
      options_->autorun_command.clear();
    }
  }
  if (icon_.hwnd() != nullptr) {
    options_->icon_flag = icon_.IsChecked(IDC_SFX_CHECK) ? 1 : 0;
    // Unlike the agreement and comment texts, the icon path survives a clear box; icon_flag tells
    // whether it is wanted.
    options_->icon_path = CutAnsi(icon_.ItemTextAnsi(IDC_SFX_EDIT1), kMaxSfxPath);
  }
}

void CSFXOptions::OnOk() {
  // The fields are read while the page windows still exist, hence before End.
  Store();
  End(IDOK);
}

void ShowSfxOptions(HWND owner, SfxOptions* options) {
  CSFXOptions dialog(options);
  // The result is not needed: OnOk has already written to *options, and closing in another way
  // skips Store.
  dialog.DoModal(owner);
}

}  // namespace kelvaros::sfx
