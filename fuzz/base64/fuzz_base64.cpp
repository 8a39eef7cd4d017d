// The decoder must give exactly what the rules give, one character at a time, for any text,
// and never write past the room it asks for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base64.h"
#include "reference_base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Exactly the room promised, on the heap, so that AddressSanitizer sees any overrun.
  std::vector<unsigned char> out(orlix::base64_decoded_capacity(size));
  const auto written = orlix::decode_base64(text, out.data());
  const auto expected = orlix::reference::decode_base64(text);
  if (written.has_value() != expected.has_value()) std::abort();
  if (written) {
    if (*written != expected->size()) std::abort();
    if (*written != 0 && std::memcmp(out.data(), expected->data(), *written) != 0) std::abort();
  }

  // The opening run of alphabet characters: where it stops, and, when only an "=" or the end
  // stops it, that its slices of a multiple of four characters decode to the same bytes.
  const std::size_t run = orlix::base64_alphabet_run(text);
  const auto alphabet = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  };
  if (run > size) std::abort();
  for (std::size_t i = 0; i < run; ++i)
    if (!alphabet(text[i])) std::abort();
  if (run < size && alphabet(text[run])) std::abort();
  if (run == size || text[run] == '=') {
    if (!expected) std::abort();
    const std::size_t slice = 4 * (1 + size % 5);
    std::vector<unsigned char> joined;
    for (std::size_t at = 0; at < run; at += slice) {
      const std::string_view part = text.substr(at, std::min(slice, run - at));
      std::vector<unsigned char> bytes(orlix::base64_decoded_capacity(part.size()));
      const auto n = orlix::decode_base64(part, bytes.data());
      if (!n) std::abort();
      joined.insert(joined.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*n));
    }
    if (joined.size() != expected->size() ||
        (!joined.empty() && std::memcmp(joined.data(), expected->data(), joined.size()) != 0))
      std::abort();
  }
  return 0;
}
