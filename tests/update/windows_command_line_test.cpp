#include "windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace orlix {
namespace {

struct Case {
  std::vector<std::string> argv;
  std::string line;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {{"C:\\Program Files\\a.exe"}, R"("C:\Program Files\a.exe")"},
      {{"a.exe", "/S", "/UPDATE", "/R"}, R"("a.exe" /S /UPDATE /R)"},
      {{"a.exe", ""}, R"("a.exe" "")"},
      {{"a.exe", "two words", "tab\there"}, "\"a.exe\" \"two words\" \"tab\there\""},
      // Backslashes are literal unless a quote follows them.
      {{"a.exe", "C:\\dir\\", "C:\\dir\\ x"}, R"("a.exe" C:\dir\ "C:\dir\ x")"},
      {{"a.exe", "say \"hi\""}, R"("a.exe" "say \"hi\"")"},
      {{"a.exe", "\\\"", "x\\\\\"y"}, R"("a.exe" "\\\"" "x\\\\\"y")"},
      {{"msiexec", "/i", "C:\\Users\\Zoë\\Temp\\orlix-update\\Orlix Setup.msi"},
       R"("msiexec" /i "C:\Users\Zoë\Temp\orlix-update\Orlix Setup.msi")"},
  };
  return table;
}

TEST(WindowsCommandLine, QuotesByTheRulesThatTheSystemReadsBack) {
  for (const auto& c : cases()) {
    std::string line;
    ASSERT_TRUE(windows_command_line(c.argv, line)) << c.line;
    EXPECT_EQ(line, c.line);
#ifdef _WIN32
    // What the started program's parser makes of it.
    const int size = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide.data(), size);
    int argc = 0;
    wchar_t** parsed = CommandLineToArgvW(wide.c_str(), &argc);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(argc), c.argv.size()) << c.line;
    for (int i = 0; i < argc; ++i) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, parsed[i], -1, nullptr, 0, nullptr, nullptr);
      std::string back(static_cast<std::size_t>(n), '\0');
      WideCharToMultiByte(CP_UTF8, 0, parsed[i], -1, back.data(), n, nullptr, nullptr);
      back.pop_back();  // the terminator
      EXPECT_EQ(back, c.argv[static_cast<std::size_t>(i)]) << c.line;
    }
    LocalFree(parsed);
#endif
  }
}

TEST(WindowsCommandLine, RefusesAProgramNameWithAQuoteAndAnEmptyList) {
  std::string line = "left over";
  EXPECT_FALSE(windows_command_line({"a\"b.exe"}, line));
  EXPECT_FALSE(windows_command_line({}, line));
  EXPECT_TRUE(line.empty());
}

}  // namespace
}  // namespace orlix
