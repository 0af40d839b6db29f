// Explorer's context menu, only when asked for: the Options page's box
// writes the two verbs under HKEY_CURRENT_USER\Software\Classes, their
// commands start the program on the right page with the file quoted, and
// clearing the box leaves the user's registry as it was. A run with the
// box never ticked writes nothing there.
#include <algorithm>
#include <regex>

#include "tests/ui/ui_test.h"

namespace kelvaros::ui {
namespace {

constexpr char kVerbs[] = "Software\\Classes\\*\\shell";
const std::string kSplitVerb = std::string(kVerbs) + "\\Kelvaros.Split";
const std::string kJoinVerb = std::string(kVerbs) + "\\Kelvaros.Join";
const std::string kOtherVerb = std::string(kVerbs) + "\\Someone.Else";

bool KeyExists(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

// A string value (nullptr: the key's default), UTF-8; "(none)" when missing.
std::string ReadString(const std::string& key, const wchar_t* name) {
  wchar_t buffer[2048] = {};
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, Widen(key).c_str(), name, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return "(none)";
  }
  return Narrow(buffer);
}

void WriteString(const std::string& key, const std::string& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  std::wstring wide = Widen(value);
  RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

// Every key and value under HKEY_CURRENT_USER\key, a line each, leaving out
// the subkeys named in `skip` (the emulator's own settings).
void DumpKey(HKEY handle, const std::string& path, const std::vector<std::string>& skip,
             std::string* out) {
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD name_length = 16384;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(handle, i, name, &name_length, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::vector<BYTE> data(size + 2);
    name_length = 16384;
    RegEnumValueW(handle, i, name, &name_length, nullptr, &type, data.data(), &size);
    *out += path + " | " + Narrow(name) + " | " + std::to_string(type) + " | ";
    for (DWORD b = 0; b < size; ++b) *out += Hex(data[b]) + " ";
    *out += "\n";
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD name_length = 256;
    if (RegEnumKeyExW(handle, i, name, &name_length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    std::string child = path + "\\" + Narrow(name);
    if (std::find(skip.begin(), skip.end(), child) != skip.end()) continue;
    *out += child + "\n";
    HKEY sub = nullptr;
    if (RegOpenKeyExW(handle, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      DumpKey(sub, child, skip, out);
      RegCloseKey(sub);
    }
  }
}

std::string Dump(const std::string& key, const std::vector<std::string>& skip = {}) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return "(no key)";
  }
  std::string out;
  DumpKey(handle, key, skip, &out);
  RegCloseKey(handle);
  return out;
}

// Deletes the key when it holds neither keys nor values.
void DeleteIfEmpty(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return;
  }
  DWORD keys = 0;
  DWORD values = 0;
  LSTATUS read = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &keys, nullptr, nullptr,
                                  &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(handle);
  if (read == ERROR_SUCCESS && keys == 0 && values == 0)
    RegDeleteKeyW(HKEY_CURRENT_USER, Widen(key).c_str());
}

class ExplorerMenu : public UiTest {
 protected:
  void TearDown() override {
    // A failed test leaves no verbs behind for the next one.
    for (const std::string& key : {kSplitVerb, kJoinVerb, kOtherVerb})
      RegDeleteTreeW(HKEY_CURRENT_USER, Widen(key).c_str());
    for (const char* key : {kVerbs, "Software\\Classes\\*", "Software\\Classes"})
      DeleteIfEmpty(key);
    UiTest::TearDown();
  }
  // The verb's command with the file put where the shell puts it.
  static std::string CommandFor(const std::string& command, const std::string& file) {
    std::string line = command;
    size_t at = line.find("%1");
    if (at != std::string::npos) line.replace(at, 2, file);
    return line;
  }
};

TEST_F(ExplorerMenu, BoxWritesBothVerbsWhoseCommandsOpenTheRightPage) {
  ASSERT_FALSE(KeyExists(kSplitVerb));
  ASSERT_FALSE(KeyExists(kJoinVerb));
  const std::string before = Dump("Software\\Classes");
  app.Start();
  EXPECT_FALSE(app.Checked(app.options(), optionspage::kExplorerMenu));
  EXPECT_FALSE(KeyExists(kSplitVerb));
  app.Tick(app.options(), optionspage::kExplorerMenu, true);

  EXPECT_EQ(ReadString(kSplitVerb, nullptr), "用 Kelvaros 分割");
  EXPECT_EQ(ReadString(kJoinVerb, nullptr), "用 Kelvaros 合并");
  const std::string applies_to = ReadString(kJoinVerb, L"AppliesTo");
  EXPECT_NE(applies_to.find("\"*.000\""), std::string::npos) << applies_to;
  EXPECT_NE(applies_to.find("\"*-000.*\""), std::string::npos) << applies_to;
  const std::string split_command = ReadString(kSplitVerb + "\\command", nullptr);
  const std::string join_command = ReadString(kJoinVerb + "\\command", nullptr);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(split_command, parts, std::regex("\"([^\"]+)\" /s \"%1\"")))
      << split_command;
  const std::string program = parts[1];
  EXPECT_EQ(join_command, "\"" + program + "\" \"%1\"");
  // The program the commands start is this one.
  EXPECT_EQ(SizeOf(program), SizeOf(ProgramPath("KELVAROS_APP", "kelvaros.exe"))) << program;

  // Started again, the box shows what is there.
  app.Start();
  EXPECT_TRUE(app.Checked(app.options(), optionspage::kExplorerMenu));

  // The commands as the shell runs them, on a first piece in a folder whose
  // name holds a space and an ampersand: the split verb opens the Split
  // page (even on a first piece), the join verb the Join page.
  MakeFolder(Path("my set & more"));
  CliSplit({Source("data.bin", NoiseBytes(1200000, 12)), "-d", Path("my set & more"), "-s",
            "500K", "--buffer", "400"});
  const std::string first = Path("my set & more\\S_data.000");
  app.StartCommand(program, CommandFor(split_command, first));
  EXPECT_EQ(app.CurrentPage(), app.split());
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), first);
  EXPECT_EQ(app.Text(app.split(), splitpage::kFolder), Path("my set & more"));
  app.StartCommand(program, CommandFor(join_command, first));
  EXPECT_EQ(app.CurrentPage(), app.join());
  EXPECT_EQ(app.Text(app.join(), joinpage::kSource), first);
  EXPECT_EQ(app.Text(app.split(), splitpage::kSource), "");
  ExpectQuiet(300);

