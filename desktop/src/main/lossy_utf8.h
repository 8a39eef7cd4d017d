// Text of a file path for the page: the path's bytes read as UTF-8, every part that is not
// valid UTF-8 replaced by U+FFFD (one replacement per maximal ill-formed subpart); on Windows
// the path's UTF-16 units likewise. The decoding is the window shell's text toolkit's. Pure
// functions; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "webshell/text.h"

namespace orlix {

inline std::string lossy_utf8(std::string_view bytes) {
  return webshell::text::repaired_utf8(bytes);
}

inline std::string lossy_utf8(std::u16string_view units) {
  return webshell::text::repaired_utf8(units);
}

inline std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& native = path.native();  // UTF-16 code units
  return lossy_utf8(std::u16string(native.begin(), native.end()));
#else
  return lossy_utf8(path.native());
#endif
}

}  // namespace orlix
