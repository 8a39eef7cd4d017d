/*
 * Copies the characters before the last hyphen, then reads the rest as variable-length numbers,
 * each giving one more code point and its place. adapt derives the bias for the next number from
 * the one just read, so decoding runs strictly left to right. Any failure drops the partial
 * result.
 */
#include "punycode.h"

#include <cstdint>

namespace webshell::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

// `points` counts the code point about to be inserted, so it is at least 1 and the division is
// defined.
std::uint32_t adapt(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint64_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return static_cast<std::uint32_t>(k + (kBase - kTMin + 1) * delta / (delta + kSkew));
}

// The value of a Punycode digit, or kBase for anything else.
std::uint32_t digit_value(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
  return kBase;
}

}  // namespace

std::optional<std::u32string> punycode_decode(std::string_view encoded) {
  std::u32string out;
  std::size_t start = 0;
  if (const auto delimiter = encoded.rfind('-'); delimiter != std::string_view::npos) {
    for (std::size_t i = 0; i < delimiter; ++i) {
      if (static_cast<unsigned char>(encoded[i]) >= 0x80) return std::nullopt;
      out.push_back(static_cast<char32_t>(encoded[i]));
    }
    start = delimiter + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t bias = kInitialBias;
  std::uint64_t i = 0;
  for (std::size_t pos = start; pos < encoded.size();) {
    const std::uint64_t old_i = i;
    std::uint64_t weight = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= encoded.size()) return std::nullopt;
      const std::uint32_t digit = digit_value(encoded[pos++]);
      if (digit >= kBase) return std::nullopt;
      i += digit * weight;
      // No decodable input is lost here: `points` is at most the encoded length plus one, so a
      // larger i would push n past the maximum.
      if (i > kMaxCodePoint * std::uint64_t{encoded.size() + 1}) return std::nullopt;
      const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (digit < t) break;
      weight *= kBase - t;
      if (weight > kMaxCodePoint * std::uint64_t{kBase}) return std::nullopt;
    }
    const std::uint64_t points = out.size() + 1;
    // i is at least 1 after an insertion, so old_i is 0 on the first pass only.
    bias = adapt(i - old_i, points, old_i == 0);
    // For "mnchen-3ya", i is 29 + 24 * 35 = 869 and points is 7: 128 + 869 / 7 = 252 (U+00FC), and
    // 869 % 7 = 1 places it after the "m".
    const std::uint64_t next = n + i / points;
    if (next > kMaxCodePoint || (next >= 0xD800 && next <= 0xDFFF)) return std::nullopt;
    n = static_cast<std::uint32_t>(next);
    i %= points;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

}  // namespace webshell::url::detail
