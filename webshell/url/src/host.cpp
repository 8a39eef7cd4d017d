// The host parser: IPv6 literals, opaque hosts, domains (through domain to ASCII) and IPv4.
#include "url_detail.h"
#include "webshell/url/url.h"
#include "webshell/text.h"

namespace webshell::url::detail {
namespace {

HostResult parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected("invalid host");
    }
  }
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, kC0ControlSet);
  return out;
}

}  // namespace

HostResult parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected("invalid IPv6 address");
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return v6;
    std::string out;
    out.reserve(v6->size() + 2);
    out += '[';
    out += *v6;
    out += ']';
    return out;
  }
  if (is_opaque) return parse_opaque_host(input);

  if (!needs_full_domain_to_ascii(input)) {
    std::string ascii;
    if (!ascii_domain_to_ascii(input, ascii)) return std::unexpected("invalid host");
    if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
    return ascii;
  }
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = text::percent_decoded(input);
    if (!text::is_valid_utf8(decoded)) {
      std::string repaired;
      text::append_repaired_utf8(repaired, decoded);
      decoded = std::move(repaired);
    }
    domain = decoded;
  }
  auto ascii = domain_to_ascii(domain, false);
  if (!ascii) return std::unexpected("invalid host");
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return std::move(*ascii);
}

const char* parse_plain_special_host(std::string_view input, std::uint16_t classes,
                                     std::string& out) {
  if (input.empty() || (classes & kForbiddenDomain) != 0) return "invalid host";
  const std::size_t from = out.size();
  out.append(input);
  if ((classes & kUpperAlpha) != 0) {
    for (std::size_t i = from; i < out.size(); ++i) out[i] = ascii_lower(out[i]);
  }
  const std::string_view host(out.data() + from, input.size());
  if (ends_in_a_number(host)) {
    auto v4 = parse_ipv4(host);
    if (!v4) return v4.error();
    out.resize(from);
    out += *v4;
  }
  return nullptr;
}

}  // namespace webshell::url::detail
