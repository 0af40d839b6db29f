// Test doubles for the engines: a RunUi that records what was shown and
// answers prompts from a script, a joiner program stand-in, and a scratch
// folder with file helpers.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/run/run_ui.h"
#include "selfjoin/sfx_options.h"
#include "platform/platform.h"
#include "transforms/bytes.h"
#include "tests/unit/random_bytes.h"

namespace kelvaros::test {

struct Shown {
  std::string text;
  std::string caption;
  MessageIcon icon;
  MessageButtons buttons;
};

class FakeUi : public RunUi {
 public:
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override {
    shown.push_back({text, caption, icon, buttons});
    if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
    if (on_prompt) on_prompt(shown.size());
    if (answers.empty()) return MessageAnswer::kNo;
    MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string AskPassword() override {
    ++password_asked;
    return password;
  }
  void SetStatus(const std::string& text) override { status.push_back(text); }
  void SetProgressRange(uint32_t upper) override { range = upper; }
  void SetProgressPosition(uint32_t position) override { positions.push_back(position); }

  // Texts of the boxes with an OK button only (prompts excluded).
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const Shown& s : shown) {
      if (s.buttons == MessageButtons::kOk) out.push_back(s.text);
    }
    return out;
  }
  std::string Last() const { return shown.empty() ? std::string() : shown.back().text; }

  std::deque<MessageAnswer> answers;
  std::function<void(size_t)> on_prompt;
  std::string password;
  int password_asked = 0;
  std::vector<Shown> shown;
  std::vector<std::string> status;
  uint32_t range = 0;
  std::vector<uint32_t> positions;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("kelvaros-core-" + std::to_string(rd()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }
  // A path inside the folder, with the platform's separator.
  std::string operator/(const std::string& name) const {
    return str() + platform::kPathSeparator + name;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that compress well (repeating text) or not at all (random).
inline std::string Compressible(size_t n) {
  std::string s;
  s.reserve(n);
  const char* words = "piece set trailer join split ";
  for (size_t i = 0; s.size() < n; ++i)
    s.push_back(words[i % 29] + static_cast<char>((i / 4096) % 3));
  return s;
}

inline std::string Random(size_t n, uint32_t seed = 7) {
  return kelvaros::test_data::RandomBytes(n, seed);
}

// A joiner program stand-in: the bytes a self-joining executable starts with.
class FakeJoinerProgramWriter : public JoinerProgramWriter {
 public:
  uint64_t JoinerSize() const override { return bytes.size(); }
  void WriteJoinerProgram(const std::string& exe, bool icon,
                          const std::string& icon_path) override {
    WriteAll(exe, bytes);
    icon_asked = icon;
    asked_icon_path = icon_path;
  }
  std::string bytes = "MZ-joiner-program-stand-in";
  bool icon_asked = false;
  std::string asked_icon_path;
};

}  // namespace kelvaros::test
