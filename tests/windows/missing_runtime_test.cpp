/*
 * Passes handles of several kinds to the check for a lost standard error, and error texts to the
 * function that words the missing-runtime message, looking only at what they return.
 */
#include "missing_runtime.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace orlix {
namespace {

TEST(MissingRuntime, StandardErrorGoesNowhereOnlyWithoutAHandle) {
  // GetStdHandle gives null when a process has no such handle and INVALID_HANDLE_VALUE when it
  // fails, so both count as nowhere.
  EXPECT_TRUE(standard_error_goes_nowhere(nullptr));
  EXPECT_TRUE(standard_error_goes_nowhere(INVALID_HANDLE_VALUE));

  // What a starter may have chosen: a pipe, a file, the NUL device.
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  EXPECT_FALSE(standard_error_goes_nowhere(write_end));
  CloseHandle(read_end);
  CloseHandle(write_end);
  const struct {
    const wchar_t* name;
    DWORD flags;
  } files[] = {{L"NUL", 0}, {L"missing_runtime_test.log", FILE_FLAG_DELETE_ON_CLOSE}};
  for (const auto& [name, flags] : files) {
    // OPEN_ALWAYS makes the log file if it is absent, and its delete-on-close flag lets
    // CloseHandle below remove it.
    const HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, flags, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(standard_error_goes_nowhere(file));
    CloseHandle(file);
  }
}

TEST(MissingRuntime, TheBoxSaysWhatIsMissingAndWhereToGetIt) {
  const std::wstring runtime =
      missing_runtime_text("the WebView2 runtime is not installed: File not found. (0x80070002)");
  EXPECT_NE(runtime.find(L"WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(runtime.find(L"https://go.microsoft.com/fwlink/p/?LinkId=2124703"), std::wstring::npos);
  EXPECT_NE(runtime.find(L"(0x80070002)"), std::wstring::npos);

  // A missing loader means a damaged installation, so this text must advise reinstalling and carry
  // no download link.
  const std::wstring loader =
      missing_runtime_text("WebView2Loader.dll is missing beside the program: x (os error 126)");
  EXPECT_NE(loader.find(L"Install Orlix-writing again"), std::wstring::npos);
  EXPECT_EQ(loader.find(L"https://"), std::wstring::npos);
}

}  // namespace
}  // namespace orlix
