// The installer hand-off's Windows forms: the private download folder and its refusals, the
// binary writes, and the start of the downloaded installer through CreateProcessW.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "update_fixture.h"

namespace orlix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using UpdateWriter = UpdateTest;

// A directory made with the access list that `sddl` describes.
bool make_directory(const fs::path& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  bool made = CreateDirectoryW(path.c_str(), &attributes);
  // Set once more on the made folder: wine applies the umask to what it creates.
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (made && GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present)
    made = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return made;
}

// The SIDs that the directory's access list lets in, as text.
std::vector<std::wstring> allowed_sids(const fs::path& path) {
  std::vector<std::wstring> sids;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return sids;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry) ||
        static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &text)) {
      sids.emplace_back(text);
      LocalFree(text);
    }
  }
  LocalFree(descriptor);
  return sids;
}

// Whether the folder's access list lets the account `sid` write, to the folder itself or
// (inherit-only entries) to the files made in it; also true without any access list.
bool lets_write(const fs::path& path, const wchar_t* sid) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool found = dacl == nullptr;
  for (DWORD i = 0; dacl && i < dacl->AceCount && !found; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry) ||
        static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &text)) {
      found = std::wstring(text) == sid && (allowed->Mask & (FILE_WRITE_DATA | FILE_ADD_FILE));
      LocalFree(text);
    }
  }
  LocalFree(descriptor);
  return found;
}

// A symbolic link `link` to `target` (a folder when `folder`), made as an unprivileged user
// may where the system allows it. wine 8 answers success and makes nothing: false then too.
bool make_link(const fs::path& link, const fs::path& target, bool folder) {
  const DWORD flags =
      (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::wstring user_sid_text() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
  std::wstring sid = text ? text : L"";
  LocalFree(text);
  return sid;
}

TEST_F(UpdateWriter, BeginMakesAFolderForTheUserAloneUnderTheTemporaryFolder) {
  auto begun = orlix_update_begin(slot_, "../../Windows/setup.EXE", 10);
  ASSERT_TRUE(begun.has_value()) << begun.error();
  EXPECT_EQ(fs::path(string_of(*begun)), download_dir() / "setup.EXE");
  EXPECT_EQ(fs::file_size(download_dir() / "setup.EXE"), 0u);
  // The user alone; wine, which keeps access lists as mode bits, adds SYSTEM.
  auto sids = allowed_sids(download_dir());
  std::erase(sids, L"S-1-5-18");
  EXPECT_EQ(sids, std::vector<std::wstring>{user_sid_text()});
}

TEST_F(UpdateWriter, WritesTheBytesAsTheyAre) {
  // Line ends and the byte that ends a file in text mode stay untouched.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\r\r\n\n", 13);
  download("setup.exe", bytes, bytes.size());
  download("setup.exe", bytes, 0);  // begin again empties the file
  EXPECT_EQ(orlix_update_chunk(app_, slot_, to_base64(bytes)).value(), 2 * bytes.size());
  EXPECT_EQ(read_file(download_dir() / "setup.exe"), bytes + bytes);
}

TEST_F(UpdateWriter, RefusesAFolderThatOthersCouldControl) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  struct Setup {
    const char* what;
    bool (*make)(const fs::path& dir, const fs::path& elsewhere);
    const wchar_t* other = nullptr;  // the account let in, for an access list
    bool link = false;               // a link, which not every system makes
  };
  const std::vector<Setup> setups = {
      {"writable by everyone",
       [](const fs::path& d, const fs::path&) {
         return make_directory(d, L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;WD)");
       },
       L"S-1-1-0"},
      {"files inside writable by the users group",
       [](const fs::path& d, const fs::path&) {
         return make_directory(d, L"D:P(A;OICI;FA;;;OW)(A;OIIO;FW;;;BU)");
       },
       L"S-1-5-32-545"},
      {"no access list at all",
       [](const fs::path& d, const fs::path&) { return make_directory(d, L"D:NO_ACCESS_CONTROL"); },
       L"S-1-1-0"},
      {"plain file",
       [](const fs::path& d, const fs::path&) {
         std::ofstream(d).put('x');
         return true;
       }},
      {"link to a folder",
       [](const fs::path& d, const fs::path& e) { return make_link(d, e, true); }, nullptr, true},
  };
  for (const auto& setup : setups) {
    fs::remove_all(download_dir());
    const bool made = setup.make(download_dir(), elsewhere);
    if (!made && setup.link) {
      std::cout << "not checked here, the system made no link: " << setup.what << "\n";
      continue;
    }
    if (!made) {
      ADD_FAILURE() << "could not make: " << setup.what;
      continue;
    }
    // wine keeps an access list as the Unix mode bits: one those cannot hold is not made.
    if (setup.other && !lets_write(download_dir(), setup.other)) {
      std::cout << "not checked here, the system did not keep the access list: " << setup.what
                << "\n";
      continue;
    }
    auto begun = orlix_update_begin(slot_, "setup.exe", 0);
    ASSERT_FALSE(begun.has_value()) << setup.what;
    EXPECT_EQ(begun.error(), "unsafe download directory") << setup.what;
    EXPECT_FALSE(fs::exists(elsewhere / "setup.exe")) << setup.what;
  }
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").error(), "no download in progress");
}

