// IPv4 hosts: the "ends in a number" check, the IPv4 number parser and the IPv4 parser.
#include <cstdint>
#include <optional>

#include "url_detail.h"
#include "webshell/text.h"

namespace webshell::url::detail {
namespace {

// Parses one dotted part ("0x1F", "017", "12"); nullopt when it is not a number. Values above
// 2^32 are clamped: they fail the range checks either way.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned digit = 0;
    if (radix == 16) {
      if (!is_ascii_hex(c)) return std::nullopt;
      digit = static_cast<unsigned>(text::hex_digit(ch));
    } else {
      if (!is_ascii_digit(c) || (radix == 8 && c > '7')) return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
    }
    value = value * radix + digit;
    if (value > (std::uint64_t{1} << 33)) value = std::uint64_t{1} << 33;
  }
  return value;
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) return false;  // "." alone is one empty part
  }
  if (input.empty()) return false;
  // A number ends in a digit, a hex digit or the "x" of "0x": most names end in neither.
  const auto end = static_cast<unsigned char>(input.back());
  if (!is_ascii_hex(end) && (end | 0x20) != 'x') return false;
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // Both forms of a number (decimal digits, "0x..." hex) start with a digit.
  if (last.empty() || !is_ascii_digit(static_cast<unsigned char>(last[0]))) return false;
  bool digits = true;
  for (const char c : last) digits = digits && is_ascii_digit(static_cast<unsigned char>(c));
  if (digits) return true;
  return parse_ipv4_number(last).has_value();
}

HostResult parse_ipv4(std::string_view input) {
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  // The parts between dots, read in one pass (they are short: no search call).
  const char* at = input.data();
  const char* const end = at + input.size();
  while (true) {
    const char* dot = at;
    while (dot != end && *dot != '.') ++dot;
    if (count == 4) return std::unexpected("invalid IPv4 address");
    const auto n = parse_ipv4_number(std::string_view(at, static_cast<std::size_t>(dot - at)));
    if (!n) return std::unexpected("invalid IPv4 address");
    numbers[count++] = *n;
    if (dot == end) break;
    at = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::unexpected("invalid IPv4 address");
  }
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::unexpected("invalid IPv4 address");
  }
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  char text[16];  // "255.255.255.255"
  std::size_t length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto octet = static_cast<unsigned>((ipv4 >> shift) & 0xFF);
    if (octet >= 100) text[length++] = static_cast<char>('0' + octet / 100);
    if (octet >= 10) text[length++] = static_cast<char>('0' + octet / 10 % 10);
    text[length++] = static_cast<char>('0' + octet % 10);
    if (shift != 0) text[length++] = '.';
  }
  return std::string(text, length);
}

}  // namespace webshell::url::detail
