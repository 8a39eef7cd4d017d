// A plain Base64 decoder written out one character at a time, with nothing clever in it: the
// rules the fast decoder of the download is checked against, by the unit tests and the fuzz
// target. Pure function, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::reference {

// The decoded bytes, or nullopt for a character outside the alphabet. White space is skipped
// anywhere and everything from the first "=" on is ignored.
inline std::optional<std::string> decode_base64(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    if (c == '=') break;
    const auto value = alphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

}  // namespace orlix::reference
