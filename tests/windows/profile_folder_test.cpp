/*
 * Compares the folder computed from an application identifier with LOCALAPPDATA joined to it, then
 * tries identifiers that must give an error instead of a path.
 */
#include "webshell/win/profile_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace webshell::win {
namespace {

TEST(ProfileFolder, LiesInTheLocalApplicationDataFolderAndIsNotCreated) {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  auto folder = profile_folder("io.example.never-created");
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(*folder, std::filesystem::path(local) / L"io.example.never-created");
  // A folder of this name left there by anything else would fail this too.
  EXPECT_FALSE(std::filesystem::exists(*folder));
}

TEST(ProfileFolder, RefusesIdentifiersThatAreNoPlainFolderName) {
  for (const char* identifier : {"", ".", "..", "a/b", "a\\b", "c:", "a*b", "a?b", "a\"b", "a<b",
                                 "a>b", "a|b", "a\tb", "caf\xC3\xA9"}) {
    SCOPED_TRACE(identifier);
    auto folder = profile_folder(identifier);
    // folder->string() is evaluated only when the assertion fails, and then there is a value to
    // read.
    ASSERT_FALSE(folder.has_value()) << folder->string();
    EXPECT_NE(folder.error().find("cannot name a folder"), std::string::npos) << folder.error();
  }
}

}  // namespace
}  // namespace webshell::win
