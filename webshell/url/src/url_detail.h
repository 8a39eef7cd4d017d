// Pieces of the URL parser shared between its source files: percent-encode sets, UTF-8 repair,
// host parsing and serialisation. Internal to webshell_url; pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace webshell::url::detail {

// The percent-encode sets, as bits of one table entry per byte. Every set holds every byte
// above 0x7E, so encoding the UTF-8 bytes of a code point one by one is encoding the code point.
enum EncodeSet : std::uint8_t {
  kC0ControlSet = 1 << 0,
  kFragmentSet = 1 << 1,
  kQuerySet = 1 << 2,
  kSpecialQuerySet = 1 << 3,
  kPathSet = 1 << 4,
  kUserinfoSet = 1 << 5,
  kComponentSet = 1 << 6,
  kFormSet = 1 << 7,
};

extern const std::array<std::uint8_t, 256> kEncodeSets;

inline bool in_encode_set(unsigned char c, EncodeSet set) { return (kEncodeSets[c] & set) != 0; }

// Appends `in` to `out`, each byte of `set` written as %XX.
void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set);

// Percent-decodes bytes ("%41" -> "A"; a "%" not followed by two hex digits stays as it is).
std::string percent_decode(std::string_view in);

// True when `in` is valid UTF-8.
bool is_valid_utf8(std::string_view in);

// Appends `in` to `out` with every maximal invalid UTF-8 subpart replaced by U+FFFD.
void append_utf8_repaired(std::string& out, std::string_view in);

inline bool is_ascii_alpha(unsigned char c) {
  return static_cast<unsigned>((c | 0x20) - 'a') < 26u;
}
inline bool is_ascii_digit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline bool is_ascii_hex(unsigned char c) {
  return is_ascii_digit(c) || static_cast<unsigned>((c | 0x20) - 'a') < 6u;
}
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}
inline int hex_value(unsigned char c) {
  return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

// Why a host did not parse; the text becomes ParseError::message.
using HostResult = std::expected<std::string, const char*>;

// The host parser: answers the serialised host ("[::1]", "1.2.3.4", "example.com", or an opaque
// host). `is_opaque` is "not special".
HostResult parse_host(std::string_view input, bool is_opaque);

// IPv4: whether the last label is a number, and the IPv4 parser (answers dotted decimal).
bool ends_in_a_number(std::string_view input);
HostResult parse_ipv4(std::string_view input);

// IPv6 parser; answers the serialised address without brackets.
HostResult parse_ipv6(std::string_view input);

}  // namespace webshell::url::detail
