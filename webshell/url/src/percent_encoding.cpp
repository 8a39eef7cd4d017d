// Percent-encode sets, percent-encoding and percent-decoding.
#include "url_detail.h"

namespace webshell::url::detail {
namespace {

constexpr std::array<std::uint8_t, 256> make_encode_sets() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t bits = 0;
    const bool c0 = c < 0x20 || c > 0x7E;
    if (c0) bits = 0xFF;
    auto any = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
    const bool fragment = c0 || any(" \"<>`");
    const bool query = c0 || any(" \"#<>");
    const bool special_query = query || c == '\'';
    const bool path = query || any("?^`{}");
    const bool userinfo = path || any("/:;=@[\\]^|");
    const bool component = userinfo || any("$%&+,");
    const bool form = component || any("!'()~");
    if (fragment) bits |= kFragmentSet;
    if (query) bits |= kQuerySet;
    if (special_query) bits |= kSpecialQuerySet;
    if (path) bits |= kPathSet;
    if (userinfo) bits |= kUserinfoSet;
    if (component) bits |= kComponentSet;
    if (form) bits |= kFormSet;
    t[static_cast<std::size_t>(c)] = bits;
  }
  return t;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

const std::array<std::uint8_t, 256> kEncodeSets = make_encode_sets();

void append_percent_encoded(std::string& out, std::string_view in, EncodeSet set) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (!in_encode_set(c, set)) continue;
    out.append(in.data() + run, i - run);
    const char esc[3] = {'%', kHexUpper[c >> 4], kHexUpper[c & 0xF]};
    out.append(esc, 3);
    run = i + 1;
  }
  out.append(in.data() + run, in.size() - run);
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '%' && i + 2 < in.size() && is_ascii_hex(static_cast<unsigned char>(in[i + 1])) &&
        is_ascii_hex(static_cast<unsigned char>(in[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(in[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(in[i + 2]))));
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

}  // namespace webshell::url::detail
