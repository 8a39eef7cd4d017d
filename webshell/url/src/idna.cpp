// Domain to ASCII: the UTS #46 step (uts46.h: ICU, or the system's IDNA on Windows) and the
// forbidden domain code point check. ASCII domains (unless strict) are only lower-cased and
// never reach UTS #46; "xn--" labels in them are kept as they are.
#include "url_detail.h"
#include "uts46.h"
#include "webshell/url/url.h"

namespace webshell::url {
namespace {

bool is_ascii(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (domain.size() > (std::size_t{1} << 30)) return std::unexpected(ParseError{"invalid domain"});
  std::string result;
  if (!be_strict && is_ascii(domain)) {
    // An ASCII domain is only lower-cased; its "xn--" labels are kept as they are.
    if (!detail::ascii_domain_to_ascii(domain, result)) {
      return std::unexpected(ParseError{"invalid domain"});
    }
    return result;
  }
  auto mapped = detail::uts46_to_ascii(domain, be_strict);
  if (!mapped) return mapped;
  result = std::move(*mapped);
  if (result.empty()) return std::unexpected(ParseError{"invalid domain"});
  for (const char c : result) {
    if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(ParseError{"invalid domain"});
    }
  }
  return result;
}

namespace detail {

bool ascii_domain_to_ascii(std::string_view input, std::string& out) {
  if (input.empty()) return false;
  out.resize(input.size());
  std::uint16_t seen = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    const std::uint16_t cls = kByteClasses[c];
    seen |= cls;
    out[i] = static_cast<char>(c | ((cls & kUpperAlpha) << 3));
  }
  return (seen & kForbiddenDomain) == 0;
}

}  // namespace detail

}  // namespace webshell::url
