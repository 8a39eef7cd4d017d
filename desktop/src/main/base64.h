// Decoding of the Base64 text that carries each piece of a downloaded installer. Pure
// functions on memory; any thread.
//
// The rules: the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/"); tab, line feed,
// carriage return and space are skipped wherever they stand; the first "=" ends the decoding
// and whatever follows it is ignored; any other character makes the whole text invalid. The
// six-bit values are gathered in order and every complete eight bits form the next byte; bits
// left over at the end are dropped. Padding and length are not checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orlix {

// Bytes that `out` must hold for a text of `text_size` characters: three quarters of the
// text plus three.
constexpr std::size_t base64_decoded_capacity(std::size_t text_size) {
  return text_size / 4 * 3 + (text_size % 4) * 3 / 4 + 3;
}

// Decodes `text` into `out`, which holds base64_decoded_capacity(text.size()) bytes, and
// answers the number of bytes written; nullopt when the text holds a character outside the
// rules before its first "=" (the contents of `out` are then unspecified).
std::optional<std::size_t> decode_base64(std::string_view text, unsigned char* out);

// The number of alphabet characters that open `text`, up to its first other character (its
// size when there is none). When that character is an "=" or there is none, the text is valid
// and decodes as its opening run does; any slice of that run whose length is a multiple of
// four then decodes on its own to its share of the bytes.
std::size_t base64_alphabet_run(std::string_view text);

}  // namespace orlix
