// The decoder must give exactly what the rules give, one character at a time, for any text,
// and never write past the room it asks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base64.h"

namespace {

std::optional<std::string> reference_decode(std::string_view text) {
  static const std::string_view alphabet =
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Exactly the room promised, on the heap, so that AddressSanitizer sees any overrun.
  std::vector<unsigned char> out(orlix::base64_decoded_capacity(size));
  const auto written = orlix::decode_base64(text, out.data());
  const auto expected = reference_decode(text);
  if (written.has_value() != expected.has_value()) std::abort();
  if (written) {
    if (*written != expected->size()) std::abort();
    if (*written != 0 && std::memcmp(out.data(), expected->data(), *written) != 0) std::abort();
  }
  return 0;
}
