// Text of a file path for the page: the path's bytes read as UTF-8, every part that is not
// valid UTF-8 replaced by U+FFFD (one replacement per maximal ill-formed subpart). Pure
// function; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orlix {

std::string lossy_utf8(std::string_view bytes);

inline std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

}  // namespace orlix
