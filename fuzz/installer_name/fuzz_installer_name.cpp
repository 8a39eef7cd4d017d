// Whatever name a page sends, an accepted result is a plain file name that stays inside the
// download directory: 1 to 128 characters from the safe set, no dot at either end (so never
// "." or ".."), an accepted ending, and the same answer when cleaned again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer_name.h"

namespace {

bool safe_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view filename(reinterpret_cast<const char*>(data), size);
  const auto cleaned = orlix::clean_installer_name(filename);
  if (!cleaned) {
    if (cleaned.failure != "bad installer name" && cleaned.failure != "unsupported installer kind")
      std::abort();
    return 0;
  }
  const std::string& name = cleaned.name;
  if (name.empty() || name.size() > 128) std::abort();
  if (name.front() == '.' || name.back() == '.') std::abort();
  for (const char c : name) {
    if (!safe_character(c)) std::abort();
  }
  if (!orlix::installer_kind(name)) std::abort();
  // Every kept character comes from the part after the last separator, in order.
  const auto cut = filename.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? filename : filename.substr(cut + 1);
  std::size_t at = 0;
  for (const char c : name) {
    at = last.find(c, at);
    if (at == std::string_view::npos) std::abort();
    ++at;
  }
  const auto again = orlix::clean_installer_name(name);
  if (!again || again.name != name) std::abort();
  return 0;
}
