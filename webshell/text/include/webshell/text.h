// Small text tools shared by every layer: UTF-8 decoding with repair, UTF-8 encoding, UTF-16
// to UTF-8, percent escapes and hex digits. Repair follows the Unicode "best practice": each
// maximal ill-formed subpart becomes one U+FFFD, so every decoder of the same bytes agrees.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace webshell::text {

inline constexpr char32_t kReplacementScalar = 0xFFFD;
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The value of one hex digit (either case), or -1.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every %XX escape decoded; anything else, a "%" without two hex digits included, as it stands.
// The result is bytes: it need not be UTF-8.
std::string percent_decoded(std::string_view encoded);

// The scalar value whose UTF-8 sequence starts at bytes[pos], pos moved past it; for an
// ill-formed sequence U+FFFD, pos moved past its maximal subpart (at least one byte).
// Requires pos < bytes.size().
char32_t next_scalar(std::string_view bytes, std::size_t& pos);

// Whether `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Appends `bytes` read as UTF-8 to `out`, every maximal ill-formed subpart replaced by U+FFFD.
void append_repaired_utf8(std::string& out, std::string_view bytes);

// The same as a new string.
std::string repaired_utf8(std::string_view bytes);

// `bytes` read as UTF-8 into scalar values, repaired as above.
std::u32string decoded_utf8(std::string_view bytes);

// Appends the UTF-8 form of one Unicode scalar value (not a surrogate) to `out`.
void append_utf8(std::string& out, char32_t scalar);

// Scalar values (no surrogates) as UTF-8.
std::string encoded_utf8(std::u32string_view scalars);

// UTF-16 code units as UTF-8, every unpaired surrogate replaced by U+FFFD.
std::string repaired_utf8(std::u16string_view units);

}  // namespace webshell::text