TEST_F(UpdateWriter, AcceptsItsOwnFolderThatOthersMayOnlyRead) {
  ASSERT_TRUE(make_directory(download_dir(), L"D:P(A;OICI;FA;;;OW)(A;OICI;FR;;;WD)"));
  EXPECT_TRUE(orlix_update_begin(slot_, "setup.exe", 0).has_value());
}

TEST_F(UpdateWriter, FileDeletedBetweenChunksIsNotMadeAgain) {
  download("setup.exe", "ABC", 0);
  fs::remove(download_dir() / "setup.exe");
  EXPECT_FALSE(orlix_update_chunk(app_, slot_, "QUJD").has_value());
  EXPECT_FALSE(fs::exists(download_dir() / "setup.exe"));
}

TEST_F(UpdateWriter, RefusesALinkPlantedUnderTheDownloadName) {
  ASSERT_TRUE(orlix_update_begin(slot_, "first.exe", 0).has_value());  // the folder, made right
  std::ofstream(root_ / "victim") << "keep";
  if (!make_link(download_dir() / "setup.exe", root_ / "victim", false))
    GTEST_SKIP() << "the system made no link (RefusesLinksThatTheSystemFollowsUnseen stands in)";
  EXPECT_FALSE(orlix_update_begin(slot_, "setup.exe", 0).has_value());
  EXPECT_EQ(read_file(root_ / "victim"), "keep");
}

// Links planted from the Unix side (make_unix_links.sh), which wine shows as the entries they
// point to: caught by where the opened folder or file really is.
fs::path unix_links(const char* part) {
  std::string path = std::string("Z:") + ORLIX_UNIX_LINKS + "/" + part;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

TEST_F(UpdateWriter, RefusesLinksThatTheSystemFollowsUnseen) {
  ::setenv(kTempVariable, unix_links("folder-link/tmp").string().c_str(), 1);
  auto begun = orlix_update_begin(slot_, "setup.exe", 0);
  ASSERT_FALSE(begun.has_value());
  EXPECT_EQ(begun.error(), "unsafe download directory");
  EXPECT_FALSE(fs::exists(unix_links("folder-link/elsewhere/setup.exe")));

  ::setenv(kTempVariable, unix_links("file-link/tmp").string().c_str(), 1);
  EXPECT_FALSE(orlix_update_begin(slot_, "setup.exe", 0).has_value());
  EXPECT_EQ(read_file(unix_links("file-link/victim")), "keep");
}

TEST_F(UpdateWriter, StartsTheDownloadedProgramWithItsSwitchesAndLeavesSoonAfter) {
  const std::string program = read_file(ORLIX_RECORDER);
  const std::string path = download("Orlix-Setup.EXE", program, program.size());
  auto installed = orlix_update_install(app_, slot_);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(string_of(*installed), path);
  const auto starts = wait_for_runs(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["prog"], "Orlix-Setup.EXE");
  EXPECT_EQ(starts[0]["argv"], nlohmann::json({"/S", "/UPDATE", "/R"}));
  const auto deadline = Clock::now() + 5s;
  while (backend_->exits().empty() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(backend_->exits().size(), 1u);
  EXPECT_EQ(backend_->exits()[0].first, 0);
}

TEST_F(UpdateWriter, AFileThatIsNoProgramFailsToStartAndTheShellStays) {
  download("setup.exe", "not a program", 13);
  auto installed = orlix_update_install(app_, slot_);
  ASSERT_FALSE(installed.has_value());
  EXPECT_NE(installed.error().find("(os error "), std::string::npos) << installed.error();
  std::this_thread::sleep_for(1300ms);
  EXPECT_TRUE(backend_->exits().empty());
}

}  // namespace
}  // namespace orlix::test