  // Cleared: the registry is as it was before the box was ticked.
  app.Tick(app.options(), optionspage::kExplorerMenu, false);
  EXPECT_FALSE(KeyExists(kSplitVerb));
  EXPECT_FALSE(KeyExists(kJoinVerb));
  EXPECT_EQ(Dump("Software\\Classes"), before);
  ExpectQuiet(300);
}

// On a system in another language the verbs speak English, and the box
// still takes back what it added (the English pass).
TEST_F(ExplorerMenu, VerbsAreEnglishOnAnEnglishSystem) {
  if (RunLanguage() != Language::kEnglish) GTEST_SKIP() << "English run only";
  app.Start();
  app.Tick(app.options(), optionspage::kExplorerMenu, true);
  EXPECT_EQ(ReadString(kSplitVerb, nullptr), "Split with Kelvaros");
  EXPECT_EQ(ReadString(kJoinVerb, nullptr), "Join with Kelvaros");
  app.Tick(app.options(), optionspage::kExplorerMenu, false);
  EXPECT_FALSE(KeyExists(kSplitVerb));
  EXPECT_FALSE(KeyExists(kJoinVerb));
}

TEST_F(ExplorerMenu, ClearingTheBoxLeavesOtherVerbsAlone) {
  WriteString(kOtherVerb + "\\command", "other.exe \"%1\"");
  const std::string before = Dump("Software\\Classes");
  app.Start();
  app.Tick(app.options(), optionspage::kExplorerMenu, true);
  EXPECT_TRUE(KeyExists(kSplitVerb + "\\command"));
  app.Tick(app.options(), optionspage::kExplorerMenu, false);
  EXPECT_EQ(Dump("Software\\Classes"), before);
  EXPECT_EQ(ReadString(kOtherVerb + "\\command", nullptr), "other.exe \"%1\"");
}

TEST_F(ExplorerMenu, RunWithTheBoxNeverTickedWritesNothingToTheUserRegistry) {
  // All of HKEY_CURRENT_USER, read live (the emulator writes its registry
  // files out only now and then), but for the emulator's own settings.
  const std::vector<std::string> skip = {"\\Software\\Wine"};
  const std::string before = Dump("", skip);
  MakeFolder(Path("out"));
  const std::string source = Source("data.bin", NoiseBytes(300000, 13));
  app.Start({source});
  app.ShowPage(2);
  app.ShowPage(0);
  SplitAndConfirm();
  app.ShowPage(1);
  FillJoin(Path("S_data.000"), Path("out"));
  JoinAndConfirm();
  EXPECT_EQ(ReadBytes(Path("out\\data.bin")), ReadBytes(source));
  app.PressNoSync(app.main(), mainwin::kExit);
  EXPECT_TRUE(app.WaitForExit());
  EXPECT_EQ(Dump("", skip), before);
}

}  // namespace
}  // namespace kelvaros::ui
