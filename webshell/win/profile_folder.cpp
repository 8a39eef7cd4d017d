#include "webshell/win/profile_folder.h"

// clang-format off
#include <windows.h>  // first: the others build on its types
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <cstdio>

namespace webshell::win {
namespace {

bool usable_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string hex_text(unsigned long value) {
  char text[17];
  std::snprintf(text, sizeof text, "%08lX", value);
  return text;
}

}  // namespace

std::expected<std::filesystem::path, std::string> profile_folder(std::string_view identifier) {
  if (!usable_folder_name(identifier))
    return std::unexpected("the identifier \"" + std::string(identifier) +
                           "\" cannot name a folder");
  PWSTR local = nullptr;
  // KF_FLAG_DONT_VERIFY: the folder is not checked or created, only named.
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &local);
  if (FAILED(result)) {
    CoTaskMemFree(local);
    return std::unexpected("the local application data folder is unknown (HRESULT 0x" +
                           hex_text(static_cast<unsigned long>(result)) + ")");
  }
  std::filesystem::path folder(local);
  CoTaskMemFree(local);
  folder /= std::filesystem::path(std::string(identifier));  // ASCII: the same in every code page
  return folder;
}

}  // namespace webshell::win
