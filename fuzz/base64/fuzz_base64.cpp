// The decoder must give exactly what the rules give, one character at a time, for any text,
// and never write past the room it asks for.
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
  return 0;
}
