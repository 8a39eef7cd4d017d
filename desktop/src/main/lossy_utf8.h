// Text of a file path for the page: the path's bytes read as UTF-8, every part that is not
// valid UTF-8 replaced by U+FFFD (one replacement per maximal ill-formed subpart); on Windows
// the path's UTF-16 units likewise. Pure functions; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orlix {

std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of one Unicode scalar value (not a surrogate) to `out`.
void append_utf8(std::string& out, char32_t scalar);

// The same for UTF-16 code units (Windows paths): each unpaired surrogate becomes U+FFFD.
std::string lossy_utf8(std::u16string_view units);

inline std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& native = path.native();  // UTF-16 code units
  return lossy_utf8(std::u16string(native.begin(), native.end()));
#else
  return lossy_utf8(path.native());
#endif
}

}  // namespace orlix
