/*
 * Turns a file name, possibly with a path before it, into a plain name that ends in a known
 * installer type. clean_installer_name cuts the path, filters characters and strips dots, then
 * asks installer_kind about the result, so the ending is judged on the cleaned text.
 */
#include "installer_name.h"

#include <array>
#include <cstddef>
#include <utility>

namespace orlix {
namespace {

constexpr std::size_t kMaxNameLength = 128;

bool kept_in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `ending` must already be lower case, since only the tail of `name` is lowered.
bool ends_with_lower(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (ascii_lower(tail[i]) != ending[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<InstallerKind> installer_kind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, InstallerKind>, 4> kEndings{{
      {".exe", InstallerKind::exe},
      {".msi", InstallerKind::msi},
      {".appimage", InstallerKind::appimage},
      {".deb", InstallerKind::deb},
  }};
  for (const auto& [ending, kind] : kEndings) {
    if (ends_with_lower(name, ending)) return kind;
  }
  return std::nullopt;
}

CleanedName clean_installer_name(std::string_view filename) {
  if (const auto cut = filename.find_last_of("/\\"); cut != std::string_view::npos)
    filename.remove_prefix(cut + 1);

  std::string name;
  name.reserve(filename.size());
  for (const char c : filename) {
    if (kept_in_name(c)) name.push_back(c);
  }

  const auto first = name.find_first_not_of('.');
  if (first == std::string::npos) {
    name.clear();
  } else {
    // Some character other than a dot exists here, so find_last_not_of cannot return npos:
    // "..a.exe." becomes "..a.exe", then "a.exe".
    name.erase(name.find_last_not_of('.') + 1);
    name.erase(0, first);
  }

  if (name.empty() || name.size() > kMaxNameLength) return {{}, "bad installer name"};
  // A bare ".exe" has become "exe" by now and is refused here.
  if (!installer_kind(name)) return {{}, "unsupported installer kind"};
  return {std::move(name), {}};
}

}  // namespace orlix
